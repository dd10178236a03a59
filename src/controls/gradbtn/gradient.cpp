/*
 * Paints the button's gradient and bevel straight into the pixels of a 32-bit image. fillPattern
 * asks patternShapes for an ordered list of boxes or ellipses, has step mix the colour of each,
 * and hands them to fillBox or fillEllipse. The order carries meaning, since nested and mirrored
 * shapes overwrite earlier ones. drawBevel works apart from that path, through vLine and hLine. No
 * state is kept between calls, and the fillers and line helpers clip to the image, so shape
 * coordinates may lie outside it.
 */
#include "gradient.h"

#include "muldiv.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavenor::gradient {

namespace {

inline QRgb *row(QImage &img, int y)
{
    return reinterpret_cast<QRgb *>(img.scanLine(y));
}

// Lines with both end points included, clipped to the image.
void vLine(QImage &img, int x, int ya, int yb, QRgb colour)
{
    if (x < 0 || x >= img.width())
        return;
    if (ya > yb)
        std::swap(ya, yb);
    ya = std::max(ya, 0);
    yb = std::min(yb, img.height() - 1);
    for (int y = ya; y <= yb; ++y)
        row(img, y)[x] = colour;
}

void hLine(QImage &img, int y, int xa, int xb, QRgb colour)
{
    if (y < 0 || y >= img.height())
        return;
    if (xa > xb)
        std::swap(xa, xb);
    xa = std::max(xa, 0);
    xb = std::min(xb, img.width() - 1);
    // A line wholly left or right of the image ends up with xa > xb after clipping; std::fill must
    // not get such a reversed range.
    if (xa <= xb)
        std::fill(row(img, y) + xa, row(img, y) + xb + 1, colour);
}

// For 0 <= k <= n the mix stays in range by itself, but mulDiv returns -1 for n == 0, which would
// take a zero channel to -1.
inline int channel(int v) { return std::clamp(v, 0, 255); }

} // namespace

// k == 0 gives begin and k == n gives end exactly. A channel going from 200 to 100 with n = 255 is
// still 200 at k = 1 (-0.39 rounds to 0) and 199 at k = 2 (-0.78 rounds to -1).
QRgb step(TColor begin, TColor end, int k, int n)
{
    const int r0 = redByte(begin), g0 = greenByte(begin), b0 = blueByte(begin);
    const int dr = redByte(end) - r0, dg = greenByte(end) - g0, db = blueByte(end) - b0;
    return qRgb(channel(r0 + mulDiv(k, dr, n)), channel(g0 + mulDiv(k, dg, n)),
                channel(b0 + mulDiv(k, db, n)));
}

void fillBox(QImage &img, int x1, int y1, int x2, int y2, QRgb colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, img.width());
    y2 = std::min(y2, img.height());
    if (x1 >= x2 || y1 >= y2)
        return;
    uchar *bits = img.bits(); // one detach check for the whole box
    const qsizetype bpl = img.bytesPerLine();
    for (int y = y1; y < y2; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(bits + y * bpl);
        std::fill(line + x1, line + x2, colour);
    }
}

void fillEllipse(QImage &img, int x1, int y1, int x2, int y2, QRgb colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // A flat box would make a or b zero, and b divides below.
    if (x1 == x2 || y1 == y2)
        return;
    const double cx = (double(x1) + x2) / 2.0, cy = (double(y1) + y2) / 2.0;
    const double a = (double(x2) - x1) / 2.0, b = (double(y2) - y1) / 2.0;
    const int top = std::max(y1, 0), bottom = std::min(y2, img.height());
    if (top >= bottom || x2 <= 0 || x1 >= img.width())
        return;
    uchar *bits = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    for (int y = top; y < bottom; ++y) {
        // Solves the ellipse equation at the row's centre. For a 4 x 4 box at the origin, row 0
        // gives v = -0.75 and half = 1.32, so columns 1 and 2 are filled; row 1 gives half = 1.94
        // and all four columns.
        const double v = (y + 0.5 - cy) / b;
        const double t = 1.0 - v * v;
        if (t < 0.0)
            continue;
        const double half = a * std::sqrt(t);
        // Pixel x is inside when its centre x + 0.5 lies in [cx - half, cx + half].
        const int xs = std::max(int(std::ceil(cx - half - 0.5)), std::max(x1, 0));
        const int xe = std::min(int(std::floor(cx + half - 0.5)), std::min(x2, img.width()) - 1);
        if (xs <= xe) {
            QRgb *line = reinterpret_cast<QRgb *>(bits + y * bpl);
            std::fill(line + xs, line + xe + 1, colour);
        }
    }
}

