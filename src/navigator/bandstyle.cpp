/*
 * Wraps the Fusion style and overrides only what makes a tool bar look like a band; whatever a
 * switch or test does not pick out goes on to QProxyStyle. Sizes and painting have to agree: the
 * grabber is drawn in the width that pixelMetric() reserves, and tool buttons are measured and
 * painted from the same altered option.
 */
#include "bandstyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace tavenor {

BandStyle::BandStyle(QObject *parent)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    // The base constructor used here takes the wrapped style, not a parent, so the parent is set
    // separately.
    setParent(parent);
}

int BandStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ToolBarHandleExtent:
        return GrabberWidth;
    case PM_ToolBarFrameWidth:
        return Margin;
    case PM_ToolBarItemMargin:
    case PM_ToolBarItemSpacing:
    case PM_ToolBarSeparatorExtent:
        // With all three at zero, neighbouring buttons touch and a separator takes up no room.
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void BandStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    switch (element) {
    case PE_PanelToolBar:
    case PE_FrameDockWidget:
        return; // transparent: the strip shows through
    case PE_IndicatorToolBarHandle: {
        // Two raised lines, the grabber of a band.
        const QRect r = option->rect;
        const int top = r.top() + 2, bottom = r.bottom() - 2;
        // Each ridge is a light column with a dark one to its right. In a handle 9 pixels wide
        // starting at x = 0, they fall on 2, 3 and 5, 6, which leaves two pixels free on either
        // side.
        for (int x : {r.left() + 2, r.left() + 5}) {
            painter->setPen(option->palette.color(QPalette::Light));
            painter->drawLine(x, top, x, bottom);
            painter->setPen(option->palette.color(QPalette::Dark));
            painter->drawLine(x + 1, top, x + 1, bottom);
        }
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

namespace {

// Works on a copy because the option is const. The cast relies on the callers having checked for a
// tool button type first, for which Qt passes a QStyleOptionToolButton.
QStyleOptionToolButton withoutMenuArrow(const QStyleOption *option)
{
    QStyleOptionToolButton button = *static_cast<const QStyleOptionToolButton *>(option);
    button.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
    return button;
}

} // namespace

void BandStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                   QPainter *painter, const QWidget *widget) const
{
    if (control == CC_ToolButton) {
        const QStyleOptionToolButton button = withoutMenuArrow(option);
        QProxyStyle::drawComplexControl(control, &button, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QSize BandStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                  const QWidget *widget) const
{
    if (type == CT_ToolButton) {
        // Uses the same stripped option as drawComplexControl(), so that the base style does not
        // measure a menu part that is never painted.
        const QStyleOptionToolButton button = withoutMenuArrow(option);
        return QProxyStyle::sizeFromContents(type, &button, size, widget);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void BandStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    // PE_PanelToolBar alone is not enough: Fusion paints the bar's background through this control
    // element too.
    if (element == CE_ToolBar)
        return; // no gradient over the texture
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace tavenor
