#pragma once

#include <QRect>
#include <QSize>

namespace tavenor::search {

// Where a tool window goes beside the main window. All rectangles are outer
// (frame) geometries in screen pixels.
struct Placement {
    QRect frame;      // the tool window's place, inside the available area
    bool besideMain;  // false: no room beside, it covers part of the main window
};

// `wanted` shrunk to fit `available`, placed to the right of `mainFrame`,
// else to its left, where either side has room for at least `smallest`
// (narrower than wanted if need be); without room, over the left end of the
// main window (its outline rather than its page). Top aligned with the main
// window as far as the screen allows.
Placement placeBeside(QSize wanted, QSize smallest, const QRect &mainFrame, const QRect &available);

} // namespace tavenor::search
