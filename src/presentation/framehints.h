#pragma once

class QWidget;

namespace tavenor {

// Asks the X window manager for a title and an ordinary resizable frame
// only: no system menu, minimise, maximise or close button, and no closing,
// minimising or maximising. Call it before the window is mapped: window
// managers read the hints when they take the window on. Does nothing on
// other platforms.
//
// Most window managers follow the Motif hints. Openbox takes from them only
// whether there is a title and a handle, and keeps its buttons; what it
// drops per window is decided by the window type. There the window is typed
// as a torn-off menu, the one ordinary framed type without minimise and
// maximise (openbox keeps the close button and the window-menu icon for
// every type with a title bar; the window ignores a close request).
void requestTitleAndFrameOnly(QWidget *window);

} // namespace tavenor
