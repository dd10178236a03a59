#pragma once

#include <QByteArray>
#include <QString>

namespace tavenor {

// The address the session bus is pinned to for this process, or "" to leave
// the bus library to find one. Where no address is set, nothing listens on
// the user's runtime folder (`runtimeDir`, "" when unknown) and no bus was
// announced on the display, the library would start a bus daemon of its own
// (and wait for it): one nobody else is on, which outlives the program. The
// runtime folder's socket is then named instead, where a bus would be; no
// connection to it succeeds, and nothing is started.
QByteArray sessionBusToPin(const QByteArray &address, const QString &runtimeDir, bool announcedOnDisplay);

// Called once the application object exists, before anything talks to the
// session bus (the accessibility bridge asks it at the page engine's start):
// where sessionBusToPin() names an address, the one connection attempt goes
// there, and the environment is restored for the programs started later.
void keepSessionBusFromStarting();

} // namespace tavenor
