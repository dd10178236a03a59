// MediaPlayer over Qt Multimedia: opening, failures, the picture in the
// display control, and the commands around it.
#include "error.h"
#include "fixture.h"
#include "mediaplayer.h"
#include "videosurface.h"

#include <QFrame>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using tavenor::Error;
using tavenor::MediaPlayer;

// Each test makes its CourseFolder first, so it is destroyed last: the player is gone before the
// old current directory comes back and the scratch folder is deleted. Relative file names resolve
// in that folder. A panel likewise outlives its player, save in the test where the panel dies
// first.
class TestMediaPlayer : public QObject {
    Q_OBJECT

private slots:
    void opensTheVideoAndDrawsItInTheDisplay();
    void pictureColours_data();
    void pictureColours();
    void shortClipWithSound();
    void displaySetWhileOpenAttachesAtOnce();
    void closeReleasesTheDeviceAndKeepsTheDisplay();
    void reopenStartsWithoutTheDisplayRect();
    void openFailures_data();
    void openFailures();
    void linkInsideTheCourseOpens();
    void failedOpenClosesThePreviousDevice();
    void ejectNeedsAnOpenDevice();
    void displayControlMayDieFirst();
    void playerMayDieWhilePlaying();
};

namespace {

// Turns the outcome into text that QCOMPARE can show: empty for success, the message for an Error.
// An Error without a message would pass for success, and other exceptions go through.
QString openError(MediaPlayer &player)
{
    try {
        player.open();
    } catch (const Error &e) {
        return e.message();
    }
    return {};
}

// The caller owns the panel unless a parent is given. The box frame makes contentsRect() smaller
// than the widget, so a surface laid over the frame can be told from one inside it.
QFrame *makePanel(QWidget *parent = nullptr)
{
    auto *panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->resize(297, 201);
    return panel;
}

} // namespace

void TestMediaPlayer::opensTheVideoAndDrawsItInTheDisplay()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    std::unique_ptr<QFrame> panel(makePanel());
    panel->show();

    MediaPlayer player;
    player.setFileName("Present.avi");
    player.setDisplay(panel.get());
    QCOMPARE(openError(player), QString());
    QVERIFY(player.isOpen());
    QVERIFY(player.hasVideo());
    QVERIFY(player.surface());
    // As a child of the panel the surface is drawn by panel->grab(), which the picture checks
    // below depend on.
    QCOMPARE(player.surface()->parentWidget(), panel.get());
    QCOMPARE(player.surface()->geometry(), panel->contentsRect());

    player.setDisplayRect(QRect(0, 0, 297, 201));
    QCOMPARE(player.displayRect(), QRect(0, 0, 297, 201));
    // Frames arrive through the event loop, so the checks after this poll with a time limit.
    // colourCount() looks at every second pixel of every second row and stops at 64 colours, more
    // than a bare panel has.
    player.play();

    // The picture shows in a grab of the display control.
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(panel->grab().toImage()) >= 64, 10000);
    // Playback moves on: the picture changes.
    const QImage first = panel->grab().toImage();
    QTRY_VERIFY_WITH_TIMEOUT(panel->grab().toImage() != first, 10000);
}

