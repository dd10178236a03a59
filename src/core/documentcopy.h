#pragma once

#include <memory>

class QTextDocument;

namespace tavenor {

// A copy of `source` with the same text, block and character formats and
// document settings (default font, text option, margins, root frame format).
// Made block by block, which takes less than half the time of
// QTextDocument::clone on long notes; a document holding tables, lists or
// images is cloned instead, since those live outside its blocks' formats.
// The copy has no undo history.
std::unique_ptr<QTextDocument> copyDocument(const QTextDocument &source);

} // namespace tavenor
