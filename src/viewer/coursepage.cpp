#include "coursepage.h"

#include "courseurls.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace tavenor {

namespace {

const QString DialogTitle = QStringLiteral("Mensaje de la página");

} // namespace

CoursePage::CoursePage(QWebEngineProfile *profile, QWidget *dialogParent)
    : QWebEnginePage(profile, dialogParent)
    , m_dialogParent(dialogParent)
{
}

bool CoursePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const QString scheme = url.scheme().toLower();
    if (type == NavigationTypeBackForward && isMainFrame)
        allowDialog();
    if (courseurls::isCourse(url) || scheme == QLatin1String("about") || scheme == QLatin1String("data")
        || scheme == QLatin1String("blob"))
        return true;

    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        // Only what the reader clicks leaves for the desktop's browser or mail program.
        if (type == NavigationTypeLinkClicked) {
            if (m_prepared)
                emit spoiled();
            else
                QDesktopServices::openUrl(url);
        }
        return false;
    }

    if (isMainFrame && m_prepared) {
        emit spoiled();
    } else if (isMainFrame) {
        // A file address is the course's own ("file:///doc/...") or refused.
        const QUrl target = scheme == QLatin1String("file") ? courseurls::toEngine(url.toString())
                                                             : courseurls::refusedPage(url.toString());
        QTimer::singleShot(0, this, [this, target] { load(target); });
    }
    return false;
}

bool CoursePage::mayShowDialog()
{
    if (m_prepared) {
        emit spoiled();
        return false;
    }
    if (m_dialogShown)
        return false;
    m_dialogShown = true;
    return true;
}

// The page's text is shown as text, never as markup.
void CoursePage::javaScriptAlert(const QUrl &, const QString &msg)
{
    if (!mayShowDialog())
        return;
    QMessageBox box(QMessageBox::Information, DialogTitle, msg, QMessageBox::Ok, m_dialogParent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool CoursePage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    if (!mayShowDialog())
        return false;
    QMessageBox box(QMessageBox::Question, DialogTitle, msg, QMessageBox::Ok | QMessageBox::Cancel, m_dialogParent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
}

bool CoursePage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue, QString *result)
{
    if (!mayShowDialog())
        return false;
    QInputDialog dialog(m_dialogParent);
    dialog.setWindowTitle(DialogTitle);
    dialog.setLabelText(msg);
    dialog.setTextValue(defaultValue);
    if (auto *label = dialog.findChild<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *result = dialog.textValue();
    return true;
}

} // namespace tavenor
