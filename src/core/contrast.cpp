/*
 * Measures how well two colours can be told apart and picks text colours by that measure.
 * readableOn and readableOnAll both judge candidates through contrastRatio, which compares
 * luminances built from linearised channels; averageColour separately reduces an image to one
 * colour.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace tavenor {

namespace {

// Turns an sRGB channel in 0..1 into linear light, with a straight segment near black.
double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking max and min makes the argument order irrelevant. The 0.05 terms keep black from
    // dividing by zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &background, const QColor &wanted, const QColor &fallback, double minimum)
{
    return contrastRatio(background, wanted) >= minimum ? wanted : fallback;
}

QColor readableOnAll(const QList<QColor> &backgrounds, const QColor &wanted, const QPalette &palette, double minimum)
{
    const auto weakest = [&](const QColor &c) {
        // 21 is the highest possible ratio, so an empty background list rates every colour 21.
        double least = 21.0;
        for (const QColor &b : backgrounds)
            least = std::min(least, contrastRatio(b, c));
        return least;
    };
    if (weakest(wanted) >= minimum)
        return wanted;
    QColor best = wanted;
    double bestScore = weakest(wanted);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                                     QPalette::BrightText, QPalette::Window, QPalette::Base}) {
        const QColor c = palette.color(QPalette::Active, role);
        // Strictly greater, so ties keep the earlier candidate, starting with wanted. The winner
        // may still fall short of minimum.
        if (const double score = weakest(c); score > bestScore) {
            best = c;
            bestScore = score;
        }
    }
    return best;
}

QColor averageColour(const QImage &image)
{
    if (image.isNull())
        return Qt::black;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    const double n = double(rgb.width()) * rgb.height();
    // Adding 0.5 before truncation rounds to nearest: a mean of 127.5 becomes 128.
    return QColor(int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5));
}

} // namespace tavenor
