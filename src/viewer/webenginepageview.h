#pragma once

#include "pageview.h"

class QWebEngineView;
class QWebEngineProfile;

namespace tavenor {

class CoursePage;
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

    QWebEngineView *view() const { return m_view; }

private:
    void applyDefaults();

    QWebEngineProfile *m_profile = nullptr;
    CourseRequestFilter *m_filter = nullptr;
    CourseSchemeHandler *m_scheme = nullptr;
    QWebEngineView *m_view = nullptr;
    CoursePage *m_page = nullptr;
    HangGuard *m_hangGuard = nullptr;
};

} // namespace tavenor
