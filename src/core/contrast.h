#pragma once

#include <QColor>

namespace tavenor {

// The contrast ratio of two colours as readability guidelines define it:
// (L1 + 0.05) / (L2 + 0.05) over their relative luminances, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// `wanted` when it keeps `minimum` contrast on `background`, else `fallback`
// (a colour of the desktop's palette meant for that background).
QColor readableOn(const QColor &background, const QColor &wanted, const QColor &fallback, double minimum = 4.5);

} // namespace tavenor
