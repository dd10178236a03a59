#pragma once

namespace tavenor {

// The window fonts the program names ("MS Sans Serif", "Arial", "Times New
// Roman", "Courier New") are Windows faces. Maps each, once, to the installed
// metric-similar Liberation face so that text keeps its widths instead of
// falling back to whatever fontconfig picks. Call after the QApplication exists.
void installFontSubstitutes();

} // namespace tavenor
