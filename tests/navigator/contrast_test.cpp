// Under a high-contrast desktop palette, light or dark, the text and glyphs
// the program draws with fixed colours stay readable: measured on the
// screen's pixels, at least 4.5:1 for text and 3:1 for glyphs. Under the
// default palette the fixed colours stay.
#include "contrast.h"
#include "coursefixture.h"
#include "editorwindow.h"
#include "fonts.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "recordingpageview.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace tavenor;

namespace {

// The palette that the readability rows install: white on black when `dark` is set, black on white
// otherwise. setColor without a group sets active, inactive and disabled alike, so a window that
// loses the focus keeps the same colours.
QPalette highContrast(bool dark)
{
    const QColor back = dark ? Qt::black : Qt::white;
    const QColor fore = dark ? Qt::white : Qt::black;
    QPalette p(fore, back); // button text, button
    // These loops have the last word on the roles they name: whatever the constructor derived,
    // Button ends as `back` and ButtonText as `fore`.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
        p.setColor(role, back);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, fore);
    // The menu bar is filled with ToolTipBase, as look_test.cpp measures, so this colour is the
    // background of the menu captions too.
    p.setColor(QPalette::ToolTipBase, dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
    p.setColor(QPalette::ToolTipText, dark ? QColor(255, 255, 0) : QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, dark ? QColor(26, 235, 255) : QColor(55, 0, 110));
    p.setColor(QPalette::HighlightedText, dark ? Qt::black : Qt::white);
    return p;
}

// What the screen shows of a widget's rectangle `part` (widget coordinates).
QImage onScreen(QWidget *w, QRect part = {})
{
    // A null rectangle stands for the whole widget. QTreeView::visualRect() returns one for a
    // hidden entry as well, so ask for entries that are on show.
    if (part.isNull())
        part = w->rect();
    // The pixels come from the screen, not from the widget, so the window has to be shown, painted
    // and uncovered by now.
    const QPoint at = w->mapToGlobal(part.topLeft());
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), part.width(), part.height()).toImage();
}

// The strongest contrast of any pixel against the most common colour (the background).
double strongestContrast(const QImage &image)
{
    // Works in passes: the first counts the pixels of each colour, the next finds the most
    // frequent, the last rates the others against it. This needs a background that covers more
    // pixels than any single shade of the text.
    QHash<QRgb, int> counts;
    // Forcing the alpha byte to opaque makes pixels that differ just in alpha count as one colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // 1.0 is the ratio of a colour to itself, so a patch of one flat colour returns 1.0 and misses
    // both minimums.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= 3) // a few pixels of one colour: a stroke, not a stray blend
            best = std::max(best, contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT

    CourseFixture course;
    // Taken while the test object is built, after QTEST_MAIN has made the application and before a
    // test changes the palette.
    const QPalette desktop = QApplication::palette();

    // Returns null when the window does not become active or the outline does not select its first
    // entry in time. QVERIFY cannot report that here, as its bare return does not fit a function
    // with a result, so callers check the pointer.
    std::unique_ptr<TForm1> mainWindow()
    {
        TForm1Parts parts;
        parts.courseFolder = course.path();
        parts.view = new RecordingPageView;
        auto form = std::make_unique<TForm1>(std::move(parts));
        form->move(20, 20);
        form->show();
        form->activateWindow(); // the outline loads when it takes the focus
        if (!QTest::qWaitForWindowActive(form.get()) || !QTest::qWaitFor([&] { return form->selectedIndex() == 0; }))
            return nullptr;
        // Leaves time for the painting to reach the screen, which is where the colours are
        // measured.
        QTest::qWait(200);
        return form;
    }

private slots:
    void initTestCase()
    {
        installFontSubstitutes();
        // Has to come before QSettings is used, so that the width removed next is the test's and
        // not the user's.
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("tavenor"), QStringLiteral("tavenor")).remove(QStringLiteral("outline/width"));
        course.writeCourse({"Uno", "\tDos", "Tres"});
    }

    // Runs after each data row, also a failed one, so no test inherits a high-contrast palette
    // from the one before.
    void cleanup() { QApplication::setPalette(desktop); }

    void readableUnderHighContrast_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("minimum");
        for (bool dark : {true, false}) {
            const char *tone = dark ? "dark" : "light";
            QTest::addRow("menu captions, %s", tone) << dark << QStringLiteral("menu") << 4.5;
            QTest::addRow("outline entries, %s", tone) << dark << QStringLiteral("tree") << 4.5;
            QTest::addRow("editor menu captions, %s", tone) << dark << QStringLiteral("editor menu") << 4.5;
            QTest::addRow("editor format glyphs, %s", tone) << dark << QStringLiteral("editor glyph") << 3.0;
        }
    }

    void readableUnderHighContrast()
    {
        QFETCH(bool, dark);
        QFETCH(QString, what);
        QFETCH(double, minimum);
        // Set before the window is built, so its constructor already meets the high-contrast
        // colours.
        QApplication::setPalette(highContrast(dark));
        QImage seen;
        if (what.startsWith(QLatin1String("editor"))) {
            auto editor = std::make_unique<TForm3>(course.path());
            editor->move(20, 20);
            editor->show();
            QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
            QTest::qWait(200);
            QToolButton *button = what == QLatin1String("editor glyph")
                                      ? editor->findChild<QToolButton *>(QStringLiteral("ToolButton27"))
                                      : editor->findChild<QToolButton *>(QStringLiteral("ToolButton1"));
            // Grabbed inside the block because the editor is destroyed at its end; the image
            // outlives it.
            seen = onScreen(button);
        } else {
            auto form = mainWindow();
            QVERIFY(form);
            if (what == QLatin1String("menu")) {
                seen = onScreen(form->ToolButton6);
            } else {
                OutlineTreeView *tree = form->TreeView1();
                // Entry 2 is "Tres", a top-level line, so it is on show while "Uno" is closed. The
                // selection is on entry 0, so this measures unselected text.
                seen = onScreen(tree->viewport(), tree->visualRect(form->outline().indexAt(2)));
            }
        }
        QVERIFY(!seen.isNull());
        const double measured = strongestContrast(seen);
        // Saved before the check, which leaves the function on failure. The row "menu captions,
        // dark" gives contrast-menu-captions,-dark.png.
        if (measured < minimum)
            seen.save(QDir::temp().filePath(QStringLiteral("contrast-%1.png").arg(QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')))));
        QVERIFY2(measured >= minimum, qPrintable(QStringLiteral("%1:1").arg(measured, 0, 'f', 2)));
    }

    // The default palette keeps the fixed colours: the menu captions in the
    // button text colour, the editor's glyphs as drawn.
    void defaultPaletteKeepsFixedColours()
    {
        auto form = mainWindow();
        QVERIFY(form);
        QCOMPARE(form->ToolButton1->palette().color(QPalette::ButtonText), desktop.color(QPalette::ButtonText));
        TForm3 editor(course.path());
        // Both icons are rendered at 16 by 16, so the comparison comes down to their pixels. The
        // editor need not be shown for that.
        const QImage drawn = editor.findChild<QToolButton *>(QStringLiteral("ToolButton27"))->icon().pixmap(16, 16).toImage();
        const QImage original = editor.images().value(18).pixmap(16, 16).toImage();
        QCOMPARE(drawn, original);
    }
};

QTEST_MAIN(ContrastTest)
#include "contrast_test.moc"
