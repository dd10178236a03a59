// Properties, presets and input handling of the gradient button.
#include "errorreport.h"
#include "error.h"
#include "gradbtn.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <functional>

using namespace tavenor;
using Check = std::function<void(TGradBtn &)>;
// Lets a std::function travel through the test table, which stores its cells by meta-type. The
// macro must stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Check)

namespace {

// A window holding a line edit (which has the focus) and the button, with
// every event of the button written to a log together with the state that
// the handler saw.
struct Fixture {
    // The window must stay the first member: members are initialised in the order of declaration,
    // and the two children take its address as their parent. As their parent it also deletes them,
    // so the raw pointers need no cleanup.
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    TGradBtn *btn = new TGradBtn(&window);
    QStringList log;

    // The handlers capture this, so a fixture has to stay where it was built. The edit gets the
    // focus only after the window is active, because hasFocus() is false in an inactive window.
    Fixture()
    {
        window.resize(300, 100);
        edit->setGeometry(0, 0, 100, 20);
        btn->move(100, 40);
        // Reads the button at the moment of the call, so a log line shows what the handler saw.
        // The colour is padded to six hex digits: navy gives "up=1 begin=800000".
        auto state = [this] {
            return QStringLiteral(" up=%1 begin=%2").arg(btn->BtnUp()).arg(btn->BeginColor(), 6, 16, QChar(u'0'));
        };
        auto name = [](Qt::MouseButton b) {
            return b == Qt::LeftButton ? QStringLiteral("left")
                   : b == Qt::RightButton ? QStringLiteral("right") : QStringLiteral("middle");
        };
        // The lambdas state and name are locals of this constructor, so the handlers must hold
        // copies of them; captured by reference they would dangle once it returns.
        btn->OnClick = [=, this](TGradBtn *) { log << QStringLiteral("click") + state(); };
        btn->OnMouseDown = [=, this](TGradBtn *, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
            log << QStringLiteral("down ") + name(b) + state();
        };
        btn->OnMouseUp = [=, this](TGradBtn *, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
            log << QStringLiteral("up ") + name(b) + state();
        };
        window.show();
        activate();
        edit->setFocus();
    }
    // QVERIFY leaves a function with a plain return, so this one has to be void. A failure here is
    // recorded, but the caller carries on.
    void activate()
    {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    // In the button's own coordinates. With the button at (100, 40) this is (70, 50) in the
    // window: left of the button, below the edit and still inside the window.
    QPoint outside() const { return QPoint(-30, 10); }
};

// The default begin and end colours as the log prints them, with blue in the first byte and red in
// the last. A line with begin=ffff00 therefore means that the two colours are exchanged at that
// moment.
const QString navy = QStringLiteral("800000");
const QString aqua = QStringLiteral("ffff00");

} // namespace

// Sets the button's properties and sends it mouse and key events, then checks values, repaint
// counts and the order of its handlers. Property tests use a bare button and compare
// repaintRequests() before and after a step. Most input tests build a Fixture and compare its log,
// which shows the state during each event: a press runs its handler before the look and the
// colours change, and a release runs the click and up handlers before they change back. The
// buttons are made anew in each test, but the error sink is global and has to be taken out again
// by the test that sets it.
class TestGradBtnInput : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void setters_data();
    void setters();
    void frameSizeBounds_data();
    void frameSizeBounds();
    void frameSizeBoundOnlyAtAssignment();
    void captionAndFontRepaint();
    void presetsAtRunTime();
    void presetsInDesignMode_data();
    void presetsInDesignMode();
    void clickInside();
    void pressInsideReleaseOutside();
    void doubleClick();
    void otherButtons_data();
    void otherButtons();
    void swapColorsOff();
    void releaseWithoutPress();
    void swapColorsChangedWhileHeld();
    void failingHandlers_data();
    void failingHandlers();
    void popupMenuOnRightRelease();
    void keys_data();
    void keys();
    void mouseLeavesFocusAlone();
    void disabledGetsNoInput();
};

