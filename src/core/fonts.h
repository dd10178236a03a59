#pragma once

#include <QFont>

namespace tavenor {

// The window fonts the program names ("MS Sans Serif", "Arial", "Times New
// Roman", "Courier New") are Windows faces. Maps each, once, to the installed
// metric-similar Liberation face so that text keeps its widths instead of
// falling back to whatever fontconfig picks. Call after the QApplication exists.
void installFontSubstitutes();

// How much larger than ordinary the reader wants text: the desktop's font
// size beyond the ordinary (12 points or more, against 10) times the font
// resolution beyond 96 dots per inch (QT_FONT_DPI). 1 at ordinary settings,
// never less. A scale factor (QT_SCALE_FACTOR) enlarges everything already.
double textScale();

// `font` grown with the desktop's font size; the font resolution already
// applies to point sizes. Unchanged at ordinary settings.
QFont readerFont(QFont font);

// A size in pixels made for text of ordinary size, grown with textScale()
// (rounded up). Unchanged at ordinary settings.
int forText(int pixels);

} // namespace tavenor
