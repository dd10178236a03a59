// Where the search window opens on a 640x480 screen under openbox, and what
// becomes of it when the reader chooses a result (real input: xdotool).

#include "coursesearch.h"
#include "searchfixture.h"
#include "searchwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace tavenor::search;
using tavenor::search::testing::CourseFixture;

namespace {

QString run(const QStringList &args, const QString &program = QStringLiteral("xdotool"))
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The client windows from bottom to top, as the window manager stacks them.
QList<WId> stacking()
{
    QList<WId> ids;
    const QString said = run({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}, QStringLiteral("xprop"));
    for (const QString &id : said.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.append(WId(id.trimmed().toULongLong(nullptr, 16)));
    return ids;
}

} // namespace

class SearchPlacementTest : public QObject {
    Q_OBJECT

    QProcess m_wm;

private Q_SLOTS:
    void initTestCase()
    {
        m_wm.start(QStringLiteral("openbox"), {});
        QVERIFY(m_wm.waitForStarted());
        QTest::qWait(500);
    }

    void cleanupTestCase()
    {
        m_wm.terminate();
        m_wm.waitForFinished(5000);
    }

    void placedAndSteppingBack_data()
    {
        QTest::addColumn<QSize>("mainSize");
        QTest::addColumn<bool>("beside");
        QTest::newRow("room on the right") << QSize(200, 300) << true;
        QTest::newRow("no room: covers, then steps back") << QSize(600, 420) << false;
    }

    // The window fits the screen; beside the main window where there is room,
    // else over it until a result is chosen, when it goes behind the main
    // window. Either way the main window is active after the choice.
    void placedAndSteppingBack()
    {
        QFETCH(QSize, mainSize);
        QFETCH(bool, beside);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.width() <= 640 && screen.height() <= 480, "a 640x480 screen");

        CourseFixture course({{"Las estrellas", "estrellas.htm",
                               "<html><head><title>Estrellas</title></head><body><p>Una estrella nace.</p></body></html>"}});
        QWidget main;
        main.setWindowTitle(QStringLiteral("ORVANEL"));
        main.resize(mainSize);
        main.move(0, 0);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTest::qWait(300);

        const CourseSnapshot s = course.snapshot();
        auto *search = new SearchWindow(s.folder, s.outline, s.pages, &main, course.indexRoot());
        QSignalSpy finished(&search->search(), &CourseSearch::updateFinished);
        search->show();
        QVERIFY(QTest::qWaitForWindowExposed(search));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
        QTest::qWait(300);

        const QRect frame = search->frameGeometry();
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QCOMPARE(!frame.intersects(main.frameGeometry()), beside);

        run({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(search->winId())});
        QTRY_VERIFY(search->findChild<QLineEdit *>(QStringLiteral("SearchField"))->hasFocus());
        QSignalSpy chosen(search, &SearchWindow::pageChosen);
        run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("estrella")});
        run({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE(chosen.count(), 1);

        QTRY_COMPARE(QApplication::activeWindow(), &main);
        if (!beside) {
            QTRY_VERIFY(stacking().indexOf(main.winId()) > stacking().indexOf(search->winId()));
            QVERIFY(stacking().contains(search->winId())); // behind, not closed
        }
    }
};

QTEST_MAIN(SearchPlacementTest)
#include "tst_searchplacement.moc"
