#pragma once

#include "pageview.h"

#include <QUrl>

class QWebEngineView;
class QWebEngineProfile;

namespace tavenor {

class CoursePage;
class FindBar;
class PageZoom;
class CourseRequestFilter;
class CourseSchemeHandler;
class HangGuard;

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

    FindBar *findBar() const { return m_findBar; }

    QWebEngineView *view() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyDefaults();

    QWebEngineProfile *m_profile = nullptr;
    CourseRequestFilter *m_filter = nullptr;
    CourseSchemeHandler *m_scheme = nullptr;
    QWebEngineView *m_view = nullptr;
    CoursePage *m_page = nullptr;
    HangGuard *m_hangGuard = nullptr;
    FindBar *m_findBar = nullptr;
    PageZoom *m_zoom = nullptr;
    QUrl m_requested; // the engine address of the last request()
};

} // namespace tavenor
