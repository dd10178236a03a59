#pragma once

#include "scriptdialog.h"

#include <QElapsedTimer>
#include <QUrl>
#include <QWebEnginePage>

class QEvent;

namespace tavenor {

// The engine page of the viewer. Navigation stays inside the course: file
// addresses are mapped into the course or refused, and a web or mail address
// is offered for the desktop's programs only when the reader's own click or
// key press, which the view tells this page of, was on that very link a
// moment before; scripts, timers, frames and synthetic clicks are refused
// without a word. A page's script dialogs cannot trap the reader: after
// page's first dialog, further dialogs stay hidden until the reader asks for
// a page (a page that reloads itself does not count).
class CoursePage final : public QWebEnginePage {
    Q_OBJECT
public:
    CoursePage(QWebEngineProfile *profile, QWidget *dialogParent);

    // The reader asked for a page: it may show one dialog again.
    void allowDialog() { m_dialogShown = false; }

    // A prepared page is loaded before anyone sees it: whatever it tries
    // that a reader would notice is refused, and it says so by spoiled().
    void setPrepared(bool prepared) { m_prepared = prepared; }
    bool isPrepared() const { return m_prepared; }

    // An input event the view on show received from the window system: a
    // released mouse button or Enter/Space is the reader activating what the
    // pointer or the focus is on.
    void noteReaderInput(const QEvent *event);

signals:
    void spoiled();
    // The reader clicked a web or mail link: ask before it leaves.
    void externalLinkClicked(const QUrl &url);
    // A script dialog opened (true) or closed: the renderer waits for it meanwhile.
    void dialogOpen(bool open);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    friend class NewWindowCatcher;
    // Where a new window (a link with a target) was asked to go.
    void newWindowWanted(const QUrl &url);
    // True once for a navigation to `url` that the reader's last input made.
    bool takeReaderGesture(const QUrl &url);

    // False once the page on show has had its one dialog.
    bool mayShowDialog();
    bool ask(ScriptDialog::Kind kind, const QString &msg, const QString &defaultValue = {}, QString *result = nullptr);

    QWidget *m_dialogParent;
    bool m_dialogShown = false;
    bool m_prepared = false;
    QUrl m_hoveredLink;  // the link under the pointer or focus, as the engine says
    QUrl m_gestureLink;  // the link the reader's last input activated
    QElapsedTimer m_gestureTime;
};

} // namespace tavenor
