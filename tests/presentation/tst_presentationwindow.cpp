// The presentation window: its layout, the video in Panel2, the timer rules
// and the failure path.
#include "errorreport.h"
#include "fixture.h"
#include "mediaplayer.h"
#include "presentationwindow.h"
#include "videosurface.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QTimer>
#include <memory>

using tavenor::ErrorReport;
using tavenor::MediaPlayer;
using tavenor::TForm4;

// Drives a live TForm4 through creation, showing, ticking and closing, and checks what can be seen
// from outside. The form opens its video while it is constructed and again when it is shown, so
// the tests prepare the CourseFolder before building the form and treat the two opens as separate
// failure cases. Failure messages and error reports are caught in two lists, which lets a test
// also assert that nothing was said. Closing is tested by calling Timer1Timer() directly instead
// of waiting for Timer1, and playback by comparing grabbed images of Panel2.
class TestPresentationWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutAndStartState();
    void showsTheVideoInPanel2();
    void timerRules_data();
    void timerRules();
    void modalRunEndsOnTheFinishingTick();
    void extensionInCapitalsIsAttached_data();
    void extensionInCapitalsIsAttached();
    void failedOpenAtCreation_data();
    void failedOpenAtCreation();
    void failureMessageBox();
    void failedOpenAtShowIsReported();
    void windowMayDieWhilePlaying();

private:
    QStringList m_messages; // the failure messages the window showed
    QStringList m_reports;  // standard error reports
};

void TestPresentationWindow::init()
{
    // QTest calls init() before each test function and again for each data row, so a check such as
    // m_messages.size() == 1 counts one row only.
    m_messages.clear();
    m_reports.clear();
    TForm4::setMessageHook([this](const QString &text) { m_messages << text; });
    ErrorReport::setSink([this](const QString &text) { m_reports << text; });
}

void TestPresentationWindow::cleanup()
{
    // Both callbacks capture this, so they are taken out again after each test. An empty message
    // hook brings back the real message box, which failureMessageBox() depends on.
    TForm4::setMessageHook({});
    ErrorReport::setSink({});
}

void TestPresentationWindow::layoutAndStartState()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    // The form changes this variable through a reference: a failed open at creation sets it to 0,
    // so finding 1 later means that the first open worked.
    int showPresentation = 1;
    TForm4 form(showPresentation);

    QCOMPARE(form.windowTitle(), QString("ORVANEL"));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    // CustomizeWindowHint turns off Qt's default title bar controls, so each one appears only if
    // its own hint is set. None of these may be.
    for (Qt::WindowType none : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                Qt::WindowContextHelpButtonHint})
        QVERIFY(!(flags & none));
    QCOMPARE(form.size(), QSize(317, 220));
    QCOMPARE(form.Panel1->parentWidget(), &form);
    QCOMPARE(form.Panel2->parentWidget(), form.Panel1);
    QCOMPARE(form.Panel2->geometry(), QRect(8, 8, 297, 201));
    for (QFrame *panel : {form.Panel1, form.Panel2}) {
        QCOMPARE(panel->frameShape(), QFrame::Box);
        QCOMPARE(panel->frameShadow(), QFrame::Plain);
        QCOMPARE(panel->lineWidth(), 1);
    }
    // The timer already runs while the window is still hidden, and it must repeat because an
    // untouched presentation needs three ticks: 3 x 8000 ms is 24 seconds.
    QCOMPARE(form.Timer1->interval(), 8000);
    QVERIFY(form.Timer1->isActive());
    QVERIFY(!form.Timer1->isSingleShot());

    QCOMPARE(form.MediaPlayer1->fileName(), QString("Present.avi"));
    QCOMPARE(form.MediaPlayer1->deviceType(), MediaPlayer::dtAutoSelect);
    QVERIFY(form.MediaPlayer1->isOpen());
    QCOMPARE(form.MediaPlayer1->display(), form.Panel2);
    // The rectangle starts at 0, 0 and not at Panel2's own offset of 8, 8, and it has the panel's
    // full size, so the picture covers Panel2 completely.
    QCOMPARE(form.MediaPlayer1->displayRect(), QRect(0, 0, 297, 201));
    QCOMPARE(form.PlayerFailed(), 0);
    // The count is 0 after a good open. failedOpenAtCreation() finds it at 2 instead, where the
    // next tick is the finishing one.
    QCOMPARE(form.PresentationTicks(), 0);
    QCOMPARE(showPresentation, 1);
    QVERIFY(!form.isVisible());
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_reports.isEmpty());
}