void TestGradBtnInput::defaults()
{
    QWidget parent;
    QFont big = parent.font();
    big.setPointSize(30);
    TGradBtn b(&parent);
    QCOMPARE(b.size(), QSize(75, 25));
    QCOMPARE(b.BtnHiliteClr(), clBtnHighlight);
    QCOMPARE(b.BtnShadowClr(), clBtnShadow);
    QCOMPARE(b.TxtHiliteClr(), TColor(0x80000014));
    QCOMPARE(b.TxtShadowClr(), TColor(0x80000010));
    QCOMPARE(b.BtnFrameSize(), 1);
    QCOMPARE(b.BeginColor(), TColor(0x800000));
    QCOMPARE(b.EndColor(), TColor(0xFFFF00));
    QCOMPARE(b.SwapColors(), true);
    QCOMPARE(b.GradientStyle(), gsVertCenter);
    QCOMPARE(b.TextStyle(), tsRaised);
    QCOMPARE(b.TextShadeType(), stLight);
    QCOMPARE(b.Presets(), TPreset::None);
    QCOMPARE(b.FontColor(), clBlack);
    QVERIFY(b.TabStop());
    QVERIFY(b.BtnUp());
    QVERIFY(!b.designMode());
    // This attribute promises Qt that the widget paints all of its pixels, so Qt does not erase
    // the background first. It goes together with the missing background fill checked next.
    QVERIFY(b.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(!b.autoFillBackground());
    // The button keeps its own font: the parent's later font does not reach it.
    const QFont own = b.font();
    // Qt hands a parent's font down to its children for those attributes a child has not set
    // itself. The comparison after this line fails if the button leaves any attribute open.
    parent.setFont(big);
    QCOMPARE(b.font(), own);
    // Also after a font that names only some attributes.
    QFont arial(QStringLiteral("Arial"));
    arial.setBold(true);
    // This font names a family and a weight but no size. By Qt's usual rule the parent's 40 points
    // and italics would fill the gaps, so the button has to fix all attributes at each assignment.
    b.setFont(arial);
    const int size = b.font().pointSize();
    QFont bigger = big;
    bigger.setPointSize(40);
    bigger.setItalic(true);
    parent.setFont(bigger);
    QCOMPARE(b.font().pointSize(), size);
    QVERIFY(!b.font().italic());
    QCOMPARE(b.font().family(), QStringLiteral("Arial"));
    // The ordinals.
    QCOMPARE(int(gsHorizCenter), 5);
    QCOMPARE(int(tsInset), 2);
    QCOMPARE(int(stHeavy), 1);
    QCOMPARE(int(TPreset::SunRise), 4);
    // Together with the ordinals above this pins how the value is stored: inserting a style in the
    // middle or widening the underlying type fails here.
    QCOMPARE(sizeof(TGradientStyle), size_t(1));
}

// The properties have different types, so the cells hold functions that assign and check instead
// of values. One test body then serves all rows.
void TestGradBtnInput::setters_data()
{
    QTest::addColumn<Check>("assignCurrent");
    QTest::addColumn<Check>("assignNew");
    QTest::addColumn<Check>("verifyNew");
    QTest::addColumn<bool>("repaints");
// The lambdas capture nothing, so value is pasted into their bodies and must make sense there, as
// a constant or a literal does. The macro stops before the last column, which is why a bool
// follows each use.
#define ROW(name, prop, setter, value)                                                             \
    QTest::newRow(name) << Check([](TGradBtn &b) { b.setter(b.prop()); })                         \
                        << Check([](TGradBtn &b) { b.setter(value); })                             \
                        << Check([](TGradBtn &b) { QCOMPARE(b.prop(), value); })
    ROW("BtnHiliteClr", BtnHiliteClr, setBtnHiliteClr, clRed) << true;
    ROW("BtnShadowClr", BtnShadowClr, setBtnShadowClr, clRed) << true;
    ROW("TxtHiliteClr", TxtHiliteClr, setTxtHiliteClr, clRed) << true;
    ROW("TxtShadowClr", TxtShadowClr, setTxtShadowClr, clRed) << true;
    ROW("BeginColor", BeginColor, setBeginColor, clRed) << true;
    ROW("EndColor", EndColor, setEndColor, clRed) << true;
    ROW("GradientStyle", GradientStyle, setGradientStyle, gsElliptic) << true;
    ROW("TextStyle", TextStyle, setTextStyle, tsInset) << true;
    ROW("TextShadeType", TextShadeType, setTextShadeType, stHeavy) << true;
    ROW("FontColor", FontColor, setFontColor, clNavy) << true;
    ROW("Caption", Caption, setCaption, QStringLiteral("Aceptar")) << true;
    // Turning the exchange off changes nothing visible on a button that is not pressed, so this
    // row expects no repaint.
    ROW("SwapColors", SwapColors, setSwapColors, false) << false;
#undef ROW
}

// Three assignments per property: the current value asks for no repaint, a new one for exactly
// one, and the same new one again for none. Comparing for equality also catches a setter that
// repaints twice.
void TestGradBtnInput::setters()
{
    QFETCH(Check, assignCurrent);
    QFETCH(Check, assignNew);
    QFETCH(Check, verifyNew);
    QFETCH(bool, repaints);
    TGradBtn b;
    const int before = b.repaintRequests();
    assignCurrent(b);
    QCOMPARE(b.repaintRequests(), before);
    assignNew(b);
    verifyNew(b);
    QCOMPARE(b.repaintRequests(), before + (repaints ? 1 : 0));
    assignNew(b);
    QCOMPARE(b.repaintRequests(), before + (repaints ? 1 : 0));
}

// The rows agree with an upper bound of half the smaller side, rounded down, less 5. A height of
// 25 gives 12 - 5 = 7, so 7 passes and 8 does not; a width of 20 gives 5; a height of 11 gives 0.
// There is no such bound below, as -3 is taken.
void TestGradBtnInput::frameSizeBounds_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("75x25: 7") << QSize(75, 25) << 7 << true;
    QTest::newRow("75x25: 8") << QSize(75, 25) << 8 << false;
    QTest::newRow("75x25: 0") << QSize(75, 25) << 0 << true;
    QTest::newRow("75x25: -3") << QSize(75, 25) << -3 << true;
    // Here accepted means that the value changes. Assigning the current 1 is within the bound but
    // counts as not accepted, because no repaint may follow.
    QTest::newRow("75x25: current value") << QSize(75, 25) << 1 << false;
    QTest::newRow("width bound 20x100: 5") << QSize(20, 100) << 5 << true;
    QTest::newRow("width bound 20x100: 6") << QSize(20, 100) << 6 << false;
    QTest::newRow("11 high: 2") << QSize(75, 11) << 2 << false;
    QTest::newRow("11 high: 0") << QSize(75, 11) << 0 << true;
    QTest::newRow("12 high: 1 is current") << QSize(75, 12) << 1 << false;
}

