#pragma once

#include <QString>

namespace tavenor::exporting {

// Writes a one-page PDF that stands where a page could not be printed,
// saying which page it was and why. Returns false when it cannot be written.
bool writeSkippedNote(const QString &pdfPath, const QString &pageName, const QString &problem);

// The sentence for the result's notes.
QString skippedNoteText(const QString &pageName, const QString &problem);

} // namespace tavenor::exporting
