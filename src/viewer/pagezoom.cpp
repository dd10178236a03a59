/*
 * Keeps one zoom percentage and puts it on every attached view: on attaching, after a page load
 * and at each change. Every change passes through setPercent(), which also stores it for the next
 * start. Ctrl+wheel arrives through event filters on the views and on the widgets inside them.
 */
#include "pagezoom.h"

#include <QChildEvent>
#include <QEvent>
#include <QSettings>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>

#include <algorithm>
#include <array>

namespace tavenor {

namespace {

// Must stay in ascending order: the searches below are binary, and the first and last entries are
// the limits.
constexpr std::array<int, 15> Steps = {25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

#define TAVENOR_SETTINGS(name) QSettings name(QStringLiteral("tavenor"), QStringLiteral("tavenor"))

const QString ZoomKey = QStringLiteral("viewer/zoom");

} // namespace

PageZoom::PageZoom(QObject *parent)
    : QObject(parent)
    , m_percent(storedPercent())
{
}

void PageZoom::attach(QWebEngineView *view)
{
    // A QPointer turns null when its view is destroyed; such entries are dropped here.
    m_views.removeAll(nullptr);
    m_views.append(view);
    apply(view);
    // The engine may set its own zoom again on a new page; ours stands.
    connect(view->page(), &QWebEnginePage::loadFinished, this, [this, view] { apply(view); });
    view->installEventFilter(this);
    if (view->focusProxy())
        view->focusProxy()->installEventFilter(this);
}

int PageZoom::storedPercent()
{
    TAVENOR_SETTINGS(s);
    // Text that is no number gives 0, which the clamp raises to 25. A value between two steps,
    // such as 105, is kept.
    const int stored = s.value(ZoomKey, 100).toInt();
    return std::clamp(stored, Steps.front(), Steps.back());
}

void PageZoom::zoomIn()
{
    // The first step above the current value: 100 goes to 110, and so does 105; 300 stays.
    const auto next = std::upper_bound(Steps.begin(), Steps.end(), m_percent);
    setPercent(next == Steps.end() ? Steps.back() : *next);
}

void PageZoom::zoomOut()
{
    // The step before the first one not below the current value: 100 goes to 90, 105 to 100; 25
    // stays.
    const auto previous = std::lower_bound(Steps.begin(), Steps.end(), m_percent);
    setPercent(previous == Steps.begin() ? Steps.front() : *(previous - 1));
}

void PageZoom::reset() { setPercent(100); }

void PageZoom::setPercent(int percent)
{
    if (percent == m_percent)
        return;
    m_percent = percent;
    applyAll();
    TAVENOR_SETTINGS(s);
    s.setValue(ZoomKey, m_percent);
}

void PageZoom::apply(QWebEngineView *view) const { view->setZoomFactor(m_percent / 100.0); }

void PageZoom::applyAll()
{
    for (const QPointer<QWebEngineView> &view : std::as_const(m_views))
        if (view)
            apply(view);
}

bool PageZoom::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && qobject_cast<QWebEngineView *>(watched)) // the engine's widget comes later
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta > 0)
                zoomIn();
            else if (delta < 0)
                zoomOut();
            // Swallowed even when the wheel moved only sideways, so the engine never acts on a
            // Ctrl+wheel itself.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavenor
