/*
 * Writes the X11 properties that ask the window manager for a plain titled frame, and gives the
 * window another type when that manager names itself Openbox. Everything goes through the xcb
 * connection Qt already holds, so without one nothing is written. Atoms and property values are
 * read with blocking round trips, while the property changes are only queued and need the final
 * flush to be sure of going out.
 */
#include "framehints.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavenor {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they are released with free,
// not delete.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t internAtom(xcb_connection_t *c, const QByteArray &name)
{
    // The 0 has the server create a missing atom, so XCB_ATOM_NONE comes back only when there was
    // no reply.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window property `property` of `window` as bytes (at most 1 KiB).
QByteArray readProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
    if (!reply)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The running window manager's own name, as it announces it (EWMH).
QByteArray windowManagerName(xcb_connection_t *c, xcb_window_t root)
{
    const QByteArray check = readProperty(c, root, internAtom(c, "_NET_SUPPORTING_WM_CHECK"));
    // A missing property, or one of another length, holds no window id; the empty name returned
    // then matches no manager.
    if (check.size() != sizeof(xcb_window_t))
        return {};
    xcb_window_t wm;
    std::memcpy(&wm, check.constData(), sizeof wm);
    return readProperty(c, wm, internAtom(c, "_NET_WM_NAME"));
}

} // namespace

void requestTitleAndFrameOnly(QWidget *window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *c = x11->connection();
    // winId() creates the native window if there is none yet, so the properties can be set before
    // mapping.
    const auto id = xcb_window_t(window->winId());

    const xcb_atom_t motif = internAtom(c, "_MOTIF_WM_HINTS");
    enum : uint32_t { FunctionsGiven = 1, DecorationsGiven = 2 };
    enum : uint32_t { FuncResize = 2, FuncMove = 4 };
    enum : uint32_t { DecorBorder = 2, DecorResizeHandle = 4, DecorTitle = 8 };
    const uint32_t hints[5] = {FunctionsGiven | DecorationsGiven, FuncResize | FuncMove,
                               DecorBorder | DecorResizeHandle | DecorTitle, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, hints);

    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen && windowManagerName(c, screen->root) == "Openbox") {
        const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE_MENU");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, internAtom(c, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &type);
    }
    xcb_flush(c);
}

} // namespace tavenor
