#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace tavenor::course {

// Reads a page list from `file`, appending its entries to `out` in file order.
// An entry is the text up to the next CR; the CR and one LF directly behind it end the line.
// A lone LF is text. Ctrl-Z, like the physical end, ends the file; the text before it on its
// line is still an entry. A last line without a line end is read; a line end at the very end
// adds nothing. Entries are kept verbatim and have no length limit. A UTF-8 byte-order mark at
// the start of the file is dropped. Texts are decoded as decodeCourseText would decode the
// bytes read.
// A read error throws Error(pageListErrorText(code)); the entries completed before it stay in
// `out`. The code is the device's errno (PosixFile), else errno at the failed read, else EIO.
void readPageList(QIODevice &file, QStringList &out);

// The page list's error text for an errno value.
QString pageListErrorText(int errnoValue);

} // namespace tavenor::course
