#include "blockedclose.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tavenor {

namespace {

std::uint32_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const std::uint32_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

} // namespace

BlockedCloseForwarder::BlockedCloseForwarder()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    m_protocols = atom(x11->connection(), "WM_PROTOCOLS");
    m_deleteWindow = atom(x11->connection(), "WM_DELETE_WINDOW");
}

bool BlockedCloseForwarder::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_deleteWindow == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
    if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_deleteWindow)
        return false;
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    QPointer<QWidget> blocked = QWidget::find(WId(client->window));
    if (!modal || !blocked || !blocked->isWindow() || blocked == modal || modal->isAncestorOf(blocked))
        return false;
    // Not from inside the native event: closing the modal window may ask a
    // question, which runs an event loop of its own.
    QTimer::singleShot(0, blocked, [modal, blocked] {
        if (modal && !modal->close())
            return; // the reader stays
        // The blocked window closes once the modal one is gone and whoever
        // opened it has finished with it (the main window shows its page
        // again after the editor).
        auto *wait = new QTimer(blocked);
        QObject::connect(wait, &QTimer::timeout, blocked, [modal, blocked, wait] {
            if (modal || QApplication::activeModalWidget())
                return;
            wait->deleteLater();
            blocked->close();
        });
        wait->start(50);
    });
    return true;
}

} // namespace tavenor