void TestGradBtnInput::frameSizeBounds()
{
    QFETCH(QSize, size);
    QFETCH(int, value);
    QFETCH(bool, accepted);
    TGradBtn b;
    b.resize(size);
    // Taken after the resize, so that repaints asked for by the resize are not counted.
    const int before = b.repaintRequests();
    b.setBtnFrameSize(value);
    // A refused value leaves the default 1 in place. It is not cut down to the nearest allowed
    // one: 8 on a 75x25 button gives 1, not 7.
    QCOMPARE(b.BtnFrameSize(), accepted ? value : 1);
    QCOMPARE(b.repaintRequests(), before + (accepted ? 1 : 0));
}

// A 20x20 button would refuse 7 if it were assigned now, but shrinking does not check the stored
// value again. Drawing therefore has to cope with a frame too wide for the button.
void TestGradBtnInput::frameSizeBoundOnlyAtAssignment()
{
    TGradBtn b;
    b.setBtnFrameSize(7);
    b.resize(20, 20);
    QCOMPARE(b.BtnFrameSize(), 7);
    b.renderBuffer(); // rings beyond the middle stay inside the image
    QCOMPARE(b.BufferBitmap().size(), QSize(20, 20));
}

void TestGradBtnInput::captionAndFontRepaint()
{
    TGradBtn b;
    int before = b.repaintRequests();
    QFont f = b.font();
    // Flipping the weight guarantees a font that differs from the current one, whatever the
    // default is.
    f.setBold(!f.bold());
    b.setFont(f);
    // A font change may ask for more than one repaint, so the test wants an increase and no exact
    // count. The caption below must ask for exactly one.
    QVERIFY(b.repaintRequests() > before);
    before = b.repaintRequests();
    b.setFont(f);
    QCOMPARE(b.repaintRequests(), before);
    b.setCaption(QStringLiteral("A&B"));
    QCOMPARE(b.repaintRequests(), before + 1);
    QCOMPARE(b.Caption(), QStringLiteral("A&B"));
}

