#pragma once

#include <QProxyStyle>

namespace tavenor {

// The look of the tool bars in the band strip: no panel of their own (the
// strip's texture shows behind and between them), a grabber at the left of
// each band, and the strip's spacing. Tool buttons with a drop-down menu show
// their caption only, as the entries of a menu bar do.
class BandStyle final : public QProxyStyle {
    Q_OBJECT
public:
    explicit BandStyle(QObject *parent = nullptr);

    static constexpr int GrabberWidth = 9; // the band's grabber, left of its tool bar
    static constexpr int Margin = 2;       // between the band's edge and its tool bar

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

} // namespace tavenor
