#pragma once

#include <QString>

namespace tavenor {

// The installed demo course is read-only (under /usr/share); the reader gets a
// copy of their own, so the editor's Save in the course folder works.
// Returns `copy`, filling it from `installed` when it does not exist yet; an
// existing copy is never touched. The copy appears whole or not at all (it is
// built beside its place and renamed into it). Throws Error on failure.
QString prepareDemoCourse(const QString &installed, const QString &copy);

// Where the installed demo course lies, found from the executable's own
// folder so that the installed tree can be moved (e.g. unpacked elsewhere).
QString installedDemoCourse(const QString &executableFolder);

// The user's copy: $XDG_DATA_HOME/tavenor/course (~/.local/share/tavenor/course).
QString userDemoCourse();

} // namespace tavenor
