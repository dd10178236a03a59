#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPalette>

namespace tavenor {

// The contrast ratio of two colours as readability guidelines define it:
// (L1 + 0.05) / (L2 + 0.05) over their relative luminances, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// `wanted` when it keeps `minimum` contrast on `background`, else `fallback`
// (a colour of the desktop's palette meant for that background).
QColor readableOn(const QColor &background, const QColor &wanted, const QColor &fallback, double minimum = 4.5);

// `wanted` when it keeps `minimum` contrast on every one of `backgrounds`,
// else the text colour of `palette` (window, base, button, tooltip text,
// bright text) whose weakest contrast on them is the strongest.
QColor readableOnAll(const QList<QColor> &backgrounds, const QColor &wanted, const QPalette &palette,
                     double minimum = 4.5);

// The mean colour of an image (black for an empty one).
QColor averageColour(const QImage &image);

} // namespace tavenor
