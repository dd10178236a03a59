#include "windowplacement.h"

#include <algorithm>

namespace tavenor::search {

Placement placeBeside(QSize wanted, const QRect &mainFrame, const QRect &available)
{
    const QSize size = wanted.boundedTo(available.size());
    const int top = std::clamp(mainFrame.top(), available.top(), available.bottom() + 1 - size.height());
    const int roomRight = available.right() - mainFrame.right();
    const int roomLeft = mainFrame.left() - available.left();
    if (roomRight >= size.width())
        return {QRect(QPoint(mainFrame.right() + 1, top), size), true};
    if (roomLeft >= size.width())
        return {QRect(QPoint(mainFrame.left() - size.width(), top), size), true};
    const int left = std::clamp(mainFrame.left(), available.left(), available.right() + 1 - size.width());
    return {QRect(QPoint(left, top), size), false};
}

} // namespace tavenor::search
