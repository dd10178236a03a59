#pragma once

#include <QByteArray>
#include <QString>

namespace tavenor {

// Saves `data` as the file `path`, never through a symbolic link: the new
// content is written to a temporary file beside it that then replaces the
// entry `path` itself (a link there is replaced, its target left alone).
// Where the folder takes no new file, an existing regular file is written in
// place, and only when its space could be reserved first; a link is refused
// there. Throws Error when the save fails; the old file is then as it was.
void writeDocumentFile(const QString &path, const QByteArray &data);

} // namespace tavenor
