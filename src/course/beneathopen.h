#pragma once

#include <QByteArray>
#include <QString>

namespace tavenor::course {

// Opens the file `relative` (names joined by "/", without "." or "..")
// beneath the folder open as `folderFd`, following no symbolic link on the
// way, in the final name included: a link swapped in between a check and
// this open makes it fail (ELOOP, EXDEV or ENOTDIR) instead of leading out
// of the folder. One atomic step with openat2 where the kernel has it, else
// one openat a name, each refusing links. `flags` are open(2)'s; -1 with
// errno on failure. An empty `relative` opens the folder itself.
int openBeneath(int folderFd, const QByteArray &relative, int flags);

// openBeneath as done where the kernel lacks openat2 (before Linux 5.6, or
// a sandbox that filters it): one openat a name, each with O_NOFOLLOW.
int openBeneathByNames(int folderFd, const QByteArray &relative, int flags);

// Opens `relative` beneath `folderFd` for reading a regular file: without
// blocking (a FIFO swapped in never holds the caller) and checked on the open
// descriptor. -1 with errno (EISDIR for a folder, EINVAL for anything else
// that is no regular file) on failure.
int openRegularBeneath(int folderFd, const QByteArray &relative);

// Opens the regular file `path` for reading where only a path is known (the
// course files, the pages the index and the checker read): links in its
// name are followed only while they stay inside the folder that holds the
// name, and the real path found is then opened following no link at all and
// without blocking, so that nothing swapped in meanwhile leads elsewhere.
// -1 with errno (EXDEV when the name leads out of its folder) on failure.
int openRegularFile(const QString &path);

} // namespace tavenor::course
