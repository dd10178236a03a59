#include "coursepage.h"

#include "courseurls.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>

namespace tavenor {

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

// The page's text is shown as text, never as markup. While a dialog is open the renderer waits
// for its answer: it is not hung.
bool CoursePage::ask(ScriptDialog::Kind kind, const QString &msg, const QString &defaultValue, QString *result)
{
    ScriptDialog dialog(kind, msg, m_dialogParent, defaultValue);
    emit dialogOpen(true);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    emit dialogOpen(false);
    if (accepted && result)
        *result = dialog.value();
    return accepted;
}

void CoursePage::javaScriptAlert(const QUrl &, const QString &msg)
{
    if (!mayShowDialog())
        return;
    ask(ScriptDialog::Kind::Alert, msg);
}

bool CoursePage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    // The engine asks its question before leaving a page that wants one (beforeunload) through
    // here, in English: it is asked in Spanish, and "stay" keeps the page.
    static const QString leaveQuestion = QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    const bool leaving = msg == leaveQuestion;
    if (!mayShowDialog())
        return leaving; // the reader asked for another page and gets it
    return ask(leaving ? ScriptDialog::Kind::Leave : ScriptDialog::Kind::Confirm, msg);
}

bool CoursePage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue, QString *result)
{
    if (!mayShowDialog())
        return false;
    return ask(ScriptDialog::Kind::Prompt, msg, defaultValue, result);
}

} // namespace tavenor