void TestPresentationWindow::showsTheVideoInPanel2()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    int showPresentation = 1;
    TForm4 form(showPresentation);
    form.show();

    // Showing opens the video again and plays it inside Panel2.
    QVERIFY(form.MediaPlayer1->isOpen());
    QCOMPARE(form.MediaPlayer1->display(), form.Panel2);
    // A plain panel has few colours, so 64 of them mean that a picture has arrived. Frames come
    // through the event loop, which the macro keeps running between its attempts.
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(form.Panel2->grab().toImage()) >= 64, 10000);
    // A frozen first frame would also pass the colour check. Only a later grab that differs from
    // this one shows that the video is moving.
    const QImage shown = form.Panel2->grab().toImage();
    QTRY_VERIFY_WITH_TIMEOUT(form.Panel2->grab().toImage() != shown, 10000);
    QVERIFY(m_reports.isEmpty());

    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window manager's frame counts as part of the window here, so the position and the size
    // both include its margins.
    const QRect frame(form.windowHandle()->framePosition(),
                      form.size().grownBy(form.windowHandle()->frameMargins()));
    // The division drops the half pixel: a frame 317 wide on a screen 800 wide stands at (800 -
    // 317) / 2 = 241. A frame larger than the screen starts at the screen's edge instead of
    // outside it.
    QCOMPARE(frame.left(), screen.left() + qMax(0, (screen.width() - frame.width()) / 2));
    QCOMPARE(frame.top(), screen.top() + qMax(0, (screen.height() - frame.height()) / 2));
}

// A script of what happens before and between ticks: T a tick, E Return,
// K keypad Enter, L/R/M a left/right/middle click on the video, F a left
// click on Panel1's frame, X Escape, C a close request, a the key "a".
// The window then only ticks; `closesAt` is the number of the tick, counted
// over the whole run, that hides it.
void TestPresentationWindow::timerRules_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("closesAt");

    // Left alone, the window closes on its third tick. Return, keypad Enter or a left click on the
    // video moves the count to 2, so the next tick is the last: "TE" closes on tick 2. In "TTE"
    // the count is already 2, so the key gains nothing and tick 3 still closes.
    QTest::newRow("no input") << "" << 3;
    QTest::newRow("Return before the first tick") << "E" << 1;
    QTest::newRow("keypad Enter before the first tick") << "K" << 1;
    QTest::newRow("left click before the first tick") << "L" << 1;
    QTest::newRow("Return after the first tick") << "TE" << 2;
    QTest::newRow("Return after the second tick") << "TTE" << 3;
    // Repeated input sets the count again and does not add to it. The window must also stay open
    // until a tick comes, or the visibility check before the second E would fail.
    QTest::newRow("Return pressed again and again") << "EEE" << 1;
    QTest::newRow("Return twice after the first tick") << "TEE" << 2;
    QTest::newRow("Return and left click") << "EL" << 1;
    QTest::newRow("double left click") << "LL" << 1;
    QTest::newRow("right click") << "R" << 3;
    QTest::newRow("middle click") << "M" << 3;
    QTest::newRow("click on Panel1's frame") << "F" << 3;
    // A plain QDialog would hide on Escape or on close(). This window has to ignore both and still
    // be there for its third tick.
    QTest::newRow("Escape") << "X" << 3;
    QTest::newRow("close request") << "C" << 3;
    QTest::newRow("other key") << "a" << 3;
}

