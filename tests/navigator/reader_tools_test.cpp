// The reader's tools in the real main window over the real page engine: the
// outline follows a page reached through a link or the viewer's history,
// Ctrl+F opens the find bar, the zoom keys zoom and the zoom is remembered.
#include "coursefixture.h"
#include "fonts.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "pageview.h"
#include "webenginepageview.h"

#include <algorithm>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "findbar.h"
#include "searchwindow.h"

using namespace tavenor;

// The real engine behind a view that notes what the window asks it for.
class RecordingEngine final : public PageView {
public:
    explicit RecordingEngine(const QString &course)
        : m_engine(static_cast<WebEnginePageView *>(createPageView(course, this)))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_engine);
        setFocusProxy(m_engine);
        connect(m_engine, &PageView::loadFinished, this, &PageView::loadFinished);
        connect(m_engine, &PageView::pageReached, this, &PageView::pageReached);
    }
    void request(const QString &address) override { requests << address; m_engine->request(address); }
    QString documentTitle() const override { return m_engine->documentTitle(); }
    QByteArray renderPdf() override { return m_engine->renderPdf(); }
    QWidget *focusWidget() const override { return m_engine->focusWidget(); }
    void openFindBar() override { m_engine->openFindBar(); }
    void zoomIn() override { m_engine->zoomIn(); }
    void zoomOut() override { m_engine->zoomOut(); }
    void resetZoom() override { m_engine->resetZoom(); }
    int zoomPercent() const override { return m_engine->zoomPercent(); }
    void back() override { m_engine->back(); }
    void forward() override { m_engine->forward(); }
    void highlightWords(const QStringList &words) override { m_engine->highlightWords(words); }

    WebEnginePageView *engine() const { return m_engine; }
    QStringList requests;

private:
    WebEnginePageView *m_engine;
};

class ReaderToolsTest : public QObject {
    Q_OBJECT

    CourseFixture course;
    std::unique_ptr<TForm1> form;
    RecordingEngine *view = nullptr;

    void open()
    {
        TForm1Parts parts;
        parts.courseFolder = course.path();
        view = new RecordingEngine(course.path());
        parts.view = view;
        form = std::make_unique<TForm1>(std::move(parts));
        QSignalSpy loaded(view, &PageView::loadFinished);
        form->show();
        form->activateWindow(); // as the program does: there is no window manager here
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(loaded.wait(20000));
    }

    int selected() const
    {
        const QModelIndexList rows = form->TreeView1()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : form->outline().absoluteIndex(rows.first());
    }

    QString shownPath() const { return view->engine()->view()->url().path(); }

    QVariant evaluate(const QString &script)
    {
        QVariant value;
        bool done = false;
        view->engine()->view()->page()->runJavaScript(script, [&](const QVariant &v) { value = v; done = true; });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            qWarning() << "no answer to" << script;
        return value;
    }
    int scrollY() { return evaluate(QStringLiteral("window.scrollY")).toInt(); }
    int elementTop(const char *id)
    {
        return evaluate(QStringLiteral("document.getElementById('%1').getBoundingClientRect().top + window.scrollY")
                            .arg(QLatin1String(id))).toInt();
    }

