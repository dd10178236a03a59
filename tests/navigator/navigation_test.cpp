// Navigation through the outline: which addresses reach the viewer and which
// entry ends up selected.
#include "coursefixture.h"
#include "error.h"
#include "handler.h"
#include "errorreport.h"
#include "fonts.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "recordingpageview.h"

#include <QDialog>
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
// 6   G          chapter with sub-chapters
// 7     H        chapter
// 8       I
// 9     J
// 10 K
// 11 L           a chain of chapters down to depth 6
// 12   M1 .. 16 M5 (depth 5) .. 17 M6 (depth 6) .. 18 M7 (depth 7)
const QList<QByteArray> Outline = {
    "A", "\tB", "\t\tC", "\t\tD", "\tE", "F", "\tG", "\t\tH", "\t\t\tI", "\t\tJ", "K", "L",
    "\tM1", "\t\tM2", "\t\t\tM3", "\t\t\t\tM4", "\t\t\t\t\tM5", "\t\t\t\t\t\tM6", "\t\t\t\t\t\t\tM7",
};

QString page(int i) { return QStringLiteral("file:///doc/p%1.htm").arg(i); }

} // namespace

class NavigationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CourseFixture> course;
    std::unique_ptr<TForm1> form;
    RecordingPageView *view = nullptr;
    QStringList reports;

    // A window over the fixture with the course loaded and entry 0 selected.
    void open(const QList<QByteArray> &lines = Outline, int pages = -1)
    {
        course = std::make_unique<CourseFixture>();
        course->writeCourse(lines, pages);
        view = new RecordingPageView;
        TForm1Parts parts;
        parts.courseFolder = course->path();
        parts.view = view;
        form = std::make_unique<TForm1>(std::move(parts));
        view->requests.clear(); // the start page
    }

    void load()
    {
        form->TreeView1Enter();
        view->requests.clear();
    }

    bool expanded(int i) { return form->TreeView1()->isExpanded(form->outline().indexAt(i)); }
    int image(int i) { return form->outline().entry(i).image; }
    void expandByReader(int i) { form->TreeView1()->expand(form->outline().indexAt(i)); }

    // Runs a handler the way a signal does: errors go to the report.
    template <typename F>
    void run(F f) { runHandler(f); }