void TestPresentationWindow::timerRules()
{
    QFETCH(QString, script);
    QFETCH(int, closesAt);

    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    int showPresentation = 1;
    TForm4 form(showPresentation);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Input goes to the QWindow and not to a chosen widget, so Qt itself finds the child under the
    // pointer, as with a real click. The points must therefore be in the form's coordinates.
    QWindow *window = form.windowHandle();
    const QPoint video = form.Panel2->mapTo(&form, form.Panel2->rect().center());
    const QPoint frame = form.Panel1->mapTo(&form, QPoint(0, 100));
    // Makes sure that the F row really clicks Panel1: the point lies on the left edge, outside
    // Panel2, which begins 8 pixels further in.
    QCOMPARE(form.childAt(frame), form.Panel1);

    int ticks = 0;
    // Ticks from the script and from the closing loop share this counter, because closesAt counts
    // over the whole run.
    auto tick = [&] {
        ++ticks;
        form.Timer1Timer();
    };
    for (QChar step : script) {
        QVERIFY2(form.isVisible(), "closed before the script ended");
        switch (step.unicode()) {
        case 'T': tick(); break;
        case 'E': QTest::keyClick(window, Qt::Key_Return); break;
        case 'K': QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier); break;
        case 'L': QTest::mouseClick(window, Qt::LeftButton, {}, video); break;
        case 'R': QTest::mouseClick(window, Qt::RightButton, {}, video); break;
        case 'M': QTest::mouseClick(window, Qt::MiddleButton, {}, video); break;
        case 'F': QTest::mouseClick(window, Qt::LeftButton, {}, frame); break;
        case 'X': QTest::keyClick(window, Qt::Key_Escape); break;
        case 'C': form.close(); break;
        case 'a': QTest::keyClick(window, Qt::Key_A); break;
        }
    }
    // No row expects more than 3 ticks, so the bound of 6 lets a window that never hides fail the
    // comparison below instead of looping forever.
    while (form.isVisible() && ticks < 6)
        tick();

    QCOMPARE(ticks, closesAt);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The form object outlives its hiding, so the timer and the player have to be stopped
    // explicitly; otherwise they would go on working for a hidden window.
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(!form.MediaPlayer1->isOpen());
    QCOMPARE(showPresentation, 1);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_reports.isEmpty());
}

void TestPresentationWindow::modalRunEndsOnTheFinishingTick()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    int showPresentation = 1;
    TForm4 form(showPresentation);

    // The modal loop runs on; a poll (which may also fire inside the wait of
    // the player's open) waits for the picture, then ends the presentation.
    bool sawVideo = false;
    QTimer poll;
    poll.setInterval(50);
    // Passing the form as context ties the connection to its lifetime, and the locals captured by
    // reference stay alive until exec() has returned.
    connect(&poll, &QTimer::timeout, &form, [&] {
        if (!form.isVisible() || colourCount(form.Panel2->grab().toImage()) < 64)
            return;
        poll.stop();
        sawVideo = true;
        // Return brings the count to 2, so the tick right after it is the finishing one and must
        // make exec() return Accepted.
        QTest::keyClick(&form, Qt::Key_Return);
        form.Timer1Timer();
    });
    poll.start();
    // The result -1 is neither Accepted nor Rejected, so a presentation that never ends fails the
    // comparison instead of hanging. With the form as context, the call is dropped once the form
    // is gone.
    QTimer::singleShot(20000, &form, [&] { form.done(-1); }); // safety net
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QVERIFY(sawVideo);
    QVERIFY(!form.isVisible());
    QVERIFY(!form.Timer1->isActive());
}

void TestPresentationWindow::extensionInCapitalsIsAttached_data()
{
    QTest::addColumn<QString>("fileName");
    // The file on disk gets exactly the spelling passed to the form, so it is found on a
    // case-sensitive file system too, and only the handling of the extension is on trial.
    QTest::newRow(".AVI") << "Present.AVI";
    QTest::newRow(".Avi") << "present.Avi";
}

void TestPresentationWindow::extensionInCapitalsIsAttached()
{
    QFETCH(QString, fileName);
    CourseFolder course;
    QVERIFY(course.copyVideo(fileName));
    int showPresentation = 1;
    TForm4 form(showPresentation, fileName);

    QCOMPARE(form.PlayerFailed(), 0);
    QCOMPARE(form.MediaPlayer1->display(), form.Panel2);
    QCOMPARE(form.MediaPlayer1->displayRect(), QRect(0, 0, 297, 201));
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(form.Panel2->grab().toImage()) >= 64, 10000);
}