// Outside design mode the assignment is dropped as a whole. Even Presets() still reads None, so
// the property does not claim a preset whose values were not applied.
void TestGradBtnInput::presetsAtRunTime()
{
    TGradBtn b;
    const int before = b.repaintRequests();
    const QFont font = b.font();
    b.setPresets(TPreset::GoldCoast);
    QCOMPARE(b.Presets(), TPreset::None);
    QCOMPARE(b.BeginColor(), clNavy);
    QCOMPARE(b.GradientStyle(), gsVertCenter);
    QCOMPARE(b.font(), font);
    QCOMPARE(b.repaintRequests(), before);
}

// One preset's expected look. The rows fill it by position, so a field moved here silently shifts
// the values of neighbours with the same type. Plain hex colours have red in the last byte, so
// 0x0000FF is red, while rgbColor takes red first.
struct PresetRow {
    TColor begin, end;
    int size;
    QString name;
    TColor fontColor;
    bool bold;
    TGradientStyle style;
    TShadeType shade;
    TTextStyle text;
    TColor txtHi, txtSh, btnHi, btnSh;
};
// Has to come before the first addColumn or QFETCH with this type, which need the registration.
Q_DECLARE_METATYPE(PresetRow)

void TestGradBtnInput::presetsInDesignMode_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<PresetRow>("row");
    QTest::newRow("GoldCoast") << int(TPreset::GoldCoast)
        << PresetRow{0x00FFFF, 0x008080, 10, "Arial", rgbColor(187, 187, 0), true, gsVertical, stHeavy,
                     tsRaised, rgbColor(255, 255, 191), rgbColor(113, 113, 0), rgbColor(255, 255, 179),
                     rgbColor(97, 97, 97)};
    QTest::newRow("LimeBox") << int(TPreset::LimeBox)
        << PresetRow{0x000000, 0x00FF00, 8, "Courier", 0x008000, false, gsRectangle, stLight, tsRaised,
                     rgbColor(172, 255, 172), rgbColor(0, 64, 0), clBtnHighlight, clBtnShadow};
    QTest::newRow("Aluminum") << int(TPreset::Aluminum)
        << PresetRow{rgbColor(206, 206, 206), rgbColor(95, 95, 95), 10, "Times New Roman", 0x000000, true,
                     gsVertical, stHeavy, tsInset, clBtnHighlight, clBtnShadow, 0xFFFFFF, 0x000000};
    QTest::newRow("SunRise") << int(TPreset::SunRise)
        << PresetRow{0x00FFFF, 0x0000FF, 8, "MS Sans Serif", rgbColor(64, 0, 0), true, gsHorizontal,
                     stHeavy, tsRaised, rgbColor(230, 231, 207), rgbColor(176, 88, 0), clBtnHighlight,
                     clBtnShadow};
    // In design mode None is a preset like the others: it puts back the colours, styles and text
    // settings listed here instead of leaving the button as it is.
    QTest::newRow("None") << int(TPreset::None)
        << PresetRow{0x800000, 0xFFFF00, 8, "MS Sans Serif", 0x000000, false, gsVertCenter, stLight,
                     tsRaised, clBtnHighlight, clBtnShadow, clBtnHighlight, clBtnShadow};
}