private slots:
    void initTestCase() { installFontSubstitutes(); } // as the program does
    void init()
    {
        reports.clear();
        ErrorReport::setSink([this](const QString &text) { reports.append(text); });
    }
    void cleanup()
    {
        form.reset();
        course.reset();
        ErrorReport::setSink({});
    }

    void enterLoadsCollapsedAndSelectsFirst()
    {
        open();
        form->TreeView1Enter();
        QCOMPARE(form->outline().count(), Outline.size());
        QCOMPARE(form->PageList.size(), Outline.size());
        QCOMPARE(form->selectedIndex(), 0);
        for (int i : {0, 1, 5, 6, 7, 11})
            QVERIFY2(!expanded(i), qPrintable(QString::number(i)));
        QCOMPARE(image(0), 0);
        QCOMPARE(image(1), 2);
        QCOMPARE(image(2), 8);
        QVERIFY(view->requests.isEmpty()); // the page on show stays
    }

    void forwardFromClosedChapterShowsFirstChild()
    {
        open();
        load();
        form->Action1Execute();
        QCOMPARE(form->selectedIndex(), 1);
        QVERIFY(expanded(0));
        QCOMPARE(image(0), 1);
        QCOMPARE(view->requests, QStringList{page(1)}); // not the chapter's own page
        QVERIFY(!form->Navigating);
    }

    void forwardThroughNestedClosedChapters()
    {
        open();
        load();
        for (int i = 0; i < 4; ++i)
            form->Action1Execute(); // A -> B -> C -> D -> E
        QCOMPARE(form->selectedIndex(), 4);
        QCOMPARE(view->requests, (QStringList{page(1), page(2), page(3), page(4)}));
        QCOMPARE(image(1), 3);
    }

    void backIntoLastEntryOfClosedChapterWithSubChapters()
    {
        open();
        load();
        // Select K (10) directly, F and G stay closed.
        form->ReturnToPage(10);
        view->requests.clear();
        QVERIFY(!expanded(5) && !expanded(6));
        form->Action2Execute();
        QCOMPARE(form->selectedIndex(), 9); // J, last of F's subtree
        QVERIFY(expanded(5) && expanded(6));
        QVERIFY(!expanded(7)); // H is not on the way
        QCOMPARE(image(5), 1);
        QCOMPARE(image(6), 3);
        QCOMPARE(view->requests, QStringList{page(9)});
    }

    void backFromFirstChildShowsChapter()
    {
        open();
        load();
        form->Action1Execute();
        view->requests.clear();
        form->Action2Execute();
        QCOMPARE(form->selectedIndex(), 0);
        QCOMPARE(view->requests, QStringList{page(0)});
    }

    void bothEndsDoNothing()
    {
        open();
        load();
        form->Action2Execute();
        QCOMPARE(form->selectedIndex(), 0);
        form->ReturnToPage(Outline.size() - 1);
        view->requests.clear();
        form->Action1Execute();
        QCOMPARE(form->selectedIndex(), Outline.size() - 1);
        QVERIFY(view->requests.isEmpty());
        QVERIFY(!form->Navigating);
    }

    // The original left Navigating set after a step that opened no chapter,
    // so the reader's next opening showed nothing.
    void navigatingDoesNotLeakPastTheStep()
    {
        open();
        load();
        form->Action1Execute(); // A -> B, opens A
        form->Action1Execute(); // B -> C, opens B
        form->Action1Execute(); // C -> D, opens nothing
        QVERIFY(!form->Navigating);
        view->requests.clear();
        expandByReader(5); // the reader opens F
        QCOMPARE(view->requests, QStringList{page(5)});
        QCOMPARE(form->selectedIndex(), 5);

        // The same at the last entry.
        form->ReturnToPage(Outline.size() - 1);
        form->Action1Execute();
        QVERIFY(!form->Navigating);
        view->requests.clear();
        QVERIFY(!expanded(6));
        expandByReader(6);
        QCOMPARE(view->requests, QStringList{page(6)});
        QCOMPARE(form->selectedIndex(), 6);
    }

    // The original requested every further chapter's page while revealing an
    // entry, and even selected those chapters.
    void revealingByProgramShowsOnlyTheSelectedEntry()
    {
        open();
        load();
        form->ReturnToPage(8); // I, inside F > G > H, all closed
        QCOMPARE(form->selectedIndex(), 8);
        QVERIFY(expanded(5) && expanded(6) && expanded(7));
        QCOMPARE(view->requests, QStringList{page(8)});
        QCOMPARE(image(7), 5);
    }

    void readerOpeningShowsAndSelectsChapter()
    {
        open();
        load();
        expandByReader(5);
        QCOMPARE(image(5), 1);
        QCOMPARE(view->requests, QStringList{page(5)});
        QCOMPARE(form->selectedIndex(), 5);

        view->requests.clear();
        form->TreeView1()->collapse(form->outline().indexAt(5));
        QCOMPARE(image(5), 0);
        QVERIFY(view->requests.isEmpty());
    }

    void plusButtonClick()
    {
        open();
        load();
        OutlineTreeView *tree = form->TreeView1();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        view->requests.clear();
        const QRect row = tree->visualRect(form->outline().indexAt(5));
        // The plus button sits in the indentation left of the entry.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.left() - 10, row.center().y()));
        QVERIFY(expanded(5));
        QCOMPARE(form->selectedIndex(), 5);
        // The opening shows the chapter's page; the click then shows the selected page again.
        QCOMPARE(view->requests, (QStringList{page(5), page(5)}));
    }

    void iconNumbersAtDepthFiveAndSix()
    {
        open();
        load();
        form->ReturnToPage(18); // opens L .. M6
        QCOMPARE(image(16), 10); // depth 5 keeps its number
        QCOMPARE(image(17), 13);
        form->TreeView1()->collapse(form->outline().indexAt(17));
        QCOMPARE(image(17), 12);
        form->TreeView1()->collapse(form->outline().indexAt(16));
        QCOMPARE(image(16), 10);
    }

    void upDownShowPageOnFinalRelease()
    {
        open();
        load();
        OutlineTreeView *tree = form->TreeView1();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        tree->setFocus();
        view->requests.clear();
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(form->selectedIndex(), 5); // next visible entry after closed A
        QCOMPARE(view->requests, QStringList{page(5)});

        // An auto-repeated release shows nothing; Left/Right show nothing.
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(tree, &repeat);
        QTest::keyClick(tree, Qt::Key_Home);
        QCOMPARE(view->requests, QStringList{page(5)});
        QTest::keyClick(tree, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(view->requests.size(), 2);
    }

    // The reload on focus entry keeps the reader's place: the entry of the
    // page on show, revealed without a page request; entry 0 when no entry
    // names that page.
    void reloadWhenFocusComesBackFromViewer_data()
    {
        QTest::addColumn<bool>("pageOfAnEntry");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("page of an entry") << true << 8;
        QTest::newRow("page of no entry") << false << 0;
    }

    void reloadWhenFocusComesBackFromViewer()
    {
        QFETCH(bool, pageOfAnEntry);
        QFETCH(int, selectedAfter);
        open();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(form->selectedIndex(), 0); // first activation loaded the course
        form->ReturnToPage(8);
        QVERIFY(expanded(5));
        if (!pageOfAnEntry)
            emit view->pageReached(QStringLiteral("file:///doc/elsewhere.htm")); // a link left the course's pages
        view->requests.clear();

        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        form->TreeView1()->setFocus();
        QTRY_COMPARE(form->selectedIndex(), selectedAfter);
        QCOMPARE(expanded(5), pageOfAnEntry); // revealed, or closed by the reload
        QVERIFY(view->requests.isEmpty()); // the page on show stays
    }

    // A page no entry names is remembered as such only while the page list
    // stays the same: once the course names it, the reload finds its entry.
    void reloadFindsAPageTheCourseNamesLater()
    {
        open();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(form->selectedIndex(), 0);
        emit view->pageReached(QStringLiteral("file:///doc/elsewhere.htm"));
        for (int round = 0; round < 2; ++round) {
            form->ReturnToPage(8);
            emit view->pageReached(QStringLiteral("file:///doc/elsewhere.htm"));
            form->TreeView1Enter();
            QCOMPARE(form->selectedIndex(), 0);
        }
        QByteArray pageList;
        for (int i = 0; i < Outline.size(); ++i)
            pageList += (i == 3 ? QByteArray("elsewhere.htm") : "p" + QByteArray::number(i) + ".htm") + "\r\n";
        course->write(QStringLiteral("paginas.txt"), pageList);
        form->TreeView1Enter();
        QCOMPARE(form->selectedIndex(), 3);
    }

    void returnToPageAfterReload()
    {
        open();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(form->selectedIndex(), 0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        view->requests.clear();
        form->ReturnToPage(9); // focus goes back to the tree: reload, then reveal J
        QCOMPARE(form->selectedIndex(), 9);
        QCOMPARE(view->requests, QStringList{page(9)});
    }

    void modalWindowOverTheTreeDoesNotReload()
    {
        course = std::make_unique<CourseFixture>();
        course->writeCourse(Outline);
        view = new RecordingPageView;
        TForm1Parts parts;
        parts.courseFolder = course->path();
        parts.view = view;
        parts.about = [](QWidget *parent) -> QWidget * {
            auto *dialog = new QDialog(parent);
            // Closes, and gives the activation back as a window manager would.
            QTimer::singleShot(50, dialog, [dialog, parent] {
                dialog->accept();
                parent->activateWindow();
            });
            return dialog;
        };
        form = std::make_unique<TForm1>(std::move(parts));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(form->selectedIndex(), 0);
        QVERIFY(form->TreeView1()->hasFocus());
        expandByReader(11); // L, away from the entry selected next
        form->ReturnToPage(2);
        view->requests.clear();

        form->Action6->trigger();
        QVERIFY(expanded(11)); // no reload: the reader's open chapters stay
        QCOMPARE(form->selectedIndex(), 2);
        QCOMPARE(view->requests, QStringList{page(2)});
    }

    void errors_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("report");
        QTest::newRow("page list too short") << 5 << 4 << "forward-to-last" << "List index out of bounds (4)";
        QTest::newRow("forward on empty outline") << 0 << 0 << "forward" << "Invalid index.";
        QTest::newRow("back on empty outline") << 0 << 0 << "back" << "Invalid index.";
        QTest::newRow("enter on empty outline") << 0 << 0 << "enter" << "Invalid index.";
        QTest::newRow("return to a vanished entry") << 5 << 8 << "return-7" << "Invalid index.";
    }
    void errors()
    {
        QFETCH(int, lines);
        QFETCH(int, pages);
        QFETCH(QString, action);
        QFETCH(QString, report);
        QList<QByteArray> outline;
        for (int i = 0; i < lines; ++i)
            outline.append("E" + QByteArray::number(i));
        open(outline, pages);
        if (action != QLatin1String("enter"))
            run([&] { form->TreeView1Enter(); });
        view->requests.clear();
        reports.clear();
        if (action == QLatin1String("forward-to-last")) {
            run([&] { form->ReturnToPage(3); });
            run([&] { form->Action1Execute(); });
            QCOMPARE(form->selectedIndex(), 4); // the selection stays
        } else if (action == QLatin1String("forward")) {
            run([&] { form->Action1Execute(); });
        } else if (action == QLatin1String("back")) {
            run([&] { form->Action2Execute(); });
        } else if (action == QLatin1String("enter")) {
            run([&] { form->TreeView1Enter(); });
        } else if (action == QLatin1String("return-7")) {
            run([&] { form->ReturnToPage(7); });
            QCOMPARE(view->requests, QStringList{page(7)}); // requested before the failure
        }
        QCOMPARE(reports, QStringList{report});
        QVERIFY(!form->Navigating);
    }

    void noSelectionDoesNothing()
    {
        // A load that stops at a level error leaves entries but no selection.
        open({"A", "\t\t\tB"});
        run([&] { form->TreeView1Enter(); });
        QCOMPARE(reports, QStringList{QStringLiteral("Invalid level (3) for item \"B\"")});
        QCOMPARE(form->outline().count(), 1);
        QCOMPARE(form->selectedIndex(), -1);
        form->TreeView1Click();
        form->TreeView1KeyUp(Qt::Key_Down);
        form->Action1Execute();
        form->Action2Execute();
        QVERIFY(view->requests.isEmpty());
    }

    void missingPageListKeepsTree()
    {
        open({"A", "\tB"});
        QFile::remove(course->path() + QStringLiteral("/paginas.txt"));
        run([&] { form->TreeView1Enter(); });
        QCOMPARE(reports, QStringList{QStringLiteral("File not found.")});
        QCOMPARE(form->outline().count(), 2);
        QCOMPARE(image(0), 0);
        QCOMPARE(image(1), 8);
        QVERIFY(form->PageList.isEmpty());
    }

    void missingOutlineKeepsTree()
    {
        open({"A", "\tB"});
        form->TreeView1Enter();
        QFile::remove(course->path() + QStringLiteral("/indices.dat"));
        run([&] { form->TreeView1Enter(); });
        QCOMPARE(reports, QStringList{QStringLiteral("Cannot open file indices.dat.")});
        QCOMPARE(form->outline().count(), 2);
        QCOMPARE(form->PageList.size(), 2);
    }
};

QTEST_MAIN(NavigationTest)
#include "navigation_test.moc"
