// The tree under real X input (XTest through xdotool) on the real main window:
// which addresses reach the viewer and which entry ends up selected.
#include "coursefixture.h"
#include "errorreport.h"
#include "fonts.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "recordingpageview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace tavenor;

namespace {

// 0 A            chapter
// 1   B          chapter
// 2     C
// 3     D
// 4   E
// 5 F            chapter
// 6   G          chapter
// 7     H        chapter
// 8       I
// 9     J
// 10 K
// 11 .. 15      plain entries, enough to hold a key down on
QList<QByteArray> outline()
{
    QList<QByteArray> lines = {"A", "\tB", "\t\tC", "\t\tD", "\tE", "F", "\tG", "\t\tH", "\t\t\tI", "\t\tJ", "K"};
    for (int i = 11; i < 16; ++i)
        lines.append("E" + QByteArray::number(i));
    return lines;
}

QString page(int i) { return QStringLiteral("file:///doc/p%1.htm").arg(i); }

// Runs xdotool to the end; the events it makes wait in the X queue meanwhile,
// so that what one call sends arrives in one batch.
void xdotool(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

// Counts the key presses a widget gets and keeps the last one's X key code.
class KeyWatcher final : public QObject {
public:
    int presses = 0;
    quint32 scanCode = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            ++presses;
            scanCode = static_cast<QKeyEvent *>(event)->nativeScanCode();
        }
        return false;
    }
};

} // namespace

class TreeInputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CourseFixture> course;
    std::unique_ptr<TForm1> form;
    RecordingPageView *view = nullptr;
    QStringList reports;

    OutlineTreeView *tree() const { return form->TreeView1(); }
    QModelIndex at(int i) const { return form->outline().indexAt(i); }
    bool expanded(int i) const { return tree()->isExpanded(at(i)); }
    int image(int i) const { return form->outline().entry(i).image; }

    // The shown window over a fresh course, loaded by its first activation,
    // the tree holding the focus and entry 0 selected.
    void open(const QList<QByteArray> &lines = outline())
    {
        course = std::make_unique<CourseFixture>();
        course->writeCourse(lines);
        view = new RecordingPageView;
        TForm1Parts parts;
        parts.courseFolder = course->path();
        parts.view = view;
        form = std::make_unique<TForm1>(std::move(parts));
        form->move(100, 100); // fully on the screen
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(form->selectedIndex(), 0);
        QTRY_VERIFY(tree()->hasFocus());
        view->requests.clear();
    }

    // A point of the tree, global: on the entry's text, on its plus/minus box,
    // or below the last row.
    QPoint onEntry(int i) const
    {
        const QRect r = tree()->visualRect(at(i));
        return tree()->viewport()->mapToGlobal(QPoint(r.left() + 30, r.center().y()));
    }
    QPoint onBox(int i) const
    {
        const QRect r = tree()->visualRect(at(i));
        return tree()->viewport()->mapToGlobal(QPoint(r.left() - tree()->indentation() / 2, r.center().y()));
    }
    QPoint belowRows() const
    {
        return tree()->viewport()->mapToGlobal(QPoint(60, tree()->viewport()->height() - 5));
    }

    void click(QPoint p, const QString &button = QStringLiteral("1"), const QStringList &modifiers = {})
    {
        QStringList args{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
        for (const QString &m : modifiers)
            args << QStringLiteral("keydown") << m;
        args << QStringLiteral("click") << button;
        for (const QString &m : modifiers)
            args << QStringLiteral("keyup") << m;
        xdotool(args);
        settle();
    }

    // Lets the events of the last input arrive and run.
    void settle()
    {
        QTest::qWait(300);
    }

private slots:
    void initTestCase()
    {
        installFontSubstitutes();
        ErrorReport::setSink([this](const QString &text) { reports.append(text); });
    }
    void init() { reports.clear(); }
    void cleanup()
    {
        form.reset();
        course.reset();
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'|')));
    }

    // The pages about to be asked for are made ready, and only those: the
    // entry under a pointer that rests on the tree, the one Forward or Back
    // leads to while the pointer is on it, the one an arrow key moved to
    // before its release. A page shown makes nothing else load.
    void pagesAboutToBeAskedForArePrepared()
    {
        open();
        const QPoint f = onEntry(5);
        xdotool({QStringLiteral("mousemove"), QString::number(f.x()), QString::number(f.y())});
        QTRY_VERIFY(!view->prepared.isEmpty());
        QCOMPARE(view->prepared.last(), QStringList{page(5)});
        QVERIFY(view->requests.isEmpty()); // resting asks for nothing

        click(onEntry(10));
        QCOMPARE(view->requests, QStringList{page(10)});
        QCOMPARE(view->prepared.last(), QStringList{page(10)});
        const qsizetype afterClick = view->prepared.size();

        const auto pointAt = [](QWidget *w) {
            const QPoint p = w->mapToGlobal(w->rect().center());
            xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
        };
        pointAt(form->findChild<QWidget *>(QStringLiteral("SpeedButton8")));
        QTRY_COMPARE(view->prepared.last(), QStringList{page(11)}); // Forward
        pointAt(form->findChild<QWidget *>(QStringLiteral("SpeedButton7")));
        QTRY_COMPARE(view->prepared.last(), QStringList{page(9)}); // Back
        QCOMPARE(view->prepared.size(), afterClick + 2);
        QVERIFY(view->requests.size() == 1);

        xdotool({QStringLiteral("keydown"), QStringLiteral("Down")});
        settle();
        QCOMPARE(view->prepared.last(), QStringList{page(11)});
        QCOMPARE(view->requests.size(), 1); // asked for on release
        xdotool({QStringLiteral("keyup"), QStringLiteral("Down")});
        settle();
        QCOMPARE(view->requests.last(), page(11));
    }

    void keypadStarOpensOnlyChapters()
    {
        open();
        click(onEntry(5)); // F
        QCOMPARE(form->selectedIndex(), 5);
        view->requests.clear();
        xdotool({QStringLiteral("key"), QStringLiteral("KP_Multiply")});
        settle();
        QVERIFY(expanded(5) && expanded(6) && expanded(7));
        QCOMPARE(image(5), 1);
        QCOMPARE(image(6), 3);
        QCOMPARE(image(7), 5);
        for (int leaf : {8, 9})
            QCOMPARE(image(leaf), 8);
        // The last chapter opened is shown and selected, once (opening thousands must not ask
        // for thousands of pages); no leaf's page.
        QCOMPARE(view->requests, (QStringList{page(7)}));
        QCOMPARE(form->selectedIndex(), 7);

        // On a leaf, neither '*' nor '+' opens anything.
        click(onEntry(8)); // I
        view->requests.clear();
        xdotool({QStringLiteral("key"), QStringLiteral("KP_Multiply"), QStringLiteral("KP_Add")});
        settle();
        QCOMPARE(image(8), 8);
        QVERIFY(!expanded(8));
        QVERIFY(view->requests.isEmpty());
        QCOMPARE(form->selectedIndex(), 8);
    }

    // Keypad '*' on an outline 5,000 chapters deep opens them all in slices between events:
    // the window answers meanwhile (a timer set just before runs before the walk ends).
    void keypadStarOnADeepOutline()
    {
        QList<QByteArray> deep;
        for (int d = 0; d < 5000; ++d)
            deep.append(QByteArray(d, '\t') + "C" + QByteArray::number(d));
        open(deep);
        bool answered = false;
        bool walking = false;
        connect(tree(), &QTreeView::expanded, this, [&] {
            disconnect(tree(), &QTreeView::expanded, this, nullptr);
            QTimer::singleShot(0, this, [&] {
                answered = true;
                walking = tree()->isExpandingAll();
            });
        });
        QElapsedTimer clock;
        clock.start();
        xdotool({QStringLiteral("key"), QStringLiteral("KP_Multiply")});
        QTRY_VERIFY_WITH_TIMEOUT(answered && !tree()->isExpandingAll() && expanded(4998), 60000);
        qInfo("opened 4,999 nested chapters in %lld ms", static_cast<long long>(clock.elapsed()));
        QVERIFY2(walking, "the whole walk ran in one go");
        QTRY_COMPARE(form->selectedIndex(), 4998);
        QCOMPARE(image(4998), 2 * 4998 + 1);
        QCOMPARE(view->requests, QStringList{page(4998)});
    }

    // Nothing the reader does clears the selection; Forward then still works.
    void selectionCannotBeCleared_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click below the entries") << "empty";
        QTest::newRow("Ctrl+click on the selected entry") << "ctrl";
    }
    void selectionCannotBeCleared()
    {
        QFETCH(QString, how);
        open();
        click(onEntry(5));
        view->requests.clear();
        if (how == QLatin1String("empty"))
            click(belowRows());
        else
            click(onEntry(5), QStringLiteral("1"), {QStringLiteral("ctrl")});
        QCOMPARE(form->selectedIndex(), 5);
        QCOMPARE(view->requests, QStringList{page(5)}); // shown again
        view->requests.clear();
        form->Action1->trigger();
        QCOMPARE(form->selectedIndex(), 6);
        QCOMPARE(view->requests, QStringList{page(6)});
    }

    // Right and middle buttons neither select nor show a page.
    void onlyTheLeftButtonSelects_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("right") << "3";
        QTest::newRow("middle") << "2";
    }
    void onlyTheLeftButtonSelects()
    {
        QFETCH(QString, button);
        open();
        click(onEntry(5), button);
        click(onBox(5), button);
        QCOMPARE(form->selectedIndex(), 0);
        QCOMPARE(tree()->currentIndex(), at(0));
        QVERIFY(!expanded(5));
        QVERIFY(view->requests.isEmpty());
    }

    // The entry's own menu (chapter print, PDF export): a right click opens it
    // at the entry under the pointer, which it does not select; the Menu key
    // and Shift+F10 open it from the keyboard. Escape closes it and the focus
    // stays in the outline.
    void entryMenu_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("right click") << "click";
        QTest::newRow("Menu key") << "Menu";
        QTest::newRow("Shift+F10") << "shift+F10";
    }
    void entryMenu()
    {
        QFETCH(QString, how);
        open();
        if (how == QLatin1String("click")) {
            click(onEntry(5), QStringLiteral("3"));
        } else {
            xdotool({QStringLiteral("key"), how});
            settle();
        }
        QTRY_VERIFY(form->EntryMenu1->isVisible());
        QCOMPARE(form->EntryMenu1->actions().size(), 2);
        if (how == QLatin1String("click"))
            QVERIFY((form->EntryMenu1->geometry().topLeft() - onEntry(5)).manhattanLength() < 60);
        QCOMPARE(form->selectedIndex(), 0);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        settle();
        QVERIFY(!form->EntryMenu1->isVisible());
        QTRY_VERIFY(tree()->hasFocus());
        QVERIFY(view->requests.isEmpty());
    }

    // Closing the chapter that holds the selected entry selects the chapter.
    void closingAChapterSelectsIt()
    {
        open();
        form->ReturnToPage(2); // C, inside A > B
        view->requests.clear();
        click(onBox(0));
        QVERIFY(!expanded(0));
        QCOMPARE(image(0), 0);
        QCOMPARE(form->selectedIndex(), 0);
        QCOMPARE(view->requests, QStringList{page(0)});
    }

    // A held key moves the selection at every repeat of the X server but asks
    // for the page once, on the final release. Whether the server reports the
    // repeats as presses alone (detectable auto-repeat) or as release-press
    // pairs, and whether Qt flags those releases or not, only the release of
    // a key that is up in the server counts.
    void heldArrowShowsOnePage()
    {
        open();
        KeyWatcher watcher;
        tree()->installEventFilter(&watcher);
        QProcess hold;
        hold.start(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("Down"),
                                               QStringLiteral("sleep"), QStringLiteral("1.5"),
                                               QStringLiteral("keyup"), QStringLiteral("Down")});
        QVERIFY(hold.waitForStarted());
        // Once the server repeats, a release that Qt did not flag as a repeat.
        QVERIFY(QTest::qWaitFor([&] { return watcher.presses >= 3; }, 5000));
        QKeyEvent unflagged(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, watcher.scanCode, 0, 0);
        QApplication::sendEvent(tree(), &unflagged);
        QVERIFY(QTest::qWaitFor([&] { return hold.state() == QProcess::NotRunning; }, 10000));
        settle();
        const int reached = form->selectedIndex();
        QVERIFY2(reached > 10, qPrintable(QString::number(reached))); // the server repeated the key
        QCOMPARE(view->requests, QStringList{page(reached)});
    }

    // The press that brings the focus from the viewer into the tree acts on
    // the entry that was under the pointer, although the reload has closed
    // every chapter before the press is handled.
    void pressThatGivesTheTreeTheFocus_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<int>>("open");

        for (bool quick : {false, true}) {
            const char *pace = quick ? "press and release in one batch" : "press, then release";
            // Before the click A and B are open and D's page is on show; the
            // reload keeps D's place, so they are open again when the press
            // acts. A minus box closes its chapter as the reader aimed.
            QTest::addRow("entry F, %s", pace) << "entry F" << quick << 5 << QList<int>{0, 1};
            QTest::addRow("entry K, %s", pace) << "entry K" << quick << 10 << QList<int>{0, 1};
            QTest::addRow("entry C deep inside, %s", pace) << "entry C" << quick << 2 << QList<int>{0, 1};
            QTest::addRow("plus box of F, %s", pace) << "plus F" << quick << 5 << QList<int>{0, 1, 5};
            QTest::addRow("minus box of A, %s", pace) << "minus A" << quick << 0 << QList<int>{1};
            QTest::addRow("below the entries, %s", pace) << "empty" << quick << 3 << QList<int>{0, 1};
            QTest::addRow("an entry gone from the files, %s", pace) << "gone K" << quick << 3 << QList<int>{0, 1};
        }
    }
    void pressThatGivesTheTreeTheFocus()
    {
        QFETCH(QString, target);
        QFETCH(bool, quick);
        QFETCH(int, selected);
        QFETCH(QList<int>, open);

        this->open();
        form->ReturnToPage(3); // D: A and B open
        QVERIFY(expanded(0) && expanded(1));

        QPoint p;
        if (target == QLatin1String("entry F"))
            p = onEntry(5);
        else if (target == QLatin1String("entry K") || target == QLatin1String("gone K"))
            p = onEntry(10);
        else if (target == QLatin1String("entry C"))
            p = onEntry(2);
        else if (target == QLatin1String("plus F"))
            p = onBox(5);
        else if (target == QLatin1String("minus A"))
            p = onBox(0);
        else
            p = belowRows();
        if (target == QLatin1String("gone K"))
            course->writeCourse(outline().mid(0, 8)); // K (10) no longer exists

        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        view->requests.clear();
        const QStringList move{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
        if (quick) {
            xdotool(move + QStringList{QStringLiteral("mousedown"), QStringLiteral("1"),
                                       QStringLiteral("mouseup"), QStringLiteral("1")});
        } else {
            xdotool(move + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")});
            settle();
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        }
        settle();

        QVERIFY(tree()->hasFocus());
        QCOMPARE(form->selectedIndex(), selected);
        QVERIFY(!view->requests.isEmpty());
        QCOMPARE(view->requests.last(), page(selected));
        for (int i = 0; i < form->outline().count(); ++i)
            if (form->outline().hasChildren(at(i)))
                QCOMPARE(expanded(i), open.contains(i));
    }
};

QTEST_MAIN(TreeInputTest)
#include "tree_input_test.moc"
