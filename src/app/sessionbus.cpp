#include "sessionbus.h"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace tavenor {

namespace {

// dbus-launch announces a bus it started on the display as the owner of a
// selection named after the user and the machine.
bool busAnnouncedOnDisplay()
{
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false; // no display: there is nothing to announce one on, nor to start one from
    QByteArray machine;
    for (const char *file : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile id(QString::fromLatin1(file));
        if (id.open(QIODevice::ReadOnly) && !(machine = id.readLine().trimmed()).isEmpty())
            break;
    }
    const passwd *user = ::getpwuid(::getuid());
    if (machine.isEmpty() || !user)
        return true; // not known: the library is left to look
    const QByteArray name = "_DBUS_SESSION_BUS_SELECTION_" + QByteArray(user->pw_name) + '_' + machine;
    xcb_connection_t *c = x11->connection();
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    if (!atom)
        return true;
    if (atom->atom == XCB_ATOM_NONE)
        return false; // never named on this display
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    return !owner || owner->owner != XCB_NONE;
}

} // namespace

QByteArray sessionBusToPin(const QByteArray &address, const QString &runtimeDir, bool announcedOnDisplay)
{
    if (!address.isEmpty() || runtimeDir.isEmpty() || announcedOnDisplay)
        return {};
    const QString socket = runtimeDir + QStringLiteral("/bus");
    if (QFileInfo::exists(socket))
        return {}; // the library connects there itself
    return "unix:path=" + QFile::encodeName(socket);
}

void keepSessionBusFromStarting()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!address.isEmpty() || runtimeDir.isEmpty())
        return;
    const QByteArray pinned = sessionBusToPin(address, runtimeDir, busAnnouncedOnDisplay());
    if (pinned.isEmpty())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", pinned);
    // The toolkit keeps the outcome of its first attempt for the whole run.
    QDBusConnection::sessionBus();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace tavenor
