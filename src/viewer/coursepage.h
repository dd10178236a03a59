#pragma once

#include "scriptdialog.h"

#include <QWebEnginePage>

namespace tavenor {

// The engine page of the viewer. Navigation stays inside the course: web and
// mail links go to the desktop's own programs, file addresses are mapped into
// the course or refused. A page's script dialogs cannot trap the reader: after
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

signals:
    void spoiled();
    // A script dialog opened (true) or closed: the renderer waits for it meanwhile.
    void dialogOpen(bool open);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    // False once the page on show has had its one dialog.
    bool mayShowDialog();
    bool ask(ScriptDialog::Kind kind, const QString &msg, const QString &defaultValue = {}, QString *result = nullptr);

    QWidget *m_dialogParent;
    bool m_dialogShown = false;
    bool m_prepared = false;
};

} // namespace tavenor
