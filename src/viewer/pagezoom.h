#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWebEngineView;

namespace tavenor {

// The page's zoom, in the steps readers know from browsers (25 % to 300 %).
// It applies to every page and is remembered for the user from one start to
// the next. Ctrl+wheel over the page zooms too.
class PageZoom final : public QObject {
    Q_OBJECT
public:
    explicit PageZoom(QObject *parent);

    // Zooms `view`'s pages from now on, as every other view's.
    void attach(QWebEngineView *view);

    int percent() const { return m_percent; }
    void zoomIn();
    void zoomOut();
    void reset();

    // Where the zoom is remembered.
    static int storedPercent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPercent(int percent);
    void apply(QWebEngineView *view) const;
    void applyAll();

    QList<QPointer<QWebEngineView>> m_views;
    int m_percent = 100;
};

} // namespace tavenor