// Clips of one flat colour in the codecs and sample layouts an AVI may
// carry, made by ffmpeg and decoded by GStreamer: the picture keeps its
// colour (layout, chroma order and luma range all count).
void TestMediaPlayer::pictureColours_data()
{
    QTest::addColumn<QStringList>("codec");
    // yuvj420p is full-range 4:2:0, while yuv420p below is video range by convention, so the two
    // rows also exercise the range handling.
    QTest::newRow("Motion JPEG 4:2:0") << QStringList{"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "2"};
    QTest::newRow("Motion JPEG 4:2:2") << QStringList{"-c:v", "mjpeg", "-pix_fmt", "yuvj422p", "-q:v", "2"};
    QTest::newRow("raw I420") << QStringList{"-c:v", "rawvideo", "-pix_fmt", "yuv420p"};
    QTest::newRow("raw YUY2") << QStringList{"-c:v", "rawvideo", "-pix_fmt", "yuyv422"};
    QTest::newRow("raw UYVY") << QStringList{"-c:v", "rawvideo", "-pix_fmt", "uyvy422"};
    QTest::newRow("raw BGR") << QStringList{"-c:v", "rawvideo", "-pix_fmt", "bgr24"};
    QTest::newRow("MS-MPEG4 v2") << QStringList{"-c:v", "msmpeg4v2", "-q:v", "2"};
}

void TestMediaPlayer::pictureColours()
{
    QFETCH(QStringList, codec);
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is needed to make the clips");
    CourseFolder course;
    // The same colour as 0xC04020 in the ffmpeg input below; change both together.
    const QRgb colour = qRgb(192, 64, 32);
    QProcess make;
    make.start(ffmpeg, QStringList{"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                   "color=c=0xC04020:s=64x48:r=5:d=1"}
                           + codec + QStringList{"-an", course.path("Clip.avi")});
    QVERIFY(make.waitForFinished(60000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());

    std::unique_ptr<QFrame> panel(makePanel());
    panel->show();
    MediaPlayer player;
    player.setFileName("Clip.avi");
    player.setDisplay(panel.get());
    QCOMPARE(openError(player), QString());
    player.play();
    // The picture may not fill the panel (4:3 in 297 by 201), but the centre is covered either
    // way.
    const QPoint centre = panel->rect().center();
    auto close = [&] {
        const QRgb c = panel->grab().toImage().pixel(centre);
        return std::abs(qRed(c) - qRed(colour)) <= 5 && std::abs(qGreen(c) - qGreen(colour)) <= 5
            && std::abs(qBlue(c) - qBlue(colour)) <= 5;
    };
    // Grabs afresh at each try, since the first ones may come before a frame has been shown. The
    // clip lasts one second, the wait up to five.
    QTRY_VERIFY_WITH_TIMEOUT(close(), 5000);
}

void TestMediaPlayer::shortClipWithSound()
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is needed to make the clip");
    CourseFolder course;
    QProcess make;
    make.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc=s=96x64:r=10:d=0.5", "-f", "lavfi", "-i", "sine=f=440:d=0.5",
                        "-c:v", "mjpeg", "-c:a", "pcm_s16le", "-shortest",
                        course.path("Short.avi")});
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);

    std::unique_ptr<QFrame> panel(makePanel());
    panel->show();
    MediaPlayer player;
    player.setFileName("Short.avi");
    player.setDisplay(panel.get());
    QCOMPARE(openError(player), QString());
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(panel->grab().toImage()) >= 16, 5000);
    // Well past the end of the half-second clip, the last picture stays.
    QTest::qWait(1500);
    // The wait is three times the length of the clip, so playback is over: reaching the end must
    // neither close the device nor clear the picture.
    QVERIFY(player.isOpen());
    QVERIFY(colourCount(panel->grab().toImage()) >= 16);
}

void TestMediaPlayer::displaySetWhileOpenAttachesAtOnce()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    std::unique_ptr<QFrame> panel(makePanel());
    panel->show();

    MediaPlayer player;
    player.setFileName("Present.avi");
    player.setDisplayRect(QRect(1, 2, 3, 4)); // no device: ignored
    QCOMPARE(player.displayRect(), std::nullopt);
    QCOMPARE(openError(player), QString());
    QVERIFY(!player.surface());

    // The surface must exist as soon as this returns: the two checks after it run without giving
    // the event loop a turn.
    player.setDisplay(panel.get());
    QVERIFY(player.surface());
    QCOMPARE(player.surface()->parentWidget(), panel.get());
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(panel->grab().toImage()) >= 64, 10000);
}

void TestMediaPlayer::closeReleasesTheDeviceAndKeepsTheDisplay()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    std::unique_ptr<QFrame> panel(makePanel());
    panel->show();

    MediaPlayer player;
    player.setFileName("Present.avi");
    player.setDisplay(panel.get());
    QCOMPARE(openError(player), QString());
    player.play();
    // Waits for a real picture first; without it the later check for a bare panel would pass even
    // if nothing had ever been drawn.
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(panel->grab().toImage()) >= 64, 10000);

    player.close();
    QVERIFY(!player.isOpen());
    QVERIFY(!player.hasVideo());
    QVERIFY(!player.surface());
    QCOMPARE(player.display(), panel.get());
    // No events are processed since close(), so the surface must leave the panel within the call;
    // one merely marked with deleteLater() would still be found here.
    QVERIFY(panel->findChildren<tavenor::VideoSurface *>().isEmpty());
    QVERIFY(colourCount(panel->grab().toImage()) < 8); // the bare panel again
    player.close();                                     // nothing open: nothing
    // play() on a closed player must not throw and must not open the file by itself.
    player.play();
    QVERIFY(!player.isOpen());
}