    void clickLink(const char *id)
    {
        QVariant box;
        bool done = false;
        view->engine()->view()->page()->runJavaScript(
            QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                           "return [r.left + 4, r.top + r.height/2];})()").arg(QLatin1String(id)),
            [&](const QVariant &v) { box = v; done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        const QVariantList xy = box.toList();
        QTest::mouseClick(view->engine()->view()->focusProxy(), Qt::LeftButton, {},
                          QPoint(xy[0].toInt(), xy[1].toInt()));
    }

private slots:
    void initTestCase()
    {
        installFontSubstitutes();
        QDir(course.path()).mkpath(QStringLiteral("doc"));
        course.write(QStringLiteral("doc/present.htm"), "<html><head><title>Inicio</title></head><body>Inicio</body></html>");
        course.write(QStringLiteral("indices.dat"),
                     "Uno\r\nDos\r\n\tTres\r\n\tCuatro\r\nCinco\r\nGu\xed" "a\r\n\tRed\r\n\tDiscos\r\n\tCopias\r\n");
        course.write(QStringLiteral("paginas.txt"),
                     "a.htm\r\nb.htm\r\nc.htm\r\nc.htm\r\nfuera\\..\\a.htm\r\ng.htm\r\ng.htm#red\r\n"
                     "g.htm#discos\r\ng.htm#copias\r\n");
        // A long page whose sections are entries; a footnote link in one leads
        // into the next, to an anchor no entry names.
        course.write(QStringLiteral("doc/g.htm"),
                     "<html><body><p>Una nube al principio.</p><div style='height:2000px'></div>"
                     "<h2 id='red'>Red</h2><p>Vea la <a id='pie' href='#n1'>nota</a>.</p>"
                     "<div style='height:2000px'></div><h2 id='discos'>Discos</h2><div style='height:1000px'></div>"
                     "<p id='n1'>Nota 1.</p><div style='height:2000px'></div>"
                     "<h2 id='copias'>Copias</h2><p>Otra nube.</p><div style='height:3000px'></div></body></html>");
        course.write(QStringLiteral("doc/a.htm"),
                     "<html><body style='font-size: 24px'><p>Un planeta y otro planeta.</p>"
                     "<p><a id='c' href='C.HTM'>a la c</a> <a id='x' href='x.htm'>sin entrada</a></p></body></html>");
        course.write(QStringLiteral("doc/b.htm"), "<html><body>b</body></html>");
        course.write(QStringLiteral("doc/c.htm"), "<html><body style='font-size: 24px'><p>Planeta enano, planeta gigante.</p><a id='a' href='a.htm'>a la a</a></body></html>");
        course.write(QStringLiteral("doc/x.htm"), "<html><body>x</body></html>");
        open();
    }

    void outlineFollowsTheLinksAndTheHistory()
    {
        // The reader picks "Uno" (its page has the links).
        QTRY_COMPARE(selected(), 0);
        QSignalSpy loaded(view, &PageView::loadFinished);
        OutlineTreeView *tree = form->TreeView1();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(form->outline().indexAt(0)).center());
        QVERIFY(loaded.wait(20000));
        QCOMPARE(shownPath(), QStringLiteral("/doc/a.htm"));
        view->requests.clear();

        // A link to c.htm: "Tres" (the first entry after "Uno" naming it) is
        // selected, revealed inside its closed chapter, with no page request.
        clickLink("c");
        QTRY_COMPARE_WITH_TIMEOUT(shownPath(), QStringLiteral("/doc/C.HTM"), 10000);
        QTRY_COMPARE(selected(), 2);
        QVERIFY(form->TreeView1()->isExpanded(form->outline().indexAt(1)));
        QCOMPARE(view->requests, QStringList());

        // Forward continues from there.
        form->Action1Execute();
        QCOMPARE(selected(), 3);
        QCOMPARE(view->requests, QStringList{QStringLiteral("file:///doc/c.htm")});

        // The nearest entry after the selection that names the page: "Cinco"
        // (its name "fuera\..\a.htm" is a.htm), not "Uno".
        QTRY_COMPARE_WITH_TIMEOUT(shownPath(), QStringLiteral("/doc/c.htm"), 10000);
        clickLink("a");
        QTRY_COMPARE_WITH_TIMEOUT(shownPath(), QStringLiteral("/doc/a.htm"), 10000);
        QTRY_COMPARE(selected(), 4);

        // The viewer's history by its keys: back to c.htm ("Tres", the first
        // after wrapping round), forward to a.htm again.
        QTest::keyClick(form.get(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(shownPath(), QStringLiteral("/doc/c.htm"), 10000);
        QTRY_COMPARE(selected(), 2);
        QTest::keyClick(form.get(), Qt::Key_Right, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(shownPath(), QStringLiteral("/doc/a.htm"), 10000);
        QTRY_COMPARE(selected(), 4);

        // A page no entry names leaves the outline as it is.
        clickLink("x");
        QTRY_COMPARE_WITH_TIMEOUT(shownPath(), QStringLiteral("/doc/x.htm"), 10000);
        QTest::qWait(200);
        QCOMPARE(selected(), 4);
        QCOMPARE(view->requests, QStringList{QStringLiteral("file:///doc/c.htm")});
    }

    void ctrlFOpensTheFindBar()
    {
        QSignalSpy loaded(view, &PageView::loadFinished);
        form->Action2Execute(); // back to "Cuatro", whose page has matches
        QVERIFY(loaded.wait(20000));
        form->TreeView1()->setFocus();
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        FindBar *bar = view->engine()->findBar();
        QVERIFY(bar->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), bar->field());
        QTest::keyClicks(bar->field(), QStringLiteral("planeta"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->statusText(), QStringLiteral("1 de 2"), 5000);
        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());

        // Also an entry of "Ir a..", after a separator.
        const QList<QAction *> entries = form->findChild<QMenu *>(QStringLiteral("Ira1"))->actions();
        const auto find = std::find_if(entries.begin(), entries.end(), [](QAction *a) {
            return a->text() == QStringLiteral("&Buscar en la página");
        });
        QVERIFY(find != entries.end() && find != entries.begin());
        QVERIFY((*(find - 1))->isSeparator());
    }

    // Ctrl+Shift+F: the course search; a chosen result selects its entry,
    // shows its page and marks the words in it.
    void courseSearchShowsTheChosenPage()
    {
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        auto *window = form->findChild<search::SearchWindow *>();
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QSignalSpy chosen(window, &search::SearchWindow::pageChosen);
        view->requests.clear();
        // Results come while the index is built; "enanos" is stemmed and
        // finds "enano" in c.htm. Enter takes the first result.
        auto *list = window->findChild<QListView *>(QStringLiteral("SearchResults"));
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT((window->setQuery(QStringLiteral("enanos")), list->model()->rowCount() > 0), 20000);
        QTest::keyClick(window->findChild<QLineEdit *>(QStringLiteral("SearchField")), Qt::Key_Return);
        QTRY_COMPARE(chosen.size(), 1);
        const int entry = chosen.first().at(0).toInt();
        QVERIFY(entry == 2 || entry == 3); // the entries that name c.htm
        QTRY_COMPARE(selected(), entry);
        QCOMPARE(view->requests, QStringList{QStringLiteral("file:///doc/c.htm")});
        FindBar *bar = view->engine()->findBar();
        QTRY_VERIFY(bar->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(bar->statusText(), QStringLiteral("1 de 1"), 10000);
        window->close();
        bar->close();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // The outline follows sections: a footnote link selects the entry whose
    // section holds its target, and Forward goes on to the next section. An
    // open find bar marks its word on the page Forward brings without moving
    // it from the anchor asked for.
    void sectionsAndTheFindBar()
    {
        QSignalSpy loaded(view, &PageView::loadFinished);
        form->ReturnToPage(6); // "Red"
        QVERIFY(loaded.wait(20000));
        QTRY_COMPARE(selected(), 6);
        const int redTop = scrollY();
        QVERIFY2(redTop > 1500, qPrintable(QString::number(redTop)));

        clickLink("pie");
        QTRY_COMPARE_WITH_TIMEOUT(view->engine()->view()->url().fragment(), QStringLiteral("n1"), 10000);
        QTRY_COMPARE(selected(), 7); // "Discos": no entry names #n1
        view->requests.clear();

        FindBar *bar = view->engine()->findBar();
        view->openFindBar();
        QTest::keyClicks(bar->field(), QStringLiteral("nube"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->statusText(), QStringLiteral("1 de 2"), 5000);
        form->Action1Execute();
        QCOMPARE(selected(), 8);
        QCOMPARE(view->requests, QStringList{QStringLiteral("file:///doc/g.htm#copias")});
        QTRY_COMPARE_WITH_TIMEOUT(view->engine()->view()->url().fragment(), QStringLiteral("copias"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->statusText(), QStringLiteral("1 de 2"), 10000);
        QTest::qWait(300); // the marks are refreshed after the landing
        const int copiasTop = elementTop("copias");
        QVERIFY2(std::abs(scrollY() - copiasTop) < 50,
                 qPrintable(QStringLiteral("%1 against %2").arg(scrollY()).arg(copiasTop)));
        bar->close();
    }

    void zoomKeysAndTheNextStart()
    {
        view->resetZoom();
        QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view->zoomPercent(), 125);
        QTest::keyClick(form.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(view->zoomPercent(), 110);

        form.reset(); // as at closing; the next start zooms as the last
        open();
        QCOMPARE(view->zoomPercent(), 110);
        QTest::keyClick(form.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view->zoomPercent(), 100);
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir home; // the engine's profile and the zoom live in the user's folders
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    preparePageEngine();
    QApplication app(argc, argv);
    ReaderToolsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "reader_tools_test.moc"
