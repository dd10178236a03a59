#pragma once

class QAccessibleInterface;

namespace tavenor {

// Sends the AT-SPI signal "object:state-changed:<state>" for `object` to the screen readers
// listening on the accessibility bus. Qt's AT-SPI bridge passes on only changes of the checked,
// active, enabled and focused states: a change of another state (expanded) is sent here, on the
// bridge's own connection and from the object path the bridge gives that object, so that the
// reader finds it where it already knows it. Does nothing while no screen reader is connected.
void sendAtSpiStateChange(QAccessibleInterface *object, const char *state, bool on);

} // namespace tavenor
