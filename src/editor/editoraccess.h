#pragma once

#include <QColor>
#include <QIcon>

namespace tavenor {

// `icon` as it is when it shows on `background` (3:1 contrast), else its
// shape in `fallback`, the palette's colour for text on that background.
QIcon readableIcon(const QIcon &icon, const QColor &background, const QColor &fallback);

// Makes the editor window a window to assistive technology. Safe to call more than once.
void installEditorAccessibility();

} // namespace tavenor
