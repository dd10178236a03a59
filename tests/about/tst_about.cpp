// The About window: its controls and the ways it closes.
#include "aboutwindow.h"
#include "gradbtn.h"

#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace tavenor;
using Action = std::function<void(TForm2 &)>;
// Checks the About dialog through its public widgets, with a new TForm2 for each test function and
// each data row, so no window state carries over. Fixed properties are read before the window is
// shown, while painting, focus and closing are tested on a window that is on screen. The closing
// table stores its actions as std::function values, which Qt Test can hold in a column only once
// the type is registered as a metatype.
Q_DECLARE_METATYPE(Action)

namespace {

// Focus checks need an active window, so this waits for activation. A QVERIFY that fails here
// returns from this helper only, not from the calling test.
void showActive(TForm2 &form)
{
    // open() returns at once, unlike exec(), so the test can go on to send input.
    form.open();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void controls();
    void focusOnTheButton();
    void waysToClose_data();
    void waysToClose();
    void execEndsOnButtonAfterEscape();
};

void TestAbout::controls()
{
    TForm2 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Acerca de .."));
    QCOMPARE(form.Label1->text(), QStringLiteral("Tavenor"));
    QCOMPARE(form.Label1->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(form.Label1->font().pointSize(), 28);
    QVERIFY(form.Label1->font().bold());
    QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QCOMPARE(form.Label1->pos(), QPoint(32, 24));
    QCOMPARE(form.Label1->parentWidget(), form.Panel1);

    TGradBtn *b = form.GradBtn1;
    QCOMPARE(b->parentWidget(), form.Panel1);
    QCOMPARE(b->geometry(), QRect(56, 120, 75, 25));
    QCOMPARE(b->Caption(), QStringLiteral("Aceptar"));
    QCOMPARE(b->GradientStyle(), gsElliptic);
    QCOMPARE(b->TextStyle(), tsRaised);
    QCOMPARE(b->font().family(), QStringLiteral("Arial"));
    QCOMPARE(b->font().pointSize(), 8);
    QVERIFY(b->font().bold());
    QCOMPARE(b->FontColor(), clNavy);
    // Everything else keeps the button's defaults.
    QCOMPARE(b->BeginColor(), clNavy);
    QCOMPARE(b->EndColor(), clAqua);
    QCOMPARE(b->BtnFrameSize(), 1);
    QVERIFY(b->SwapColors());
    QCOMPARE(b->TextShadeType(), stLight);
    QCOMPARE(b->Presets(), TPreset::None);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Panel1->geometry(), form.rect());
    // The button paints its elliptic gradient with the caption on it.
    const QImage shot = form.grab().toImage();
    // The grabbed image uses the form's coordinates, so the button's point is mapped up through
    // Panel1; (1, 1) lies just inside the 1-pixel frame.
    const QPoint corner = b->mapTo(&form, QPoint(1, 1));
    // Navy has no green and aqua has full green, so a value under 64 puts this corner near the
    // navy end of the gradient.
    QVERIFY(qGreen(shot.pixel(corner)) < 64);
    form.close();
}

void TestAbout::focusOnTheButton()
{
    TForm2 form;
    showActive(form);
    QVERIFY(form.GradBtn1->hasFocus());
    // Tab finds no other control to go to.
    QTest::keyClick(&form, Qt::Key_Tab);
    QVERIFY(form.GradBtn1->hasFocus());
}

void TestAbout::waysToClose_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("closes");
    // The lambda is wrapped in Action because the streamed type must match the column's type
    // exactly.
    QTest::newRow("click on Aceptar") << Action([](TForm2 &f) {
        QTest::mouseClick(f.GradBtn1, Qt::LeftButton, {}, QPoint(30, 12));
    }) << true;
    QTest::newRow("Enter on the button") << Action([](TForm2 &f) {
        QTest::keyClick(f.GradBtn1, Qt::Key_Return);
    }) << true;
    QTest::newRow("Escape") << Action([](TForm2 &f) {
        QTest::keyClick(f.GradBtn1, Qt::Key_Escape);
    }) << false;
    QTest::newRow("Escape on the window") << Action([](TForm2 &f) {
        QTest::keyClick(&f, Qt::Key_Escape);
    }) << false;
    QTest::newRow("space") << Action([](TForm2 &f) {
        QTest::keyClick(f.GradBtn1, Qt::Key_Space);
    }) << false;
    QTest::newRow("right click") << Action([](TForm2 &f) {
        QTest::mouseClick(f.GradBtn1, Qt::RightButton, {}, QPoint(30, 12));
    }) << false;
    // Closes through the native window handle, which exists only because the form has been shown
    // by then.
    QTest::newRow("close box") << Action([](TForm2 &f) { f.windowHandle()->close(); }) << true;
    QTest::newRow("close()") << Action([](TForm2 &f) { f.close(); }) << true;
}

void TestAbout::waysToClose()
{
    QFETCH(Action, action);
    QFETCH(bool, closes);
    TForm2 form;
    showActive(form);
    action(form);
    QCOMPARE(form.isVisible(), !closes);
    // Even Aceptar ends with Rejected, so result() does not tell the ways of closing apart.
    if (closes)
        QCOMPARE(form.result(), int(QDialog::Rejected));
    // Closing hides the window; it still exists and can be shown again.
    form.close();
    QVERIFY(form.isHidden());
}

void TestAbout::execEndsOnButtonAfterEscape()
{
    TForm2 form;
    bool visibleAfterEscape = false;
    // Queued before exec(), which blocks; it fires once the dialog's own event loop runs.
    QTimer::singleShot(0, &form, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(form.GradBtn1, Qt::Key_Escape);
        // Stored for checking after exec(), since a QVERIFY failing inside the lambda would leave
        // only the lambda.
        visibleAfterEscape = form.isVisible();
        QTest::keyClick(form.GradBtn1, Qt::Key_Return);
    });
    // 42 differs from Rejected, so a run ended by this timer fails the result comparison.
    QTimer::singleShot(5000, &form, [&] { form.done(42); }); // a stuck run ends the test
    const int result = form.exec();
    QVERIFY(visibleAfterEscape);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(form.isHidden());
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