void TestGradBtnInput::presetsInDesignMode()
{
    QFETCH(int, preset);
    QFETCH(PresetRow, row);
    TGradBtn b;
    // Without this the setPresets call further down would be ignored, as presetsAtRunTime shows.
    b.setDesignMode(true);
    // Start away from every preset so that each column shows.
    b.setBeginColor(clPurple);
    b.setEndColor(clPurple);
    b.setGradientStyle(gsHorizCenter);
    // The frame size, the colour exchange and the caption get values other than their defaults
    // too, but for the opposite reason: the end of the test checks that they survive.
    b.setBtnFrameSize(3);
    b.setSwapColors(false);
    b.setCaption(QStringLiteral("Aceptar"));
    QFont f = b.font();
    f.setItalic(true);
    f.setFamily(QStringLiteral("DejaVu Sans"));
    b.setFont(f);
    b.setFontColor(clPurple);
    // A new button already has the text highlight that None asks for. Moved away first, it shows
    // whether the preset really sets it.
    if (preset == int(TPreset::None))
        b.setTxtHiliteClr(clPurple);
    const int before = b.repaintRequests();

    b.setPresets(TPreset(preset));
    QCOMPARE(int(b.Presets()), preset);
    // A preset changes many properties but may ask for one repaint. Passing the values one by one
    // through the public setters would ask for one per changed property.
    QCOMPARE(b.repaintRequests(), before + 1);
    QCOMPARE(b.BeginColor(), row.begin);
    QCOMPARE(b.EndColor(), row.end);
    QCOMPARE(b.font().pointSize(), row.size);
    QCOMPARE(b.font().family(), row.name);
    QCOMPARE(b.FontColor(), row.fontColor);
    QCOMPARE(b.font().bold(), row.bold);
    // The presets replace the whole font style, so the italics set above must be gone even though
    // no row mentions them.
    QVERIFY(!b.font().italic());
    QCOMPARE(b.GradientStyle(), row.style);
    QCOMPARE(b.TextShadeType(), row.shade);
    QCOMPARE(b.TextStyle(), row.text);
    QCOMPARE(b.TxtHiliteClr(), row.txtHi);
    QCOMPARE(b.TxtShadowClr(), row.txtSh);
    QCOMPARE(b.BtnHiliteClr(), row.btnHi);
    QCOMPARE(b.BtnShadowClr(), row.btnSh);
    // Left alone by every preset.
    QCOMPARE(b.BtnFrameSize(), 3);
    QCOMPARE(b.SwapColors(), false);
    QCOMPARE(b.Caption(), QStringLiteral("Aceptar"));
    QCOMPARE(b.size(), QSize(75, 25));
}

