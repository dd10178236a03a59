// The main window's look, measured on the shown window under a real X server:
// geometry, screen pixels (with the pointer moved by XTest) and fonts.
#include "coursefixture.h"
#include "errorreport.h"
#include "fonts.h"
#include "jpegimage.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "recordingpageview.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using namespace tavenor;

namespace {

void xdotool(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

// What the screen shows of a widget.
QImage onScreen(QWidget *w)
{
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

} // namespace

class LookTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    RecordingPageView *view = nullptr;

    QRect inWindow(QWidget *w) const { return QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size()); }

    void open(const QString &folder)
    {
        TForm1Parts parts;
        parts.courseFolder = folder;
        parts.view = view = new RecordingPageView;
        form = std::make_unique<TForm1>(std::move(parts));
        form->move(100, 100);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(form->selectedIndex(), 0);
    }

private slots:
    void initTestCase()
    {
        installFontSubstitutes();
        QStandardPaths::setTestModeEnabled(true); // the outline's width is kept apart from the user's
        QSettings(QStringLiteral("tavenor"), QStringLiteral("tavenor")).remove(QStringLiteral("outline/width"));
    }
    void init() { open(QStringLiteral(TAVENOR_SOURCE_DIR "/course")); }
    void cleanup() { form.reset(); }

    void layout()
    {
        QCOMPARE(inWindow(form->TreeView1()), QRect(0, 34, 193, 380));
        // The page after the 3-pixel handle the reader drags to widen the outline.
        QCOMPARE(inWindow(view), QRect(196, 34, 448, 380));
        QCOMPARE(inWindow(form->statusBar()), QRect(0, 414, 644, 19));
        // Each bar's content after its band's grabber, 2 pixels down.
        QCOMPARE(inWindow(form->ToolButton1).topLeft(), QPoint(11, 2));
        auto *panel = form->findChild<QFrame *>(QStringLiteral("Panel1"));
        QCOMPARE(inWindow(panel), QRect(254, 4, 201, 22)); // Panel1 is 2 pixels down in ToolBar2
        // The menu buttons are whole.
        for (QToolButton *b : {form->ToolButton1, form->ToolButton6, form->ToolButton7, form->ToolButton8}) {
            QCOMPARE(b->height(), 21);
            QVERIFY2(b->parentWidget()->rect().contains(b->geometry()), qPrintable(b->objectName()));
            QCOMPARE(b->visibleRegion().boundingRect(), b->rect());
        }
    }

