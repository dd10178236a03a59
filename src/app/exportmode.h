#pragma once

#include <QString>

namespace tavenor {

// Exports the course in the current folder, or its chapter whose outline
// text is `chapter` (when `hasChapter`), to the PDF file `target` without
// showing any window; progress and notes go to standard error. Returns the
// process's exit code: 0 when the file was written, 1 with a Spanish message
// otherwise. Ctrl+C stops it and leaves no file.
int exportFromCommandLine(const QString &target, bool hasChapter, const QString &chapter);

} // namespace tavenor
