// The search window under X with real input: words typed through XTest (xdotool), Enter, arrow
// keys and a double click choose an entry.

#include "coursesearch.h"
#include "searchfixture.h"
#include "searchwindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace tavenor::search;
using tavenor::search::testing::CourseFixture;

namespace {

// Drives a real search window with keys and clicks sent by an outside program, and checks the page
// it announces and the text it shows. Before each test a small course is built and a window opened
// on its index, and the test body starts once the first index update has ended. Tests that type
// first wait until the search field has focus, since the keys go to whichever window holds it. The
// last test builds a much larger course with a window of its own.
QByteArray page(const char *title, const char *body)
{
    return QByteArray("<html><head><title>") + title + "</title></head><body>" + body + "</body></html>";
}

// The tests name entries by position in this list, counted from 0: El final is 2, and the two
// pages with estrella are 0 and 1. Reordering the list changes what they expect.
std::vector<testing::FixturePage> smallCourse()
{
    return {
        {"Las estrellas", "estrellas.htm", page("Estrellas", "<p>Una estrella nace en una nebulosa.</p>")},
        {"\tVida de las estrellas", "vida.htm", page("Vida", "<p>La vida de una estrella depende de su masa.</p>")},
        {"\t\tEl final", "final.htm", page("Final", "<p>Al final, algunas explotan como supernovas.</p>")},
        {"Los planetas", "planetas.htm", page("Planetas", "<p>Los planetas giran alrededor del Sol.</p>")},
    };
}

// Runs xdotool, keeping this program's event loop going meanwhile.
void xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    QVERIFY2(p.waitForStarted(), "xdotool is needed");
    // Events are handled while this waits. A blocking waitForFinished() would leave the window
    // unable to take the keys until xdotool had ended.
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 10000);
    QCOMPARE(p.exitCode(), 0);
}

} // namespace

class SearchWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void typedWordsAndEnterChooseTheEntry();
    void arrowKeysAndDoubleClickChoose();
    void saysWhenNothingIsFound();
    void wordsSearchedAgainAsTheIndexGrows();

private:
    void focusField();

    // Declared before the window, so it is destroyed after it even when cleanup() has not run.
    std::unique_ptr<CourseFixture> m_course;
    std::unique_ptr<SearchWindow> m_window;
};

void SearchWindowTest::init()
{
    m_course = std::make_unique<CourseFixture>(smallCourse());
    const CourseSnapshot s = m_course->snapshot();
    m_window = std::make_unique<SearchWindow>(s.folder, s.outline, s.pages, nullptr, m_course->indexRoot());
    // Made before show(), since a spy records only the signals emitted after it exists.
    QSignalSpy finished(&m_window->search(), &CourseSearch::updateFinished);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The update may well end while the window is being shown.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
    QCOMPARE(m_window->windowTitle(), u"Buscar en el curso"_qs);
}

void SearchWindowTest::cleanup()
{
    // The window goes first because it works on the index folder the fixture gave it.
    m_window.reset();
    m_course.reset();
}

void SearchWindowTest::focusField()
{
    m_window->activateWindow();
    // windowfocus sets the X input focus itself and, unlike windowactivate, needs no window
    // manager.
    xdotool({u"windowfocus"_qs, u"--sync"_qs, QString::number(m_window->winId())});
    QTRY_VERIFY(m_window->isActiveWindow());
    auto *field = m_window->findChild<QLineEdit *>(u"SearchField"_qs);
    QVERIFY(field);
    QTRY_VERIFY(field->hasFocus());
}

void SearchWindowTest::typedWordsAndEnterChooseTheEntry()
{
    QSignalSpy chosen(m_window.get(), &SearchWindow::pageChosen);
    focusField();
    // Enter straight after the last letter: the words are searched for before choosing.
    xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"supernova"_qs});
    xdotool({u"key"_qs, u"Return"_qs});
    QTRY_COMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 2);
    // The second argument carries the word as the page writes it, supernovas, though supernova was
    // typed.
    QCOMPARE(chosen.at(0).at(1).toStringList(), QStringList{u"supernovas"_qs});
    auto *field = m_window->findChild<QLineEdit *>(u"SearchField"_qs);
    QCOMPARE(field->text(), u"supernova"_qs);
    QVERIFY(m_window->isVisible()); // stays open for the next choice
}