    // The texture shows across the strip: between and beside the bars, and
    // behind the navigation bar (the menu bar has a colour of its own).
    void bandTexture()
    {
        QFile file(QStringLiteral(":/textures/band.jpg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QImage tile = decodeJpeg(file.readAll());
        QCOMPARE(tile.size(), QSize(42, 36));
        xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        QTest::qWait(200);
        const QImage strip = onScreen(form.get());
        const QPoint points[] = {{1, 1},    {120, 24}, {150, 30}, {200, 1},   {246, 20},
                                 {250, 32}, {300, 30}, {470, 10}, {600, 20}, {643, 33}};
        const QRect menuBar = inWindow(form->ToolBar1);
        int checked = 0;
        for (const QPoint &p : points) {
            if (menuBar.contains(p))
                continue;
            ++checked;
            const QColor seen = strip.pixelColor(p);
            const QColor texture = tile.pixelColor(p.x() % tile.width(), p.y() % tile.height());
            QVERIFY2(seen == texture, qPrintable(QStringLiteral("(%1,%2): %3 instead of %4")
                                                     .arg(p.x()).arg(p.y()).arg(seen.name(), texture.name())));
        }
        QVERIFY(checked >= 5);
    }

    // Speed buttons: no frame until the pointer is over them, raised then, sunken when pressed;
    // the gradient shows through them.
    void speedButtonsAreFlat()
    {
        QToolButton *button = form->SpeedButton11; // the door: on top of its neighbour
        const QRgb light = button->palette().color(QPalette::Light).rgb();
        const QRgb dark = button->palette().color(QPalette::Dark).rgb();
        // Left and right edges above the picture, and a spot inside.
        const QPoint left(0, 2), right(button->width() - 1, 2), inside(4, 2);
        const auto edges = [&] {
            QTest::qWait(200);
            const QImage image = onScreen(button);
            return QList<QRgb>{image.pixel(left), image.pixel(right), image.pixel(inside)};
        };
        const QStringList away{QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")};

        xdotool(away);
        const QList<QRgb> flat = edges();
        for (QRgb c : flat)
            QVERIFY2(c != light && c != dark && c != qRgb(0, 0, 0), qPrintable(QColor(c).name()));

        const QPoint centre = button->mapToGlobal(button->rect().center());
        xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
        QCOMPARE(edges(), (QList<QRgb>{light, dark, flat[2]}));
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QCOMPARE(edges(), (QList<QRgb>{dark, light, flat[2]}));
        xdotool(away); // released away from the button: no click, the window stays
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QCOMPARE(edges(), flat);
        QVERIFY(form->isVisible());
    }

    // Plus/minus boxes, drawn in the entry's own indent cell.
    void plusMinusBoxes()
    {
        OutlineTreeView *tree = form->TreeView1();
        const QModelIndex chapter = form->outline().indexAt(0);
        QVERIFY(form->outline().hasChildren(chapter));
        const auto box = [&] {
            QTest::qWait(100);
            const QImage image = onScreen(tree->viewport());
            const QRect row = tree->visualRect(chapter);
            // The 9-pixel box is centred in the last indent cell left of the entry.
            const QPoint c(row.left() - tree->indentation() + (tree->indentation() - 9) / 2 + 4,
                           row.top() + (row.height() - 9) / 2 + 4);
            return QList<QColor>{image.pixelColor(c), image.pixelColor(c + QPoint(0, -2)),
                                 image.pixelColor(c + QPoint(-4, 0)), image.pixelColor(c + QPoint(-3, -3))};
        };
        const QColor black(Qt::black), white(Qt::white), grey(128, 128, 128);
        QCOMPARE(box(), (QList<QColor>{black, black, grey, white})); // plus
        tree->expand(chapter);
        QCOMPARE(box(), (QList<QColor>{black, white, grey, white})); // minus
    }

    // An entry without a picture keeps an empty slot, and the selected entry's
    // picture is drawn as it is.
    void treeImages()
    {
        course::OutlineModel &model = form->outline();
        model.setImage(1, 10);
        const QIcon blank = model.data(model.indexAt(1), Qt::DecorationRole).value<QIcon>();
        QVERIFY(!blank.isNull());
        QCOMPARE(blank.actualSize(QSize(16, 16)), QSize(16, 16));
        for (int image = 0; image < 10; ++image) {
            model.setImage(1, image);
            const QIcon icon = model.data(model.indexAt(1), Qt::DecorationRole).value<QIcon>();
            QCOMPARE(icon.pixmap(QSize(16, 16), QIcon::Selected).toImage(),
                     icon.pixmap(QSize(16, 16), QIcon::Normal).toImage());
        }
    }

    // The faces the window names resolve to the chosen Liberation faces, and no
    // entry of the demo course is cut short in the 193-pixel tree.
    void fonts()
    {
        for (QWidget *w : std::initializer_list<QWidget *>{form.get(), form->TreeView1(), form->ToolButton1,
                                                           form->ToolButton8, form->statusBar()})
            QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("Liberation Sans"));
        const struct { const char *face, *installed; } faces[] = {
            {"MS Sans Serif", "Liberation Sans"}, {"Arial", "Liberation Sans"},
            {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
        for (const auto &f : faces)
            QCOMPARE(QFontInfo(QFont(QLatin1String(f.face), 12)).family(), QLatin1String(f.installed));

        // Each entry as navigation shows it: its chapters open, the others closed,
        // so no scroll bar takes room. An entry is cut only when even the platform
        // tree's layout (16-pixel picture, 3 pixels before and 2 after the text)
        // could not show it in the tree's client area.
        OutlineTreeView *tree = form->TreeView1();
        const int client = tree->width() - 2 * tree->frameWidth();
        const QFontMetrics metrics(QFont(QStringLiteral("Liberation Sans"), 8));
        QCOMPARE(form->outline().count(), 33);
        QStringList cut;
        int tooWide = 0;
        for (int i = 0; i < form->outline().count(); ++i) {
            tree->collapseAll();
            form->ReturnToPage(i);
            QCOMPARE(tree->viewport()->width(), client);
            const QModelIndex index = form->outline().indexAt(i);
            const QString text = form->outline().entry(i).text;
            const int left = tree->visualRect(index).left();
            if (left + 16 + 3 + metrics.horizontalAdvance(text) + 2 > client) {
                ++tooWide;
                continue;
            }
            QStyleOptionViewItem option;
            option.initFrom(tree->viewport());
            option.widget = tree;
            option.font = tree->font();
            option.decorationSize = tree->iconSize();
            option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
            const int right = left + tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (right > client)
                cut << QStringLiteral("%1 (%2 > %3)").arg(text).arg(right).arg(client);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        QVERIFY(tooWide < 5);
    }

    // Docked in the strip, the menu bar shows the system's tooltip colour
    // (light yellow), not the strip's texture: on screen, most of the bar
    // outside its captions is that colour.
    void menuBarIsTooltipYellow()
    {
        QToolBar *bar = form->ToolBar1;
        QVERIFY(!bar->isFloating());
        const QPoint at = bar->mapToGlobal(QPoint(0, 0));
        QTest::qWait(200);
        const QImage shot = form->screen()->grabWindow(0, at.x(), at.y(), bar->width(), bar->height()).toImage();
        const QColor yellow = QApplication::palette().color(QPalette::ToolTipBase);
        QVERIFY(yellow != QApplication::palette().color(QPalette::Window));
        int same = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                same += shot.pixelColor(x, y) == yellow;
        QVERIFY2(same * 2 > shot.width() * shot.height(),
                 qPrintable(QStringLiteral("%1 of %2 pixels").arg(same).arg(shot.width() * shot.height())));
    }

    // The menu bar dragged out of the strip by its grabber floats in its own
    // colour; dragged back, it docks where it was.
    void menuBarFloatsAndDocks()
    {
        QToolBar *bar = form->ToolBar1;
        const QPoint grabber = bar->mapToGlobal(QPoint(5, bar->height() / 2));
        const auto drag = [&](QPoint from, QPoint to) {
            xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                     QStringLiteral("mousedown"), QStringLiteral("1")});
            QTest::qWait(100);
            for (int step = 1; step <= 10; ++step) {
                const QPoint p = from + (to - from) * step / 10;
                xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
                QTest::qWait(30);
            }
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            QTest::qWait(300);
        };
        drag(grabber, grabber + QPoint(150, 250));
        QVERIFY(bar->isFloating());
        QVERIFY(bar->autoFillBackground());
        QCOMPARE(bar->palette().color(QPalette::Window), QApplication::palette().color(QPalette::ToolTipBase));

        drag(bar->mapToGlobal(QPoint(5, bar->height() / 2)), grabber);
        QVERIFY(!bar->isFloating());
        QCOMPARE(inWindow(form->ToolButton1).topLeft(), QPoint(11, 2));
        QCOMPARE(inWindow(form->TreeView1()), QRect(0, 34, 193, 380));
    }

    // Dragged wider with real pointer events, the outline keeps its width in
    // the next window; the page takes the rest.
    void outlineWidthIsKept()
    {
        auto *splitter = qobject_cast<QSplitter *>(form->centralWidget());
        QVERIFY(splitter);
        const QPoint grip = splitter->handle(1)->mapToGlobal(QPoint(1, 100));
        xdotool({QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()),
                 QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.2"),
                 QStringLiteral("mousemove"), QString::number(grip.x() + 40), QString::number(grip.y()),
                 QStringLiteral("sleep"), QStringLiteral("0.2"),
                 QStringLiteral("mousemove"), QString::number(grip.x() + 80), QString::number(grip.y()),
                 QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"), QStringLiteral("1")});
        QTRY_VERIFY(qAbs(form->TreeView1()->width() - 273) <= 2); // 80 pixels wider
        const int widened = form->TreeView1()->width();
        QCOMPARE(inWindow(view).left(), widened + 3);

        form.reset();
        open(QStringLiteral(TAVENOR_SOURCE_DIR "/course"));
        QTRY_COMPARE(form->TreeView1()->width(), widened);
        QSettings(QStringLiteral("tavenor"), QStringLiteral("tavenor")).remove(QStringLiteral("outline/width"));
    }

    void shortErrorReportIsWide()
    {
        int width = 0;
        QTimer::singleShot(200, [&] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                width = box->width();
                box->close();
            }
        });
        ErrorReport::show(QStringLiteral("Invalid index"));
        QVERIFY(width >= ErrorReport::MinimumWidth);
    }
};

QTEST_MAIN(LookTest)
#include "look_test.moc"
