// Pages prepared out of sight: they show at once when asked for and are then
// what a page loaded on request would be; what never shows leaves nothing.
#include "courseurls.h"
#include "pagestack.h"
#include "pageview.h"
#include "scriptdialog.h"
#include "webenginepageview.h"
#include "enginetestsupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace tavenor;

namespace {
QUrl engineUrl(const char *name) { return QUrl(QStringLiteral("tavenor://curso/doc/") + QLatin1String(name)); }
QString address(const char *name) { return QStringLiteral("file:///doc/") + QLatin1String(name); }
} // namespace

class PreparedPagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir course;
    std::unique_ptr<PageView> view;

    WebEnginePageView *web() { return static_cast<WebEnginePageView *>(view.get()); }
    QWebEngineView *engine() { return web()->view(); }
    QWebEngineProfile *profile() { return engine()->page()->profile(); }
    QVariant js(const QString &script) { return enginetest::runScript(engine()->page(), script); }

    void write(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(enginetest::writeFile(course.filePath(name), bytes));
    }

    // Until this page has loaded: a load still finishing from before does not count.
    bool load(const QString &where)
    {
        const QUrl target = courseurls::toEngine(where);
        bool loaded = false;
        const auto watch = connect(view.get(), &PageView::loadFinished, this,
                                   [&] { loaded = loaded || engine()->url() == target; });
        view->request(where);
        const bool ok = QTest::qWaitFor([&] { return loaded; }, 20000);
        disconnect(watch);
        return ok;
    }

    bool prepared(const char *name)
    {
        view->prepare({address(name)});
        if (QTest::qWaitFor([&] { return web()->pages()->isReady(engineUrl(name)); }, 20000))
            return true;
        qWarning() << "not ready:" << name << "prepared:" << web()->pages()->preparedUrls() << "on show:" << engine()->url();
        return false;
    }

    int linkPixels(const char *id, QRgb colour) { return enginetest::elementPixels(engine(), QLatin1String(id), colour); }

