#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include "videosurface.h"

#include <memory>
#include <optional>

class QMediaPlayer;
class QVideoSink;
class QWidget;

namespace tavenor {

// A media player with the few commands the presentation window gives it,
// played through Qt Multimedia (GStreamer on Linux).
//
// An open file is a "device". Opening is synchronous for the caller: the file
// is checked at once, then open() waits in a nested event loop (user input
// held back) until the media layer has loaded the file or refused it, at most
// OpenTimeoutMs. open() is the one command that reports failures, by throwing
// Error with the media layer's own text ("Unknown error code" when it gives
// none); eject() throws when no device is open. Every other command that
// cannot be carried out does nothing.
//
// The picture is drawn by a VideoSurface placed over the display control, fed
// through a QVideoSink.
class MediaPlayer final : public QObject {
    Q_OBJECT
public:
    // How the device is chosen at open. Auto-select picks it from the file's
    // extension (".avi", in any letter case, is the one known type).
    enum DeviceType { dtAutoSelect };
    enum TimeFormat { tfMilliseconds };

    static constexpr int OpenTimeoutMs = 5000;

    // The file name's extension from its last dot on, ASCII letters
    // lower-cased; empty when the name has no dot.
    static QString lowerExtension(const QString &fileName);

    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    DeviceType deviceType() const { return m_deviceType; }
    void setDeviceType(DeviceType type) { m_deviceType = type; }

    // Closes the open device, if any, then opens the file named by fileName()
    // (relative names from the current directory). Throws Error on failure;
    // the player is then closed.
    void open();

    // Closes the device: playback stops, the picture goes. Nothing when no
    // device is open.
    void close();

    // Starts playback from the current position to the end and returns.
    void play();

    // Ejects the medium when the device can (a video file cannot: nothing
    // happens). Throws Error("No MCI device open") without an open device.
    void eject();

    // Stored with the open device; a new device starts in its default format.
    void setTimeFormat(TimeFormat format);

    // The control the video is drawn in. Attached at once when an open device
    // has video, else at the next open of a file with video. When attaching
    // fails (the control is gone), the player is left without a display.
    QWidget *display() const { return m_display; }
    void setDisplay(QWidget *control);

    // Where the picture lies in the display control (contents coordinates).
    // Applies to the open video device only; a new device starts with the
    // picture fitted into the control.
    std::optional<QRect> displayRect() const { return m_displayRect; }
    void setDisplayRect(const QRect &rect);

    bool isOpen() const { return m_open; }
    bool hasVideo() const;

    // The surface drawing the picture inside the display control, while one is
    // attached.
    VideoSurface *surface() const { return m_surface; }

private:
    struct Device;

    // Opens the file to play, checked; its descriptor, or throws.
    int openFile(const QString &path) const;
    void attachDisplay();
    void detachDisplay();
    void releaseDevice();

    QString m_fileName;
    DeviceType m_deviceType = dtAutoSelect;
    bool m_open = false;
    std::unique_ptr<Device> m_device;
    QPointer<QWidget> m_display;
    QPointer<VideoSurface> m_surface;
    std::optional<QRect> m_displayRect;
};

} // namespace tavenor