// The click comes between down and up. The down handler still sees the released button with navy;
// click and up see it pressed, with the colours exchanged. Both are back only after the last
// handler has returned.
void TestGradBtnInput::clickInside()
{
    Fixture fx;
    QTest::mouseClick(fx.btn, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(fx.log, QStringList({"down left up=1 begin=" + navy, "click up=0 begin=" + aqua,
                                  "up left up=0 begin=" + aqua}));
    QVERIFY(fx.btn->BtnUp());
    QCOMPARE(fx.btn->BeginColor(), clNavy);
    QCOMPARE(fx.btn->EndColor(), clAqua);
}

void TestGradBtnInput::pressInsideReleaseOutside()
{
    Fixture fx;
    QTest::mousePress(fx.btn, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(fx.btn->BeginColor(), clAqua);
    QVERIFY(!fx.btn->BtnUp());
    const int before = fx.btn->repaintRequests();
    // The button keeps the mouse: the release outside still reaches it.
    QTest::mouseRelease(fx.btn, Qt::LeftButton, {}, fx.outside());
    QCOMPARE(fx.log, QStringList({"down left up=1 begin=" + navy, "up left up=0 begin=" + aqua}));
    QVERIFY(fx.btn->BtnUp());
    QCOMPARE(fx.btn->BeginColor(), clNavy);
    // The look and the colours both go back at the release, but together they ask for a single
    // repaint.
    QCOMPARE(fx.btn->repaintRequests(), before + 1);
}

// The second cycle presses the button and exchanges the colours like the first but gives no click,
// so the log has five lines instead of six. The event goes to the window, hence the position
// mapped into its coordinates.
void TestGradBtnInput::doubleClick()
{
    Fixture fx;
    // Through the window, so that the platform makes press, release,
    // double-click press, release out of it.
    QTest::mouseDClick(fx.window.windowHandle(), Qt::LeftButton, {}, fx.btn->mapTo(&fx.window, QPoint(10, 10)));
    // One click, from the first cycle; the second press is that of a double click.
    QCOMPARE(fx.log, QStringList({"down left up=1 begin=" + navy, "click up=0 begin=" + aqua,
                                  "up left up=0 begin=" + aqua, "down left up=1 begin=" + navy,
                                  "up left up=0 begin=" + aqua}));
    QVERIFY(fx.btn->BtnUp());
    QCOMPARE(fx.btn->BeginColor(), clNavy);
}

void TestGradBtnInput::otherButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("right") << int(Qt::RightButton) << QStringLiteral("right");
    QTest::newRow("middle") << int(Qt::MiddleButton) << QStringLiteral("middle");
}

// The right and middle buttons give the pressed look and the exchanged colours just as the left
// one does. What they lack is the click, so the log has two lines.
void TestGradBtnInput::otherButtons()
{
    QFETCH(int, button);
    QFETCH(QString, name);
    Fixture fx;
    QTest::mousePress(fx.btn, Qt::MouseButton(button), {}, QPoint(10, 10));
    QVERIFY(!fx.btn->BtnUp());
    QTest::mouseRelease(fx.btn, Qt::MouseButton(button), {}, QPoint(10, 10));
    QCOMPARE(fx.log, QStringList({"down " + name + " up=1 begin=" + navy,
                                  "up " + name + " up=0 begin=" + aqua}));
    QVERIFY(fx.btn->BtnUp());
    QCOMPARE(fx.btn->BeginColor(), clNavy);
}

// The pressed look does not depend on the exchange: up still goes to 0 while begin stays navy
// throughout.
void TestGradBtnInput::swapColorsOff()
{
    Fixture fx;
    fx.btn->setSwapColors(false);
    QTest::mouseClick(fx.btn, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(fx.log, QStringList({"down left up=1 begin=" + navy, "click up=0 begin=" + navy,
                                  "up left up=0 begin=" + navy}));
}

void TestGradBtnInput::releaseWithoutPress()
{
    // A release whose press happened elsewhere leaves the colours alone.
    TGradBtn b;
    int ups = 0;
    b.OnMouseUp = [&](TGradBtn *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++ups; };
    // A QFAIL in a handler returns from the lambda alone, but the failure is recorded and the test
    // still fails.
    b.OnClick = [&](TGradBtn *) { QFAIL("no click without a press"); };
    for (Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
        // The event is built by hand so that no press comes before it. The set of held buttons is
        // empty, as it describes the state after the release.
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), button, Qt::NoButton,
                      Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so the event may live on the
        // stack.
        QApplication::sendEvent(&b, &e);
    }
    QCOMPARE(ups, 2);
    QVERIFY(b.BtnUp());
    // OnMouseUp runs for both releases, but the colours may go back only if a press exchanged
    // them. An exchange made blindly at the first release would leave aqua here during the second.
    QCOMPARE(b.BeginColor(), clNavy);
    QCOMPARE(b.EndColor(), clAqua);
}

// The button must remember what the press did. If the release looked at SwapColors again, the
// first half would end with aqua as the begin colour, and so would the second.
void TestGradBtnInput::swapColorsChangedWhileHeld()
{
    Fixture fx;
    // Exchanged at the press, so exchanged back at the release.
    QTest::mousePress(fx.btn, Qt::LeftButton, {}, QPoint(10, 10));
    fx.btn->setSwapColors(false);
    QTest::mouseRelease(fx.btn, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(fx.btn->BeginColor(), clNavy);
    // Not exchanged at the press, so left alone at the release.
    QTest::mousePress(fx.btn, Qt::LeftButton, {}, QPoint(10, 10), 1000);
    fx.btn->setSwapColors(true);
    QTest::mouseRelease(fx.btn, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(fx.btn->BeginColor(), clNavy);
    QCOMPARE(fx.btn->EndColor(), clAqua);
}

void TestGradBtnInput::failingHandlers_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("events");
    // The press still counts towards a click; only the pressed look is lost.
    QTest::newRow("OnMouseDown") << QStringLiteral("down")
                                 << QStringList{"click up=1 begin=" + navy, "up left up=1 begin=" + navy};
    // The release stops at the failing click handler, so OnMouseUp is not called and its line is
    // missing. The look and the colours still have to be restored.
    QTest::newRow("OnClick") << QStringLiteral("click") << QStringList{"down left up=1 begin=" + navy};
    // The failing handler takes the place of the one that logs, so its own line is missing
    // although it did run.
    QTest::newRow("OnMouseUp") << QStringLiteral("up")
                               << QStringList{"down left up=1 begin=" + navy, "click up=0 begin=" + aqua};
}

void TestGradBtnInput::failingHandlers()
{
    QFETCH(QString, failing);
    QFETCH(QStringList, events);
    Fixture fx;
    QStringList reports;
    // The sink is global and writes to a local list, so it has to be taken out before this
    // function returns, or a later report would write to a dead object.
    ErrorReport::setSink([&](const QString &text) { reports << text; });
    // Qt does not support exceptions that leave an event handler, so the button has to catch this
    // one and pass it to ErrorReport. The text has no full stop here; the report adds it.
    auto fail = [] { throw Error(QStringLiteral("Cannot open file x")); };
    if (failing == QLatin1String("down"))
        fx.btn->OnMouseDown = [&](TGradBtn *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { fail(); };
    else if (failing == QLatin1String("click"))
        fx.btn->OnClick = [&](TGradBtn *) { fail(); };
    else
        fx.btn->OnMouseUp = [&](TGradBtn *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { fail(); };
    QTest::mouseClick(fx.btn, Qt::LeftButton, {}, QPoint(10, 10));
    ErrorReport::setSink({});
    // The report shows the error; the handler ended there, and the button is
    // back in its released look with its colours in place.
    QCOMPARE(reports, QStringList{QStringLiteral("Cannot open file x.")});
    QCOMPARE(fx.log, events);
    QVERIFY(fx.btn->BtnUp());
    QCOMPARE(fx.btn->BeginColor(), clNavy);
    QCOMPARE(fx.btn->EndColor(), clAqua);
}

// The menu belongs to the release, not to the press, and opening it does not replace the button's
// own events: down and up are both logged.
void TestGradBtnInput::popupMenuOnRightRelease()
{
    Fixture fx;
    QMenu menu;
    menu.addAction(QStringLiteral("Uno"));
    fx.btn->setPopupMenu(&menu);
    QTest::mousePress(fx.btn, Qt::RightButton, {}, QPoint(10, 10));
    QVERIFY(!menu.isVisible());
    QTest::mouseRelease(fx.btn, Qt::RightButton, {}, QPoint(10, 10));
    // The menu may open a little later, through the event loop. This macro keeps events running
    // and tries again until a time limit, where a plain QVERIFY would look once.
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(fx.log.size(), 2);
    // An open popup menu takes the mouse input of the application, so it must be closed before the
    // left click is tried.
    menu.close();
    // The left button does not open it.
    QTest::mouseClick(fx.btn, Qt::LeftButton, {}, QPoint(10, 10), 1000);
    QVERIFY(!menu.isVisible());
}

// The character decides, not the key, and it does so after OnKeyPress has had its turn. Enter
// turned into x gives no click, and a letter turned into a carriage return gives one. Space does
// not click, unlike on a standard Qt push button.
void TestGradBtnInput::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("replaceWith"); // what OnKeyPress turns the character into
    QTest::addColumn<int>("clicks");
    QTest::newRow("Enter") << int(Qt::Key_Return) << QString() << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << QString() << 1;
    QTest::newRow("space") << int(Qt::Key_Space) << QString() << 0;
    QTest::newRow("letter") << int(Qt::Key_A) << QString() << 0;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QString() << 0;
    QTest::newRow("Enter replaced") << int(Qt::Key_Return) << QStringLiteral("x") << 0;
    QTest::newRow("letter replaced by Enter") << int(Qt::Key_A) << QStringLiteral("\r") << 1;
}

void TestGradBtnInput::keys()
{
    QFETCH(int, key);
    QFETCH(QString, replaceWith);
    QFETCH(int, clicks);
    Fixture fx;
    QStringList typed;
    // The character comes by reference, so what the handler writes into it is what the button goes
    // on with.
    fx.btn->OnKeyPress = [&](TGradBtn *, QChar &ch) {
        typed << QString(ch);
        if (!replaceWith.isEmpty())
            ch = replaceWith.front();
    };
    fx.btn->setFocus(Qt::TabFocusReason);
    QVERIFY(fx.btn->hasFocus());
    // Read after the focus change, so that a repaint caused by the focus does not count against
    // the key.
    const int before = fx.btn->repaintRequests();
    QTest::keyClick(fx.btn, Qt::Key(key));
    // The first comparison counts clicks made with the button up and the colours in place; the
    // second makes sure nothing else was logged. A click by key thus goes without down, up or the
    // pressed look.
    QCOMPARE(fx.log.count(QStringLiteral("click up=1 begin=") + navy), clicks);
    QCOMPARE(fx.log.size(), clicks);
    // OnKeyPress saw the character before the click decision.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        QCOMPARE(typed, QStringList{QStringLiteral("\r")});
    // The look does not change.
    QCOMPARE(fx.btn->repaintRequests(), before);
}

void TestGradBtnInput::mouseLeavesFocusAlone()
{
    Fixture fx;
    int enters = 0, exits = 0;
    fx.btn->OnEnter = [&](TGradBtn *) { ++enters; };
    fx.btn->OnExit = [&](TGradBtn *) { ++exits; };
    QVERIFY(fx.edit->hasFocus());
    QTest::mouseClick(fx.btn, Qt::LeftButton, {}, QPoint(10, 10));
    // Three lines for down, click and up show that the click really arrived, so the focus checks
    // that follow are not passed by a button that got nothing.
    QCOMPARE(fx.log.size(), 3);
    QVERIFY(fx.edit->hasFocus());
    QVERIFY(!fx.btn->hasFocus());
    QCOMPARE(enters, 0);
    // Tab reaches it, and leaves it again.
    QTest::keyClick(fx.edit, Qt::Key_Tab);
    QVERIFY(fx.btn->hasFocus());
    QCOMPARE(enters, 1);
    // The window has just these two widgets that take the focus, so Tab on the button wraps round
    // to the edit.
    QTest::keyClick(fx.btn, Qt::Key_Tab);
    QVERIFY(fx.edit->hasFocus());
    QCOMPARE(exits, 1);
}

void TestGradBtnInput::disabledGetsNoInput()
{
    Fixture fx;
    fx.btn->setCaption(QStringLiteral("Aceptar"));
    fx.btn->renderBuffer();
    // The copy keeps the pixels of the enabled look apart from the button's buffer, which is drawn
    // again before the comparison.
    const QImage enabledLook = fx.btn->BufferBitmap().copy();
    fx.btn->setFocus(Qt::TabFocusReason);
    // Qt takes the focus from a widget that is disabled. The button had to have it first for the
    // next check to mean something.
    fx.btn->setEnabled(false);
    QVERIFY(!fx.btn->hasFocus());
    QTest::mouseClick(fx.btn, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(fx.btn, Qt::Key_Return);
    QVERIFY(fx.log.isEmpty());
    QVERIFY(fx.btn->BtnUp());
    fx.btn->renderBuffer();
    // The drawing ignores the enabled state: a disabled button with the same caption gives the
    // same pixels, with no greyed look.
    QCOMPARE(fx.btn->BufferBitmap(), enabledLook);
}

// Widgets, focus and menus need a full QApplication, which this macro creates before it runs the
// slots.
QTEST_MAIN(TestGradBtnInput)
#include "tst_gradbtn_input.moc"
