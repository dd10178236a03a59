#pragma once

#include "problem.h"

#include <QByteArrayView>

namespace tavenor::checker {

// Where lines end in a file, for the line numbers of the notes.
enum class LineEnds {
    Outline,  // CR, LF or CR LF
    PageList, // CR (and one LF behind it)
    Html,     // LF
};

// Notes on how a text file's bytes are read: a UTF-8 byte-order mark at the
// start (not for pages, whose marks browsers honour), and lines that are not UTF-8 in a file whose other non-ASCII lines
// are (one such line makes the whole file Windows-1252). At most one note of
// each kind per file.
Problems encodingNotes(const QString &file, QByteArrayView bytes, LineEnds ends);

} // namespace tavenor::checker
