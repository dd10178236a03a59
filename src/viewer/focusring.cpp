/*
 * Keeps a child widget stretched over its target and shows it according to where the keyboard
 * focus is. Focus changes in the application and events of the target both lead to follow(), which
 * recomputes geometry, mask, visibility and stacking together.
 */
#include "focusring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>

namespace tavenor {

namespace {
constexpr int Width = 2;
}

FocusRing::FocusRing(QWidget *target)
    : QWidget(target)
    , m_target(target)
{
    setObjectName(QStringLiteral("FocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { follow(); });
    follow();
}

// Shown, on top and covering the target's edge only while the focus is within it.
void FocusRing::follow()
{
    if (!m_target)
        return;
    QWidget *focus = QApplication::focusWidget();
    const bool inside = focus && m_target->isAncestorOf(focus) && focus->window()->isActiveWindow();
    setGeometry(m_target->rect());
    const QRect outer = rect();
    // Only a band of Width pixels remains: a 100 by 50 target loses its inner 96 by 46. paintEvent
    // can therefore fill the whole rectangle without hiding the page.
    setMask(QRegion(outer).subtracted(QRegion(outer.adjusted(Width, Width, -Width, -Width))));
    setVisible(inside);
    if (inside)
        raise();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    // A child added later would be stacked above the ring, so follow() raises it again.
    if (watched == m_target && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        follow();
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
}

} // namespace tavenor