void TestMediaPlayer::reopenStartsWithoutTheDisplayRect()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    std::unique_ptr<QFrame> panel(makePanel());

    MediaPlayer player;
    player.setFileName("Present.avi");
    player.setDisplay(panel.get());
    QCOMPARE(openError(player), QString());
    player.setDisplayRect(QRect(0, 0, 297, 201));
    QCOMPARE(player.surface()->targetRect(), QRect(0, 0, 297, 201));

    // A second open closes the first device; the new one is attached to the
    // same control, with the picture fitted into it.
    QCOMPARE(openError(player), QString());
    QVERIFY(player.isOpen());
    QCOMPARE(player.displayRect(), std::nullopt);
    QVERIFY(player.surface());
    QCOMPARE(player.surface()->targetRect(), std::nullopt);
    // One surface and not two: the one from the first open must be gone.
    QCOMPARE(panel->findChildren<tavenor::VideoSurface *>().size(), 1);
}

void TestMediaPlayer::openFailures_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("error"); // empty: the media layer's own text

    const QString notAvi = "The file Present.avi is not an AVI video";
    QTest::newRow("missing") << "Present.avi" << "" << "The file Present.avi cannot be found";
    QTest::newRow("empty file") << "Present.avi" << "empty" << notAvi;
    QTest::newRow("text file") << "Present.avi" << "text" << notAvi;
    QTest::newRow("wave file") << "Present.avi" << "wave" << notAvi;
    QTest::newRow("AVI header, garbage body") << "Present.avi" << "garbage" << "";
    QTest::newRow("truncated video") << "Present.avi" << "truncated" << "";
    QTest::newRow("directory") << "Present.avi" << "directory" << "Present.avi is not a video file";
    // Opening a pipe for reading blocks until somebody writes, so open() has to refuse it by its
    // kind or the test would hang.
    QTest::newRow("named pipe") << "Present.avi" << "fifo" << "Present.avi is not a video file";
    QTest::newRow("link out of the course") << "Present.avi" << "outside" << "The file Present.avi cannot be read";
    // The content is a real video here, so it is the extension alone that gets refused.
    QTest::newRow("other extension")
        << "Present.mp4" << "video" << "No media device plays files of type \".mp4\"";
    QTest::newRow("no extension")
        << "Present" << "video" << "No media device plays files of type \"(none)\"";
    QTest::newRow("no file name") << "" << "" << "No file name was given to open";
}

void TestMediaPlayer::openFailures()
{
    QFETCH(QString, fileName);
    QFETCH(QString, setUp);
    QFETCH(QString, error);
    CourseFolder course;

    // The length is given because the literal holds zero bytes and would otherwise be cut at the
    // first. The header announces 10000 bytes, more than the 4008 that follow the size field: 8
    // more of header and 4000 of repeatable noise.
    QByteArray garbage("RIFF\x10\x27\0\0AVI LIST", 16);
    for (int i = 0; i < 4000; ++i)
        garbage.append(char((i * 7919) >> 3));
    QFile video(CourseFolder::videoSource());
    QVERIFY(video.open(QIODevice::ReadOnly));

    // The keys match the setUp column. An empty key matches none, so the folder stays empty, as in
    // the row for the missing file.
    if (setUp == "empty")
        QVERIFY(course.write(fileName, {}));
    else if (setUp == "text")
        QVERIFY(course.write(fileName, "not a video at all\n"));
    else if (setUp == "wave")
        QVERIFY(course.write(fileName, QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16)));
    else if (setUp == "garbage")
        QVERIFY(course.write(fileName, garbage));
    else if (setUp == "truncated")
        QVERIFY(course.write(fileName, video.read(3000)));
    else if (setUp == "directory")
        QVERIFY(QDir(course.path({})).mkdir(fileName));
    else if (setUp == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(course.path(fileName)).constData(), 0600), 0);
    else if (setUp == "video")
        QVERIFY(course.copyVideo(fileName));
    // Declared outside the if so that the link's target still exists when open() runs; otherwise
    // the row would test a dangling link.
    QTemporaryDir elsewhere;
    if (setUp == "outside") {
        QVERIFY(QFile::copy(CourseFolder::videoSource(), elsewhere.filePath("video.avi")));
        QVERIFY(QFile::link(elsewhere.filePath("video.avi"), course.path(fileName)));
    }

    std::unique_ptr<QFrame> panel(makePanel());
    MediaPlayer player;
    player.setFileName(fileName);
    player.setDisplay(panel.get());
    const QString message = openError(player);
    QVERIFY2(!message.isEmpty(), "open should have failed");
    if (!error.isEmpty())
        QCOMPARE(message, error);
    QVERIFY(!player.isOpen());
    QVERIFY(!player.surface());
    QVERIFY(panel->findChildren<tavenor::VideoSurface *>().isEmpty());
}

