#include "atspistate.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

// An object on the accessibility bus: the connection's name and the object's path ("(so)").
struct AtSpiReference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &argument, const AtSpiReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, AtSpiReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(AtSpiReference)

namespace tavenor {

void sendAtSpiStateChange(QAccessibleInterface *object, const char *state, bool on)
{
    if (!object || !object->isValid() || !QAccessible::isActive())
        return;
    // The name Qt's bridge gives its connection to the accessibility bus.
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected())
        return;
    static const bool registered = [] {
        qDBusRegisterMetaType<AtSpiReference>();
        return true;
    }();
    Q_UNUSED(registered);
    // The bridge's paths: the application at ".../root", every other object by its unique id.
    const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
    const QString path = prefix + QString::number(QAccessible::uniqueId(object));
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    signal << QString::fromLatin1(state) << int(on) << 0 << QVariant::fromValue(QDBusVariant(0))
           << QVariant::fromValue(AtSpiReference{bus.baseService(), QDBusObjectPath(prefix + QStringLiteral("root"))});
    bus.send(signal);
}

} // namespace tavenor
