#include "mediaplayer.h"

#include "avifile.h"
#include "beneathopen.h"
#include "error.h"
#include "videosurface.h"

#include <QAudioOutput>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <unistd.h>

namespace tavenor {

namespace {

const QString kUnknownError = QStringLiteral("Unknown error code");


} // namespace

// One opened file: the media layer's player and the sink its frames go to.
struct MediaPlayer::Device {
    std::unique_ptr<QVideoSink> sink = std::make_unique<QVideoSink>();
    std::unique_ptr<QAudioOutput> audio;
    std::unique_ptr<QMediaPlayer> player = std::make_unique<QMediaPlayer>();
    std::optional<TimeFormat> timeFormat;
    int fd = -1; // the file checked, which is the one played

    explicit Device(int file) : fd(file) { player->setVideoSink(sink.get()); }

    // A clip with sound plays it on the default audio output. Only such clips
    // get one: without a sound server the media layer warns at every open.
    void connectSound()
    {
        if (!player->hasAudio() || audio)
            return;
        audio = std::make_unique<QAudioOutput>();
        player->setAudioOutput(audio.get());
    }

    ~Device()
    {
        // Stop the pipeline and cut the sink off before either goes, so that
        // no frame is delivered into a half-destroyed object.
        QObject::disconnect(player.get(), nullptr, nullptr, nullptr);
        QObject::disconnect(sink.get(), nullptr, nullptr, nullptr);
        player->stop();
        player->setVideoSink(nullptr);
        player->setAudioOutput(nullptr);
        player.reset();
        audio.reset();
        sink.reset();
        if (fd >= 0)
            ::close(fd);
    }
};

MediaPlayer::MediaPlayer(QObject *parent) : QObject(parent) {}

MediaPlayer::~MediaPlayer()
{
    close();
    detachDisplay();
}

int MediaPlayer::openFile(const QString &path) const
{
    if (m_fileName.isEmpty())
        throw Error(QStringLiteral("No file name was given to open"));

    const QString ext = lowerExtension(m_fileName);
    if (m_deviceType == dtAutoSelect && ext != u".avi")
        throw Error(QStringLiteral("No media device plays files of type \"%1\"")
                        .arg(ext.isEmpty() ? QStringLiteral("(none)") : ext));

    // Opened without blocking and without leaving the file's folder by a link, then told
    // from its size and chunk headers: a pipe or device under that name is never read, a file
    // the media layer would read whole into memory is never handed to it, and what is handed
    // over is the descriptor checked, so nothing swapped in under the name is played.
    const int fd = course::openRegularFile(path);
    const course::AviFileCheck check = fd < 0 ? course::aviOpenFailure(errno) : course::checkAviFile(fd);
    if (check == course::AviFileCheck::Playable)
        return fd;
    if (fd >= 0)
        ::close(fd);
    switch (check) {
    case course::AviFileCheck::Playable:
        break;
    case course::AviFileCheck::Missing:
        throw Error(QStringLiteral("The file %1 cannot be found").arg(m_fileName));
    case course::AviFileCheck::NotRegular:
        throw Error(QStringLiteral("%1 is not a video file").arg(m_fileName));
    case course::AviFileCheck::Unreadable:
        throw Error(QStringLiteral("The file %1 cannot be read").arg(m_fileName));
    case course::AviFileCheck::NotAvi:
        throw Error(QStringLiteral("The file %1 is not an AVI video").arg(m_fileName));
    case course::AviFileCheck::TooLarge:
    case course::AviFileCheck::HugeChunk:
        throw Error(QStringLiteral("The file %1 is too large to play").arg(m_fileName));
    }
    throw Error(kUnknownError);
}

void MediaPlayer::open()
{
    close();

    const QString path = QDir::current().absoluteFilePath(m_fileName);
    auto device = std::make_unique<Device>(openFile(path));
    QMediaPlayer *player = device->player.get();

    enum class Outcome { Pending, Loaded, Failed };
    Outcome outcome = Outcome::Pending;
    QString failure;
    QEventLoop loop;

    // The media layer may report several errors for one bad file, and may
    // report them before or after the status change: the first one counts.
    connect(player, &QMediaPlayer::errorOccurred, &loop,
            [&](QMediaPlayer::Error, const QString &text) {
                if (outcome != Outcome::Pending)
                    return;
                outcome = Outcome::Failed;
                failure = text;
                loop.quit();
            });
    connect(player, &QMediaPlayer::mediaStatusChanged, &loop,
            [&](QMediaPlayer::MediaStatus status) {
                if (outcome != Outcome::Pending)
                    return;
                if (status == QMediaPlayer::LoadedMedia) {
                    outcome = Outcome::Loaded;
                    loop.quit();
                } else if (status == QMediaPlayer::InvalidMedia) {
                    outcome = Outcome::Failed;
                    failure = player->errorString();
                    loop.quit();
                }
            });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, &loop, [&] {
        if (outcome == Outcome::Pending) {
            outcome = Outcome::Failed;
            loop.quit();
        }
    });

    // The media layer opens the descriptor's own entry: the very file checked above.
    player->setSource(QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(device->fd)));
    if (outcome == Outcome::Pending) {
        watchdog.start(OpenTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QObject::disconnect(player, nullptr, &loop, nullptr);

    if (outcome != Outcome::Loaded)
        throw Error(failure.isEmpty() ? kUnknownError : failure);

    device->connectSound();
    m_device = std::move(device);
    m_open = true;
    m_displayRect.reset();
    if (m_display && hasVideo())
        attachDisplay();
}

void MediaPlayer::close()
{
    if (!m_open)
        return;
    releaseDevice();
}

void MediaPlayer::releaseDevice()
{
    detachDisplay();
    m_device.reset();
    m_open = false;
    m_displayRect.reset();
}

void MediaPlayer::play()
{
    if (m_open)
        m_device->player->play();
}

void MediaPlayer::eject()
{
    if (!m_open)
        throw Error(QStringLiteral("No MCI device open"));
    // A video file has no door to open.
}

void MediaPlayer::setTimeFormat(TimeFormat format)
{
    if (m_open)
        m_device->timeFormat = format;
}

bool MediaPlayer::hasVideo() const
{
    return m_open && m_device->player->hasVideo();
}

void MediaPlayer::setDisplay(QWidget *control)
{
    if (m_display == control)
        return;
    detachDisplay();
    m_display = control;
    if (control && hasVideo())
        attachDisplay();
}

void MediaPlayer::setDisplayRect(const QRect &rect)
{
    if (!hasVideo() || !m_surface)
        return;
    m_displayRect = rect;
    m_surface->setTargetRect(rect);
}

void MediaPlayer::attachDisplay()
{
    detachDisplay();
    if (!m_display)
        return;
    m_surface = new VideoSurface(m_display);
    // Frames arrive on the media layer's streaming thread; the surface's
    // context makes the delivery queued into the GUI thread.
    connect(m_device->sink.get(), &QVideoSink::videoFrameChanged, m_surface.data(),
            &VideoSurface::presentFrame);
    const QVideoFrame current = m_device->sink->videoFrame();
    if (current.isValid())
        m_surface->presentFrame(current);
}

void MediaPlayer::detachDisplay()
{
    if (!m_surface)
        return;
    if (m_device)
        QObject::disconnect(m_device->sink.get(), nullptr, m_surface.data(), nullptr);
    delete m_surface.data();
    m_surface = nullptr;
}

QString MediaPlayer::lowerExtension(const QString &fileName)
{
    const QString base = QFileInfo(fileName).fileName();
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    QString ext = base.mid(dot);
    for (QChar &c : ext)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return ext;
}

} // namespace tavenor
