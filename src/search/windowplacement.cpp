/*
 * Tries the right side of the main window, then the left, and covers its left end only when
 * neither has room.
 */
#include "windowplacement.h"

#include <algorithm>

namespace tavenor::search {

Placement placeBeside(QSize wanted, QSize smallest, const QRect &mainFrame, const QRect &available)
{
    const QSize size = wanted.boundedTo(available.size());
    // QRect's bottom() is the last row inside, hence the + 1.
    const int top = std::clamp(mainFrame.top(), available.top(), available.bottom() + 1 - size.height());
    const int roomRight = available.right() - mainFrame.right();
    const int roomLeft = mainFrame.left() - available.left();
    const int enough = std::min(size.width(), smallest.width());
    if (roomRight >= enough) {
        // With 420 pixels free, 500 wanted and 400 as smallest, the window goes beside at 420
        // wide.
        const int width = std::min(size.width(), roomRight);
        return {QRect(mainFrame.right() + 1, top, width, size.height()), true};
    }
    if (roomLeft >= enough) {
        const int width = std::min(size.width(), roomLeft);
        return {QRect(mainFrame.left() - width, top, width, size.height()), true};
    }
    const int left = std::clamp(mainFrame.left(), available.left(), available.right() + 1 - size.width());
    return {QRect(QPoint(left, top), size), false};
}

} // namespace tavenor::search
