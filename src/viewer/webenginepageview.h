#pragma once

#include "pageview.h"

class QWebEngineView;
class QWebEngineProfile;

namespace tavenor {

class CourseUrlInterceptor;

// PageView over Qt WebEngine. Pages are addressed as "file:///doc/NAME"; an
// interceptor sends those requests to <course folder>/doc/NAME, so the view's
// URL becomes the real file and relative links and images resolve by themselves.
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
    CourseUrlInterceptor *m_interceptor = nullptr;
    QWebEngineView *m_view = nullptr;
};

} // namespace tavenor
