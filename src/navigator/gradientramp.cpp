#include "gradientramp.h"

#include <QPainter>

namespace tavenor {

void GradientRamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Each pixel row takes the step at its place in the ramp, so the first
    // row is teal and the last white whatever the height.
    const int h = height();
    for (int y = 0; y < h; ++y) {
        const int k = h > 1 ? y * (Steps - 1) / (h - 1) : 0;
        painter.fillRect(0, y, width(), 1, stepColor(k));
    }
}

} // namespace tavenor
