#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>

namespace tavenor {

// Qt drops the window manager's close request for a window that a modal
// window blocks, such as the main window while the editor is open. This
// filter passes it on instead: the modal window is asked to close first (the
// editor then asks about unsaved text), and only once it has closed is the
// blocked window closed as the reader asked. Works on X11; elsewhere it
// does nothing.
class BlockedCloseForwarder final : public QAbstractNativeEventFilter {
public:
    BlockedCloseForwarder();
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::uint32_t m_protocols = 0;    // WM_PROTOCOLS
    std::uint32_t m_deleteWindow = 0; // WM_DELETE_WINDOW
};

} // namespace tavenor
