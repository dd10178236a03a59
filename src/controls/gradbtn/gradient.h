#pragma once

#include "gradbtntypes.h"
#include "tcolor.h"

#include <QImage>
#include <QRgb>

#include <vector>

namespace tavenor {

// Drawing primitives of the gradient button, on a 32-bit image, without
// antialiasing. A box from (x1, y1) to (x2, y2) covers the columns
// x1 <= x < x2 and the rows y1 <= y < y2; crossed edges are put in order.
namespace gradient {

// Step k out of n between two colours, from the raw channel bytes of the
// values (system colours are not resolved):
// (R0 + mulDiv(k, dR, n), G0 + mulDiv(k, dG, n), B0 + mulDiv(k, dB, n)).
QRgb step(TColor begin, TColor end, int k, int n);

// Solid fill of a box, clipped to the image.
void fillBox(QImage &img, int x1, int y1, int x2, int y2, QRgb colour);

// Fills the ellipse inscribed in a box: every pixel whose centre lies inside
// or on the ellipse. An empty box fills nothing.
void fillEllipse(QImage &img, int x1, int y1, int x2, int y2, QRgb colour);

// One shape of a pattern: its box, whether it is an ellipse (else a
// rectangle), and its colour as step k of n.
struct Shape {
    int x1, y1, x2, y2;
    bool ellipse;
    int k, n;
};

// The shapes of `style` on a W x H image, in drawing order.
std::vector<Shape> patternShapes(TGradientStyle style, int W, int H);

// Fills the shapes of `style` from `begin` to `end`; later shapes cover
// earlier ones, and pixels that no shape reaches keep their content.
void fillPattern(QImage &img, TGradientStyle style, TColor begin, TColor end);

// `rings` bevel rings from the outside in; each ring's top and left edges in
// `topLeft`, its bottom and right edges (and the bottom-left and top-right
// corners) in `bottomRight`. Nothing when rings <= 0.
void drawBevel(QImage &img, int rings, QRgb topLeft, QRgb bottomRight);

} // namespace gradient
} // namespace tavenor
