#pragma once

#include "pageview.h"

#include <QList>
#include <QUrl>

class QWebEnginePage;
class QWebEngineView;
class QWebEngineProfile;

namespace tavenor {

class CoursePage;
class ExternalLinks;
class FindBar;
class PageZoom;
class CourseRequestFilter;
class CourseSchemeHandler;
class HangGuard;
class PageStack;

// PageView over Qt WebEngine. Pages are addressed as "file:///doc/NAME"; the
// engine sees them under a scheme of our own whose root is the course folder
// and which serves only what the address resolver accepts. Every other
// request is refused, so a course can read nothing outside its folder and
// reach no network.
class WebEnginePageView final : public PageView {
    Q_OBJECT
public:
    explicit WebEnginePageView(const QString &courseFolder, QWidget *parent = nullptr);
    ~WebEnginePageView() override;

    void request(const QString &address) override;
    QString documentTitle() const override;
    QByteArray renderPdf() override;
    QWidget *focusWidget() const override;
    void openFindBar() override;
    void zoomIn() override;
    void zoomOut() override;
    void resetZoom() override;
    int zoomPercent() const override;
    void back() override;
    void highlightWords(const QStringList &words) override;
    void forward() override;
    bool hasSelection() const override;
    void copySelection() override;
    int scrollPosition() const override;
    void scrollTo(int y) override;
    void prepare(const QStringList &addresses) override;

    FindBar *findBar() const { return m_findBar; }

    // A page of the course for work out of sight (printing many pages at
    // once): the same profile, confinement, settings and scripts as the page
    // on show. Like a prepared page it shows no dialog and opens no window.
    // Owned by `owner`; it must go before this view.
    QWebEnginePage *createOffscreenPage(QObject *owner);

    // The engine view on show.
    QWebEngineView *view() const;
    PageStack *pages() const { return m_stack; }
    ExternalLinks *externalLinks() const { return m_links; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void applyDefaults(QWebEnginePage *page);
    void setUpView(QWebEngineView *view);
    void hookEngineWidget(QWidget *widget);
    void adoptCurrentPage();
    QUrl engineUrl(const QString &address) const;
    void loadHere(const QUrl &url);
    void noteVisit(const QUrl &url);
    void walkHistory(int step);
    void stopStoringPage();
    void clearStoredData();

    QWebEngineProfile *m_profile = nullptr;
    CourseRequestFilter *m_filter = nullptr;
    CourseSchemeHandler *m_scheme = nullptr;
    PageZoom *m_zoom = nullptr;
    ExternalLinks *m_links = nullptr;
    PageStack *m_stack = nullptr;
    FindBar *m_findBar = nullptr;
    QList<QMetaObject::Connection> m_pageConnections;
    QUrl m_requested; // the engine address of the last request()
    QList<QUrl> m_history;
    int m_historyAt = -1;
    int m_historyMove = 0; // the step of a history walk under way
};

} // namespace tavenor