void TestPresentationWindow::failedOpenAtCreation_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");

    // The length 16 is given explicitly because the literal contains zero bytes, where a plain C
    // string would end. The header announces 0x2710 = 10000 bytes, but only 4000 bytes of filler
    // follow it.
    QByteArray corrupt("RIFF\x10\x27\0\0AVI LIST", 16);
    corrupt.append(QByteArray(4000, '\x5a'));
    // Empty content means that no file is written at all, which also keeps the row without a name
    // from trying to write one.
    QTest::newRow("missing") << "Present.avi" << QByteArray();
    QTest::newRow("not a video") << "Present.avi" << QByteArray("hola\n");
    QTest::newRow("corrupt video") << "Present.avi" << corrupt;
    QTest::newRow("no file name") << "" << QByteArray();
}

void TestPresentationWindow::failedOpenAtCreation()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    CourseFolder course;
    if (!content.isEmpty())
        QVERIFY(course.write(fileName, content));

    int showPresentation = 1;
    TForm4 form(showPresentation, fileName);
    QCOMPARE(m_messages, QStringList{"problema con el reproductor de video"});
    QCOMPARE(showPresentation, 0);
    QCOMPARE(form.PlayerFailed(), 1);
    // The count jumps straight to 2, so the first tick already finishes the presentation instead
    // of the third.
    QCOMPARE(form.PresentationTicks(), 2);
    QCOMPARE(form.windowTitle(), QString("ORVANEL"));
    QVERIFY(!form.MediaPlayer1->isOpen());
    QVERIFY(form.Timer1->isActive());

    // The first tick finds no device, stops the timer and leaves the window
    // hidden; nothing more is said.
    form.Timer1Timer();
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(!form.isVisible());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_reports.isEmpty());
    QCOMPARE(showPresentation, 0);
}

void TestPresentationWindow::failureMessageBox()
{
    TForm4::setMessageHook({});
    QGuiApplication::setApplicationDisplayName("Tavenor");
    CourseFolder course;

    QString title, text;
    // Starts with a value other than the expected NoIcon, so the check below cannot pass unless
    // the box was really inspected.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QList<QAbstractButton *> buttons;
    // The form's constructor blocks inside the modal box, so the inspection must be queued
    // beforehand; it runs in the box's own event loop.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons();
        // The box has to be closed on either path, or the constructor would never return. A box
        // without an OK button then fails on the comparisons.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    int showPresentation = 1;
    TForm4 form(showPresentation); // no Present.avi here

    QCOMPARE(title, QString("Tavenor"));
    QCOMPARE(text, QString("problema con el reproductor de video"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    // Only the number of buttons is used here, since the box and its buttons may no longer exist.
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(showPresentation, 0);
}

void TestPresentationWindow::failedOpenAtShowIsReported()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    int showPresentation = 1;
    TForm4 form(showPresentation);
    QCOMPARE(showPresentation, 1);

    // The file goes away between creation and showing.
    QVERIFY(QFile::remove(course.path("Present.avi")));
    form.show();
    // A failure while showing takes the other channel: an error report and no message box.
    // PlayerFailed() stays 0 and the count does not jump to 2, so all three ticks are still
    // needed.
    QCOMPARE(m_reports, QStringList{"The file Present.avi cannot be found."});
    QVERIFY(m_messages.isEmpty());
    QVERIFY(form.isVisible());
    QVERIFY(!form.MediaPlayer1->isOpen());
    QCOMPARE(form.PlayerFailed(), 0);

    // It still closes on its finishing tick, and says nothing more.
    form.Timer1Timer();
    form.Timer1Timer();
    QVERIFY(form.isVisible());
    form.Timer1Timer();
    QVERIFY(!form.isVisible());
    QVERIFY(!form.Timer1->isActive());
    QCOMPARE(m_reports.size(), 1);
}

void TestPresentationWindow::windowMayDieWhilePlaying()
{
    CourseFolder course;
    QVERIFY(course.copyVideo("Present.avi"));
    int showPresentation = 1;
    // Held by pointer so that the test can choose the moment of destruction, in the middle of
    // playback.
    auto form = std::make_unique<TForm4>(showPresentation);
    form->show();
    // Destroying the form before any frame has arrived would only test an idle player.
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(form->Panel2->grab().toImage()) >= 64, 10000);
    // There is no result to compare afterwards; the test passes if the process survives the frames
    // delivered late.
    form.reset();
    QTest::qWait(200); // frames still on their way must find nothing
}

QTEST_MAIN(TestPresentationWindow)
#include "tst_presentationwindow.moc"
