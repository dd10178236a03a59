#pragma once

#include <QByteArray>

namespace tavenor::course {

// Opens the file `relative` (names joined by "/", without "." or "..")
// beneath the folder open as `folderFd`, following no symbolic link on the
// way, in the final name included: a link swapped in between a check and
// this open makes it fail (ELOOP, EXDEV or ENOTDIR) instead of leading out
// of the folder. One atomic step with openat2 where the kernel has it, else
// one openat a name, each refusing links. `flags` are open(2)'s; -1 with
// errno on failure. An empty `relative` opens the folder itself.
int openBeneath(int folderFd, const QByteArray &relative, int flags);

// Opens `relative` beneath `folderFd` for reading a regular file: without
// blocking (a FIFO swapped in never holds the caller) and checked on the open
// descriptor. -1 with errno (EISDIR for a folder, EINVAL for anything else
// that is no regular file) on failure.
int openRegularBeneath(int folderFd, const QByteArray &relative);

} // namespace tavenor::course
