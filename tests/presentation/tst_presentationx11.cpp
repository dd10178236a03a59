// The presentation window under a real window manager (openbox on Xvfb): the
// decorations it asks for and what openbox allows it, read back from the
// window's properties, its keyboard input, and where the window stands.
#include "fixture.h"
#include "presentationwindow.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace tavenor;

namespace {

QString xprop(WId window, const QString &property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), property});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestPresentationX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void decorationsAndPlace();

private:
    QProcess m_wm;
};

void TestPresentationX11::initTestCase()
{
    m_wm.start(QStringLiteral("openbox"), {});
    QVERIFY(m_wm.waitForStarted());
    QTest::qWait(500);
    TForm4::setMessageHook([](const QString &text) { qWarning("%s", qPrintable(text)); });
}

void TestPresentationX11::cleanupTestCase()
{
    TForm4::setMessageHook({});
    m_wm.terminate();
    m_wm.waitForFinished(5000);
}

void TestPresentationX11::decorationsAndPlace()
{
    CourseFolder course;
    QVERIFY(course.copyVideo(QStringLiteral("Present.avi")));
    int showPresentation = 1;
    TForm4 form(showPresentation);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Openbox frames the window: wait until Qt knows the frame.
    QTRY_VERIFY(!form.windowHandle()->frameMargins().isNull());
    QTest::qWait(300); // and has moved it
    if (qEnvironmentVariableIsSet("TAVENOR_SHOT"))
        form.screen()->grabWindow(0).save(QString::fromLocal8Bit(qgetenv("TAVENOR_SHOT")));

    // Motif hints, for the window managers that follow them: flags 3
    // (functions and decorations given); functions resize and move only
    // (2 | 4); decorations border, resize handle and title (2 | 4 | 8): no
    // system menu, minimise, maximise or close.
    const QString motif = xprop(form.winId(), QStringLiteral("_MOTIF_WM_HINTS"));
    QVERIFY2(motif.contains(QLatin1String("= 0x3, 0x6, 0xe")), qPrintable(motif));
    // What openbox made of it: a title bar and a frame that can be moved
    // and resized, but no minimising, maximising or full screen (and so no
    // buttons for them). Its close button stays whatever the window asks.
    const QString allowed = xprop(form.winId(), QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
    for (const char *action : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE"})
        QVERIFY2(allowed.contains(QLatin1String(action)), qPrintable(allowed));
    for (const char *action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                               "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN"})
        QVERIFY2(!allowed.contains(QLatin1String(action)), qPrintable(allowed));
    const QMargins frameMargins = form.windowHandle()->frameMargins();
    QVERIFY2(frameMargins.top() > 2 * frameMargins.bottom(), "no title bar");

    // The window still takes the keyboard: Enter, typed for real, ends the
    // presentation at the next tick.
    QTRY_VERIFY(form.isActiveWindow());
    QProcess key;
    key.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(key.waitForFinished(10000));
    QTRY_COMPARE(form.PresentationTicks(), 2);

    // Centred with its outer frame: (screen - window) / 2 on each axis.
    const QRect screen = form.screen()->geometry();
    const QRect frame(form.windowHandle()->framePosition(),
                      form.size().grownBy(form.windowHandle()->frameMargins()));
    QCOMPARE(frame.left(), (screen.width() - frame.width()) / 2);
    QCOMPARE(frame.top(), (screen.height() - frame.height()) / 2);

}

QTEST_MAIN(TestPresentationX11)
#include "tst_presentationx11.moc"
