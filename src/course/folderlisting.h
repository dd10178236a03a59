#pragma once

#include <QString>

namespace tavenor {

// The entry of `folder` whose name equals `name` without regard to case: the first in sorted
// order when several do; empty when none does. The folder is listed once and the listing kept
// while the folder stays unchanged (same inode and modification time), so that a page asking
// for thousands of missing names in a folder of thousands of files does not list it each time.
// Safe to call from several threads.
QString caseInsensitiveEntry(const QString &folder, const QString &name);

} // namespace tavenor