private slots:
    void initTestCase()
    {
        write(QStringLiteral("doc/a.htm"),
              "<html><head><title>A</title></head><body style='font-size: 40px'>"
              "<a id='b' href='b.htm'>BBBBB</a><br><a id='c' href='c.htm'>CCCCC</a></body></html>");
        write(QStringLiteral("doc/b.htm"),
              "<html><head><title>Página B</title></head><body><div style='height: 5000px'>b</div>"
              "<script>window.scrollTo(0, 0); document.title += '';</script></body></html>");
        write(QStringLiteral("doc/c.htm"), "<html><head><title>C</title></head><body>c</body></html>");
        write(QStringLiteral("doc/d.htm"), "<html><head><title>D</title></head><body>d</body></html>");
        write(QStringLiteral("doc/e.htm"), "<html><head><title>E</title></head><body>e</body></html>");
        write(QStringLiteral("doc/bucle.htm"),
              "<html><head><title>Bucle</title></head><body><script>for (;;) {}</script></body></html>");
        write(QStringLiteral("doc/aviso.htm"),
              "<html><head><title>Aviso</title></head><body><script>alert('hola')</script></body></html>");
        view.reset(createPageView(course.path()));
        view->resize(451, 380);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    // Shown at once, and then as if asked for: address, title, top of the
    // page, visited from then on, and the viewer's history across the swap.
    void preparedPageIsThePageAskedFor()
    {
        QVERIFY(load(address("a.htm")));
        QTRY_VERIFY_WITH_TIMEOUT(linkPixels("b", qRgb(0, 0, 255)) > 20, 10000); // on screen
        QVERIFY(prepared("b.htm"));
        // Out of sight the page counts as not visited: the link to it stays blue.
        QTest::qWait(300);
        QVERIFY(!profile()->visitedLinksContainsUrl(engineUrl("b.htm")));
        // (A loaded machine may draw the page a moment late.)
        QTRY_VERIFY_WITH_TIMEOUT(linkPixels("b", qRgb(0, 0, 255)) > 20, 5000);
        QCOMPARE(linkPixels("b", qRgb(255, 0, 255)), 0);

        QWebEngineView *before = engine();
        QSignalSpy finished(view.get(), &PageView::loadFinished);
        view->request(address("b.htm"));
        QVERIFY(engine() != before); // swapped, not loaded
        QCOMPARE(engine()->url(), engineUrl("b.htm"));
        QCOMPARE(view->documentTitle(), QStringLiteral("Página B"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(js(QStringLiteral("window.scrollY")).toInt(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(profile()->visitedLinksContainsUrl(engineUrl("b.htm")), 5000);

        QSignalSpy reached(view.get(), &PageView::pageReached);
        view->back();
        QTRY_COMPARE_WITH_TIMEOUT(engine()->url(), engineUrl("a.htm"), 10000);
        QCOMPARE(reached.size(), 1);
        QCOMPARE(reached.first().first().toString(), address("a.htm"));
        QTRY_VERIFY_WITH_TIMEOUT(linkPixels("b", qRgb(255, 0, 255)) > 20, 5000);
        view->forward();
        QTRY_COMPARE_WITH_TIMEOUT(engine()->url(), engineUrl("b.htm"), 10000);
        QCOMPARE(reached.last().first().toString(), address("b.htm"));
    }

    // Pages that give way to others, unseen, leave no visited link; at most
    // two are kept.
    void unseenPagesLeaveNoTrace()
    {
        QVERIFY(load(address("a.htm")));
        QVERIFY(prepared("c.htm"));
        QVERIFY(prepared("d.htm"));
        QVERIFY(prepared("e.htm"));
        QCOMPARE(web()->pages()->preparedUrls(), (QList<QUrl>{engineUrl("e.htm"), engineUrl("d.htm")}));
        QTest::qWait(300);
        for (const char *name : {"c.htm", "d.htm", "e.htm"})
            QVERIFY2(!profile()->visitedLinksContainsUrl(engineUrl(name)), name);
        QCOMPARE(linkPixels("c", qRgb(255, 0, 255)), 0);
    }

    // A page that would show a dialog while out of sight is thrown away
    // unseen; asked for, it loads as usual and shows its dialog then.
    void pageWantingADialogLoadsWhenAskedFor()
    {
        QVERIFY(load(address("a.htm")));
        view->prepare({address("aviso.htm")});
        QTRY_VERIFY_WITH_TIMEOUT(!web()->pages()->preparedUrls().contains(engineUrl("aviso.htm")), 20000);
        QVERIFY(!QApplication::activeModalWidget());

        // The dialog runs its own loop: it is answered from a timer inside it.
        QString shownText;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<ScriptDialog *>(QApplication::activeModalWidget())) {
                shownText = box->text();
                box->accept();
            }
        });
        answer.start(50);
        QVERIFY(load(address("aviso.htm")));
        QTRY_COMPARE_WITH_TIMEOUT(shownText, QStringLiteral("hola"), 10000);
        QCOMPARE(engine()->url(), engineUrl("aviso.htm"));
    }

    // A prepared page whose script never returns runs in a renderer of its
    // own: the page on show keeps answering, and asking for the hung page
    // ends its renderer and loads it where the reader is.
    void hungPreparedPageLeavesThePageOnShowAlone()
    {
        QVERIFY(load(address("a.htm")));
        view->prepare({address("bucle.htm")});
        QTest::qWait(1500);
        QCOMPARE(js(QStringLiteral("6 * 7")).toInt(), 42);

        QWebEngineView *before = engine();
        view->request(address("bucle.htm"));
        QCOMPARE(engine(), before); // not swapped: loaded here
        QTRY_COMPARE_WITH_TIMEOUT(engine()->url(), engineUrl("bucle.htm"), 10000);
        QTest::qWait(1000); // long enough to count as hung
        view->request(address("c.htm")); // ends the hung renderer first
        QTRY_COMPARE_WITH_TIMEOUT(view->documentTitle(), QStringLiteral("C"), 20000);
    }

    // Asked for before its preparation got under way, a page loads where the
    // reader is; the view it was being prepared in stays for the next one.
    void outrunPreparationLoadsWhereTheReaderIs()
    {
        QVERIFY(load(address("a.htm")));
        QVERIFY(prepared("c.htm")); // two views at least, both with a renderer
        const auto views = [this] { return web()->pages()->findChildren<QWebEngineView *>().size(); };
        view->prepare({address("d.htm")});
        const qsizetype before = views();
        QWebEngineView *shown = engine();
        QVERIFY(load(address("d.htm"))); // before the engine has even begun on it
        QCOMPARE(engine(), shown);
        QCOMPARE(view->documentTitle(), QStringLiteral("D"));
        QVERIFY(!web()->pages()->preparedUrls().contains(engineUrl("d.htm")));
        QTest::qWait(100); // a view given up would be gone by now
        QCOMPARE(views(), before);
        QVERIFY(prepared("e.htm"));
        QCOMPARE(views(), before);
        QVERIFY(load(address("e.htm")));
        QCOMPARE(view->documentTitle(), QStringLiteral("E"));

        // Another page asked for while one is being prepared: that load stops unseen.
        write(QStringLiteral("doc/f.htm"), "<html><head><title>F</title></head><body>f</body></html>");
        view->prepare({address("f.htm")});
        QVERIFY(load(address("a.htm")));
        QCOMPARE(view->documentTitle(), QStringLiteral("A"));
        QVERIFY(!web()->pages()->preparedUrls().contains(engineUrl("f.htm")));
        QTest::qWait(300);
        QVERIFY(!profile()->visitedLinksContainsUrl(engineUrl("f.htm")));
        QCOMPARE(views(), before);
    }

    // A page whose file changed after it was prepared is loaded afresh.
    void changedFileIsLoadedAfresh()
    {
        QVERIFY(load(address("a.htm")));
        QVERIFY(prepared("c.htm"));
        QTest::qWait(1100); // a modification time that differs
        write(QStringLiteral("doc/c.htm"), "<html><head><title>C nueva</title></head><body>c</body></html>");
        QVERIFY(load(address("c.htm")));
        QTRY_COMPARE_WITH_TIMEOUT(view->documentTitle(), QStringLiteral("C nueva"), 5000);
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir home;
    enginetest::useHome(home);
    preparePageEngine();
    QApplication app(argc, argv);
    PreparedPagesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "prepared_pages_test.moc"