void TestMediaPlayer::linkInsideTheCourseOpens()
{
    CourseFolder course;
    QVERIFY(QDir(course.path({})).mkdir("video"));
    QVERIFY(course.copyVideo("video/clip.avi"));
    // The link's target is relative, so it is resolved from the link's own folder and stays inside
    // the course, unlike the link out of the course in openFailures.
    QVERIFY(QFile::link("video/clip.avi", course.path("Present.avi")));
    MediaPlayer player;
    player.setFileName("Present.avi");
    QCOMPARE(openError(player), QString());
    QVERIFY(player.hasVideo());
}

void TestMediaPlayer::failedOpenClosesThePreviousDevice()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    std::unique_ptr<QFrame> panel(makePanel());

    MediaPlayer player;
    player.setFileName("Present.avi");
    player.setDisplay(panel.get());
    QCOMPARE(openError(player), QString());
    QVERIFY(player.isOpen());

    QVERIFY(QFile::remove(course.path("Present.avi")));
    // The old device is closed even though the new open fails; the player does not fall back to
    // it.
    QCOMPARE(openError(player), QString("The file Present.avi cannot be found"));
    QVERIFY(!player.isOpen());
    QVERIFY(!player.surface());
}

void TestMediaPlayer::ejectNeedsAnOpenDevice()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    MediaPlayer player;
    player.setFileName("Present.avi");

    QString message;
    try {
        // With nothing open this must throw; on an open device that cannot eject, the call further
        // down is silent.
        player.eject();
    } catch (const Error &e) {
        message = e.message();
    }
    QCOMPARE(message, QString("No MCI device open"));

    QCOMPARE(openError(player), QString());
    player.eject(); // a video file cannot be ejected: nothing happens
    QVERIFY(player.isOpen());
}

void TestMediaPlayer::displayControlMayDieFirst()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    auto *panel = makePanel();
    panel->show();

    MediaPlayer player;
    player.setFileName("Present.avi");
    player.setDisplay(panel);
    QCOMPARE(openError(player), QString());
    player.play();
    // The macro evaluates this repeatedly, so the null check on surface() comes first. Waiting for
    // an image makes sure that frames are flowing when the panel goes.
    QTRY_VERIFY_WITH_TIMEOUT(player.surface()
                                 && !player.surface()->currentImage().isNull(),
                             10000);

    delete panel;
    // Deleting the panel deletes its child, the surface. Both pointers must read as null
    // afterwards, or the player would go on using freed memory.
    QVERIFY(!player.display());
    QVERIFY(!player.surface());
    QTest::qWait(300); // frames keep coming; nothing may reach the dead widget
    QVERIFY(player.isOpen());
    player.close();
}

void TestMediaPlayer::playerMayDieWhilePlaying()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    std::unique_ptr<QFrame> panel(makePanel());
    panel->show();

    auto player = std::make_unique<MediaPlayer>();
    player->setFileName("Present.avi");
    player->setDisplay(panel.get());
    QCOMPARE(openError(*player), QString());
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(panel->grab().toImage()) >= 64, 10000);

    player.reset();
    // The destructor has to take the surface off a panel that lives on.
    QVERIFY(panel->findChildren<tavenor::VideoSurface *>().isEmpty());
    // Gives frames still queued a chance to arrive, so a late one would crash or redraw here and
    // not unnoticed after the test.
    QTest::qWait(200);
    QVERIFY(colourCount(panel->grab().toImage()) < 8);
}

QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
