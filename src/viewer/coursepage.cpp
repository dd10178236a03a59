#include "coursepage.h"

#include "courseurls.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace tavenor {

namespace {

// How long after the reader's input a navigation still counts as theirs: the
// engine starts it a few milliseconds after the event, a busy page or a loaded
// machine up to seconds later. It must still be the very link the input was on.
constexpr qint64 GestureMs = 3000;

bool leavesForTheDesktop(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

} // namespace

// The page a link with a target (or a script's window.open) would open in:
// it is never shown; its first address goes back to the page that asked.
class NewWindowCatcher final : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEngineProfile *profile, CoursePage *owner)
        : QWebEnginePage(profile, owner)
        , m_owner(owner)
    {
        QTimer::singleShot(5000, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || url.scheme() == QLatin1String("about") || m_done)
            return false;
        m_done = true;
        m_owner->newWindowWanted(url);
        deleteLater();
        return false;
    }

private:
    CoursePage *m_owner;
    bool m_done = false;
};

CoursePage::CoursePage(QWebEngineProfile *profile, QWidget *dialogParent)
    : QWebEnginePage(profile, dialogParent)
    , m_dialogParent(dialogParent)
{
    // The link under the pointer is kept across a load: the engine tells only of a change, so
    // a page that comes with the same link under a pointer that has not moved (the same page
    // again, an in-page link to the next) is told of no link at all; a new page with another
    // link, or none, there is told as soon as the pointer or the page's layout moves.
    connect(this, &QWebEnginePage::linkHovered, this, [this](const QString &url) { m_hoveredLink = QUrl(url); });
}

void CoursePage::noteReaderInput(const QEvent *event)
{
    bool activates = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto button = static_cast<const QMouseEvent *>(event)->button();
        activates = button == Qt::LeftButton || button == Qt::MiddleButton;
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        activates = key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    if (!activates)
        return;
    m_gestureLink = m_hoveredLink;
    m_gestureTime.start();
}

bool CoursePage::takeReaderGesture(const QUrl &url)
{
    if (m_prepared || !m_gestureTime.isValid() || m_gestureTime.elapsed() > GestureMs || m_gestureLink.isEmpty())
        return false;
    if (url.adjusted(QUrl::NormalizePathSegments) != m_gestureLink.adjusted(QUrl::NormalizePathSegments))
        return false;
    // One input, one navigation.
    m_gestureTime.invalidate();
    m_gestureLink.clear();
    return true;
}

QWebEnginePage *CoursePage::createWindow(WebWindowType)
{
    if (m_prepared) {
        emit spoiled();
        return nullptr;
    }
    return new NewWindowCatcher(profile(), this);
}

void CoursePage::newWindowWanted(const QUrl &url)
{
    if (!takeReaderGesture(url))
        return;
    if (leavesForTheDesktop(url.scheme().toLower()))
        emit externalLinkClicked(url);
    else if (courseurls::isCourse(url))
        load(url); // a course page meant for a window of its own is shown here
}

bool CoursePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const QString scheme = url.scheme().toLower();
    if (type == NavigationTypeBackForward && isMainFrame)
        allowDialog();
    if (courseurls::isCourse(url) || scheme == QLatin1String("about") || scheme == QLatin1String("data")
        || scheme == QLatin1String("blob"))
        return true;

    if (leavesForTheDesktop(scheme)) {
        // The engine calls a script's navigation a link click too: only the
        // reader's own input on this very link counts.
        if (m_prepared)
            emit spoiled();
        else if (takeReaderGesture(url))
            emit externalLinkClicked(url);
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