std::vector<Shape> patternShapes(TGradientStyle style, int W, int H)
{
    std::vector<Shape> shapes;
    switch (style) {
    case gsHorizontal:
        shapes.reserve(256);
        // Each band ends where the next begins, so the bands tile the width without gaps and the
        // last ends at W. Below 256 columns some are empty: with W = 100, band 0 is 0..0 and band
        // 1 is 0..1.
        for (int k = 0; k <= 255; ++k)
            shapes.push_back({mulDiv(k, W, 256), 0, mulDiv(k + 1, W, 256), H, false, k, 255});
        break;
    case gsVertical:
        shapes.reserve(256);
        for (int k = 0; k <= 255; ++k)
            shapes.push_back({0, mulDiv(k, H, 256), W, mulDiv(k + 1, H, 256), false, k, 255});
        break;
    case gsElliptic: {
        // The boxes move by repeated addition and are truncated toward zero.
        double x1 = 0 - W / 4.0, y1 = 0 - H / 4.0;
        // Starting a quarter of the size outside lets the first ellipse reach the corners. With W
        // = 400 the boxes run from -98..498 to 201..198; the last has crossed edges, which
        // fillEllipse reorders.
        double x2 = W + W / 4.0, y2 = H + H / 4.0;
        const double dx = (W / 4.0 + W / 2.0) / 155, dy = (H / 4.0 + H / 2.0) / 155;
        shapes.reserve(156);
        for (int k = 0; k <= 155; ++k) {
            x1 += dx;
            y1 += dy;
            x2 -= dx;
            y2 -= dy;
            shapes.push_back({int(x1), int(y1), int(x2), int(y2), true, k, 155});
        }
        break;
    }
    case gsRectangle: {
        double x1 = 0, y1 = 0, x2 = W, y2 = H;
        // The step is added before the first box is stored, so that box is already inset: with W =
        // 100 it covers columns 0 to 98. The 256th step carries the edges just past the centre,
        // and fillBox reorders them.
        const double dx = W / 2.0 / 255, dy = H / 2.0 / 255;
        shapes.reserve(256);
        for (int k = 0; k <= 255; ++k) {
            x1 += dx;
            y1 += dy;
            x2 -= dx;
            y2 -= dy;
            shapes.push_back({int(x1), int(y1), int(x2), int(y2), false, k, 255});
        }
        break;
    }
    case gsVertCenter: {
        // Row n and its mirror; for h == 0 the divisor is 0 and every row is empty.
        const int h = H / 2;
        shapes.reserve(2 * (h + 1));
        // The loop includes n == h so that the middle gets the end colour. With H = 10, the pair n
        // = 4 paints rows 4 and 5, then n = 5 paints both again.
        for (int n = 0; n <= h; ++n) {
            const int a = mulDiv(n, h, h), b = mulDiv(n + 1, h, h);
            shapes.push_back({0, a, W, b, false, n, h});
            // H - a is the larger edge here, so the mirrored box relies on fillBox swapping the
            // two.
            shapes.push_back({0, H - a, W, H - b, false, n, h});
        }
        break;
    }
    case gsHorizCenter: {
        const int h = W / 2;
        shapes.reserve(2 * (h + 1));
        for (int n = 0; n <= h; ++n) {
            const int a = mulDiv(n, h, h), b = mulDiv(n + 1, h, h);
            shapes.push_back({a, 0, b, H, false, n, h});
            shapes.push_back({W - a, 0, W - b, H, false, n, h});
        }
        break;
    }
    }
    return shapes;
}

void fillPattern(QImage &img, TGradientStyle style, TColor begin, TColor end)
{
    if (img.isNull())
        return;
    for (const Shape &s : patternShapes(style, img.width(), img.height())) {
        const QRgb colour = step(begin, end, s.k, s.n);
        if (s.ellipse)
            fillEllipse(img, s.x1, s.y1, s.x2, s.y2, colour);
        else
            fillBox(img, s.x1, s.y1, s.x2, s.y2, colour);
    }
}

void drawBevel(QImage &img, int rings, QRgb topLeft, QRgb bottomRight)
{
    const int W = img.width(), H = img.height();
    // Rings from max(W, H) inwards lie wholly outside the image.
    const int last = std::min(rings, std::max(W, H));
    // The bottom line is drawn last and takes the bottom-left corner from the left line. Rings
    // deeper than half the image are still drawn: their sides pass each other and paint over
    // earlier rings.
    for (int j = 0; j < last; ++j) {
        const int l = j, t = j, r = W - 1 - j, b = H - 1 - j;
        vLine(img, l, b, t, topLeft);
        hLine(img, t, l, r - 1, topLeft);
        vLine(img, r, t, b, bottomRight);
        hLine(img, b, r, l, bottomRight);
    }
}

} // namespace tavenor::gradient