void SearchWindowTest::arrowKeysAndDoubleClickChoose()
{
    QSignalSpy chosen(m_window.get(), &SearchWindow::pageChosen);
    focusField();
    xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"estrella"_qs});
    auto *list = m_window->findChild<QListView *>(u"SearchResults"_qs);
    QVERIFY(list);
    QTRY_COMPARE(list->model()->rowCount(), 2);
    // This role gives the entry number that pageChosen reports. The order of the two results is
    // not fixed here, so they are compared as a set and remembered by row.
    const int first = list->model()->index(0, 0).data(Qt::UserRole + 1).toInt();
    const int second = list->model()->index(1, 0).data(Qt::UserRole + 1).toInt();
    QCOMPARE(QSet<int>({first, second}), QSet<int>({0, 1}));

    // One Down has to reach the second row, so the first result counts as current once the words
    // are typed.
    xdotool({u"key"_qs, u"Down"_qs, u"Return"_qs});
    QTRY_COMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), second);

    // A double click on the first result.
    const QRect rect = list->visualRect(list->model()->index(0, 0));
    // visualRect() is in viewport coordinates, while xdotool moves the pointer in screen
    // coordinates.
    const QPoint at = list->viewport()->mapToGlobal(rect.center());
    xdotool({u"mousemove"_qs, u"--sync"_qs, QString::number(at.x()), QString::number(at.y())});
    xdotool({u"click"_qs, u"--repeat"_qs, u"2"_qs, u"--delay"_qs, u"80"_qs, u"1"_qs});
    // Return gave the first choice. How many more the double click gives is left open, and only
    // the last is compared.
    QTRY_VERIFY(chosen.count() >= 2);
    QCOMPARE(chosen.last().at(0).toInt(), first);
}

void SearchWindowTest::saysWhenNothingIsFound()
{
    focusField();
    xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"quásar"_qs});
    auto *status = m_window->findChild<QLabel *>(u"SearchStatus"_qs);
    QVERIFY(status);
    QTRY_COMPARE(status->text(), u"Sin resultados"_qs);
    // Selects the old word so that typing replaces it; otherwise the query would become
    // quásarplanetas.
    xdotool({u"key"_qs, u"ctrl+a"_qs});
    xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"planetas"_qs});
    QTRY_COMPARE(status->text(), u"1 resultado"_qs);
}

void SearchWindowTest::wordsSearchedAgainAsTheIndexGrows()
{
    // A course written in several parts; only its last page has the word.
    std::vector<testing::FixturePage> pages;
    // The course must be large enough for the index to be announced more than once, which the
    // check on grew confirms. With a single announcement the test would not show that the words
    // are searched again.
    for (int i = 0; i < 6000; ++i) {
        const QByteArray n = QByteArray::number(i);
        pages.push_back({"Lecci\xf3n " + n, "leccion" + n + ".htm",
                         page("L", i == 5999 ? "<p>Una nebulosa.</p>" : "<p>Las estrellas.</p>")});
    }
    CourseFixture course(std::move(pages));
    const CourseSnapshot s = course.snapshot();
    SearchWindow window(s.folder, s.outline, s.pages, nullptr, course.indexRoot());
    QSignalSpy finished(&window.search(), &CourseSearch::updateFinished);
    QSignalSpy grew(&window.search(), &CourseSearch::indexChanged);
    window.setQuery(u"nebulosa"_qs); // typed before any page was indexed
    window.show();
    auto *status = window.findChild<QLabel *>(u"SearchStatus"_qs);
    QVERIFY(status);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
    QVERIFY(grew.count() > 1);
    // The words are searched again in what the last part added, with nothing typed meanwhile.
    QTRY_COMPARE(status->text(), u"1 resultado"_qs);
}

QTEST_MAIN(SearchWindowTest)
#include "tst_searchwindow.moc"
