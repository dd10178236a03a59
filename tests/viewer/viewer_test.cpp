// The WebEngine page viewer on a real course folder.
#include "error.h"
#include "pageview.h"
#include "findbar.h"
#include "webenginepageview.h"
#include "enginetestsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QWheelEvent>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace tavenor;

// Drives a single page viewer through page requests, clicks, key presses and wheel events, and
// judges the result by page title, signals, scripts run in the page and pixels on the screen.
// initTestCase writes a small course into a temporary folder and creates the viewer that the later
// tests share. Qt Test runs the slots in declaration order, so state such as zoom and visited
// links passes from one test to the next. Two tests replace the shared viewer with a new one on
// the same folder to see what is remembered.
class ViewerTest : public QObject {
    Q_OBJECT

    QTemporaryDir course;
    // Declared after course, so it is destroyed first and the viewer is gone before its folder is
    // removed.
    std::unique_ptr<PageView> view;

    // A failed write marks the running test as failed, but QVERIFY returns only from this helper,
    // so the caller carries on.
    void write(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(enginetest::writeFile(course.filePath(name), bytes));
    }

    // The cast is unchecked and relies on createPageView() returning a WebEnginePageView. The
    // pointer is fetched afresh on each call, because tests that reset view would leave a stored
    // one dangling.
    QWebEngineView *engine() { return static_cast<WebEnginePageView *>(view.get())->view(); }

    bool load(const QString &address)
    {
        // The spy is connected before the request. wait() counts only signals that arrive while it
        // runs the event loop, so loadFinished has to come after request() has returned. A timeout
        // and a load reported as failed both give false.
        QSignalSpy finished(view.get(), &PageView::loadFinished);
        view->request(address);
        return finished.wait(20000) && finished.first().first().toBool();
    }

    QVariant js(const QString &script) { return enginetest::runScript(engine()->page(), script); }

private slots:
    void initTestCase()
    {
        write(QStringLiteral("doc/present.htm"),
              "<html><head><meta charset='utf-8'><title>Presentación del curso</title></head>"
              "<body><h1>Bienvenida</h1><p>Texto <a href='sub/uno.htm'>uno</a> <code>fijo</code></p>"
              "<img src='images/punto.svg'></body></html>");
        write(QStringLiteral("doc/images/punto.svg"),
              "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'><rect width='20' height='10'/></svg>");
        write(QStringLiteral("doc/sub/uno.htm"),
              "<html><head><title>Uno</title><style>h1 { font-size: 10px; } body { background: #123456; }</style>"
              "</head><body><h1>Uno</h1><a href='../present.htm'>volver</a></body></html>");
        write(QStringLiteral("doc/visitada.htm"), "<html><head><title>Visitada</title></head><body>v</body></html>");
        // The large letters give enough solidly coloured pixels to count. No nueva.htm is written,
        // and no test opens it, so its link stays unvisited.
        write(QStringLiteral("doc/indice.htm"),
              "<html><body style='font-size: 40px'><a id='v' href='visitada.htm'>VVVVV</a><br>"
              "<a id='n' href='nueva.htm'>NNNNN</a></body></html>");
        // The link reaches the page as sub\UNO.HTM while the file is sub/uno.htm, so both the
        // separator and the case differ. The picture lies outside doc/ but inside the course.
        write(QStringLiteral("doc/windows.htm"),
              "<html><body style='font-size: 30px'><a id='b' href='sub\\UNO.HTM'>uno</a>"
              "<img src='../imagenes/punto.svg'></body></html>");
        // 30 wide where doc/images/punto.svg is 20, so the measured width tells which of the two
        // was loaded.
        write(QStringLiteral("imagenes/punto.svg"),
              "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='10'><rect width='30' height='10'/></svg>");
        // The word "planeta" occurs exactly three times; the counts in findInThePage depend on it.
        write(QStringLiteral("doc/planetas.htm"),
              "<html><body><p>Un planeta.</p><p>Otro planeta.</p><p>El último planeta.</p></body></html>");
        view.reset(createPageView(course.path()));
        view->resize(451, 380);
        view->show();
    }

    void rendersCoursePageWithItsTitle()
    {
        QVERIFY(load(QStringLiteral("file:///doc/present.htm")));
        QCOMPARE(view->documentTitle(), QStringLiteral("Presentación del curso"));
        // The engine's address is the course's own form of the page address.
        QCOMPARE(engine()->url().scheme(), QStringLiteral("tavenor"));
        QCOMPARE(engine()->url().path(), QStringLiteral("/doc/present.htm"));
        // naturalWidth is 0 until the picture is available, so the script is run again until it
        // gives the 20 of the SVG.
        QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("document.images[0].naturalWidth")).toInt(), 20, 10000);
    }

    // present.htm has no styles of its own, so the computed values are the viewer's defaults.
    // Points become CSS pixels at 96/72: 24 pt gives 32px and 9.75 pt gives 13px.
    void defaultLookOfAPlainPage()
    {
        QVERIFY(load(QStringLiteral("file:///doc/present.htm")));
        const struct { const char *script; const char *expected; } cases[] = {
            {"getComputedStyle(document.querySelector('h1')).fontSize", "32px"}, // 24 pt
            {"getComputedStyle(document.querySelector('h1')).fontWeight", "700"},
            {"getComputedStyle(document.body).fontSize", "16px"}, // 12 pt
            {"getComputedStyle(document.body).fontFamily", "\"Times New Roman\""},
            {"getComputedStyle(document.querySelector('code')).fontSize", "13px"}, // 9.75 pt
            {"getComputedStyle(document.querySelector('code')).fontFamily", "\"Courier New\""},
            {"getComputedStyle(document.querySelector('a')).color", "rgb(0, 0, 255)"},
            {"getComputedStyle(document.body).color", "rgb(0, 0, 0)"},
        };
        for (const auto &c : cases)
            QCOMPARE(js(QLatin1String(c.script)).toString(), QLatin1String(c.expected));
        // The page background behind a page without one is light grey.
        const QImage shot = engine()->grab().toImage();
        // The content is short and sits at the top left, so a point 20 pixels in from the bottom
        // right corner shows only background.
        QCOMPARE(QColor(shot.pixel(shot.width() - 20, shot.height() - 20)), QColor(192, 192, 192));
    }

    void pageStylesWin()
    {
        QVERIFY(load(QStringLiteral("file:///doc/sub/uno.htm")));
        // The page's own rule says 10px where the viewer's default for h1 is 32px.
        QCOMPARE(js(QStringLiteral("getComputedStyle(document.querySelector('h1')).fontSize")).toString(),
                 QStringLiteral("10px"));
        QCOMPARE(view->documentTitle(), QStringLiteral("Uno"));
    }

    void pdfOfThePage()
    {
        QVERIFY(load(QStringLiteral("file:///doc/present.htm")));
        const QByteArray pdf = view->renderPdf();
        QVERIFY(pdf.startsWith("%PDF-"));
    }

    // The page asked for is named; where the course lies on the disk is not
    // (a page of the course could read our page and send it on).
    void missingPageNamesThePageOnly()
    {
        // The load counts as successful although no such file exists: the viewer shows a page of
        // its own with the message.
        QVERIFY(load(QStringLiteral("file:///doc/tema9/nada.htm")));
        const QString text = js(QStringLiteral("document.body.innerText")).toString();
        QVERIFY2(text.contains(QStringLiteral("No se encuentra la página file:///doc/tema9/nada.htm")), qPrintable(text));
        // The temporary folder may be reached through a symbolic link, so both the resolved path
        // and the path as given must be absent.
        QVERIFY2(!text.contains(QFileInfo(course.path()).canonicalFilePath()), qPrintable(text));
        QVERIFY2(!text.contains(course.path()), qPrintable(text));
    }

    // Courses written on Windows: backslashes, names in another case, links
    // that climb out of doc/ but stay in the course.
    void windowsNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("backslash") << QStringLiteral("file:///doc/sub\\uno.htm");
        QTest::newRow("other case") << QStringLiteral("file:///doc/SUB/Uno.HTM");
        QTest::newRow("escaped backslash") << QStringLiteral("file:///doc/sub%5Cuno.htm");
    }

    void windowsNames()
    {
        // QFETCH looks the column up by the variable's name, so it must stay the same as in
        // addColumn.
        QFETCH(QString, address);
        QVERIFY(load(address));
        QCOMPARE(view->documentTitle(), QStringLiteral("Uno"));
    }

    void windowsLinksInsidePages()
    {
        QVERIFY(load(QStringLiteral("file:///doc/windows.htm")));
        QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("document.images[0].naturalWidth")).toInt(), 30, 10000);
        // The rectangle is in CSS pixels from the top left of the viewport. These serve as widget
        // coordinates only while the zoom is 100 percent. The point is 5 pixels inside the left
        // edge and halfway down, so it lands on the link.
        const QVariantList box = js(QStringLiteral("(function(){var r=document.getElementById('b').getBoundingClientRect();"
                                                   "return [r.left + 5, r.top + r.height/2];})()")).toList();
        QSignalSpy finished(view.get(), &PageView::loadFinished);
        // Input goes to the focus proxy, the child widget that takes mouse and key events for
        // QWebEngineView.
        QTest::mouseClick(engine()->focusProxy(), Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
        QVERIFY(finished.wait(10000));
        QCOMPARE(view->documentTitle(), QStringLiteral("Uno"));
    }

    // Visited links are magenta, and the engine remembers visits from one
    // start to the next. The engine hides :visited from scripts, so the
    // colour is read off the screen.
    void visitedLinksAreMagentaAndRemembered()
    {
        // The target is opened first, so that its visit is on record when the page linking to it
        // is drawn.
        QVERIFY(load(QStringLiteral("file:///doc/visitada.htm")));
        QVERIFY(load(QStringLiteral("file:///doc/indice.htm")));
        const auto colourCount = [this](const char *id, QRgb colour) {
            return enginetest::elementPixels(engine(), QLatin1String(id), colour);
        };
        // Only exact colour matches count, and smoothed letter edges are blends, hence a threshold
        // rather than a full count. The repaint may come after the load, hence the retries.
        QTRY_VERIFY_WITH_TIMEOUT(colourCount("v", qRgb(255, 0, 255)) > 20, 5000);
        QCOMPARE(colourCount("v", qRgb(0, 0, 255)), 0);
        QVERIFY(colourCount("n", qRgb(0, 0, 255)) > 20);
        QCOMPARE(colourCount("n", qRgb(255, 0, 255)), 0);

        // A new viewer (as at the next start) still knows the visit.
        const QUrl visited = QUrl(QStringLiteral("tavenor://curso/doc/visitada.htm"));
        // The old viewer is destroyed before the new one is made. With a single
        // reset(createPageView(...)) the new one would be created while the old one still existed.
        view.reset();
        view.reset(createPageView(course.path()));
        view->resize(451, 380);
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(engine()->page()->profile()->visitedLinksContainsUrl(visited), 10000);
        // Checked only after the visited address has been found, so it cannot pass merely because
        // the history is not loaded yet.
        QVERIFY(!engine()->page()->profile()->visitedLinksContainsUrl(QUrl(QStringLiteral("tavenor://curso/doc/nueva.htm"))));
    }

    void findInThePage()
    {
        QVERIFY(load(QStringLiteral("file:///doc/planetas.htm")));
        auto *engineView = static_cast<WebEnginePageView *>(view.get());
        FindBar *bar = engineView->findBar();
        QVERIFY(!bar->isVisible());
        view->openFindBar();
        QVERIFY(bar->isVisible());
        QVERIFY(bar->field()->hasFocus() || QApplication::focusWidget() == bar->field());

        QTest::keyClicks(bar->field(), QStringLiteral("planeta"));
        // The search runs while typing, without Return, and its result arrives later through the
        // event loop.
        QTRY_COMPARE_WITH_TIMEOUT(bar->statusText(), QStringLiteral("1 de 3"), 5000);
        // Each step starts from the match the previous one left: 1, 2, 3, 1, 3, 2.
        const struct { Qt::Key key; Qt::KeyboardModifiers modifiers; const char *status; } steps[] = {
            {Qt::Key_Return, {}, "2 de 3"},
            {Qt::Key_F3, {}, "3 de 3"},
            {Qt::Key_Return, {}, "1 de 3"},              // wraps forward
            {Qt::Key_Return, Qt::ShiftModifier, "3 de 3"}, // and backward
            {Qt::Key_F3, Qt::ShiftModifier, "2 de 3"},
        };
        for (const auto &step : steps) {
            QTest::keyClick(bar->field(), step.key, step.modifiers);
            QTRY_COMPARE_WITH_TIMEOUT(bar->statusText(), QLatin1String(step.status), 5000);
        }
        // Nothing on the page contains "xyz", so the count gives way to the message.
        QTest::keyClicks(bar->field(), QStringLiteral("xyz"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->statusText(), QStringLiteral("Sin resultados"), 5000);

        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QTRY_VERIFY(engine()->focusProxy()->hasFocus() || engine()->hasFocus());
    }

    // The zoom applies to every page and is remembered for the next start.
    void zoomIsKeptAndRemembered()
    {
        QVERIFY(load(QStringLiteral("file:///doc/planetas.htm")));
        // Sets a known 100 percent, so that width is the unzoomed width and the steps below start
        // from there.
        view->resetZoom();
        const int width = js(QStringLiteral("window.innerWidth")).toInt();
        view->zoomIn();
        view->zoomIn();
        QCOMPARE(view->zoomPercent(), 125);
        QVERIFY(load(QStringLiteral("file:///doc/present.htm")));
        // Zooming in leaves fewer CSS pixels in the same window: a width of 451 becomes 451 / 1.25
        // = 360.8, rounded to 361.
        QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("window.innerWidth")).toInt(), qRound(width / 1.25), 5000);

        // Ctrl+wheel over the page.
        QWheelEvent wheel(QPointF(50, 50), engine()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        // An angle of -120 is one wheel notch towards the user, which takes one zoom step down
        // from 125 to 110. sendEvent delivers it at once, so no wait is needed.
        QApplication::sendEvent(engine()->focusProxy(), &wheel);
        QCOMPARE(view->zoomPercent(), 110);

        // A new viewer starts at the remembered zoom; the bounds hold.
        view.reset();
        view.reset(createPageView(course.path()));
        view->resize(451, 380);
        view->show();
        QCOMPARE(view->zoomPercent(), 110);
        // Twenty steps are more than the range needs, so the surplus calls show that the zoom
        // stops at the bound.
        for (int i = 0; i < 20; ++i)
            view->zoomOut();
        QCOMPARE(view->zoomPercent(), 25);
        for (int i = 0; i < 20; ++i)
            view->zoomIn();
        QCOMPARE(view->zoomPercent(), 300);
        // Also leaves 100 percent as the remembered zoom, which the click position in the next
        // test depends on.
        view->resetZoom();
        QCOMPARE(view->zoomPercent(), 100);
    }

    // Links and the history tell the window which page is on show; the
    // window's own requests do not.
    void pagesReachedByLinksAreTold()
    {
        QVERIFY(load(QStringLiteral("file:///doc/windows.htm")));
        QSignalSpy reached(view.get(), &PageView::pageReached);
        const QVariantList box = js(QStringLiteral("(function(){var r=document.getElementById('b').getBoundingClientRect();"
                                                   "return [r.left + 5, r.top + r.height/2];})()")).toList();
        QTest::mouseClick(engine()->focusProxy(), Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
        QTRY_COMPARE_WITH_TIMEOUT(reached.size(), 1, 10000);
        // The backslash of the link is reported as a slash, but the case stays as the link wrote
        // it, not as the file is named on disk.
        QCOMPARE(reached.first().first().toString(), QStringLiteral("file:///doc/sub/UNO.HTM"));
        QTRY_COMPARE_WITH_TIMEOUT(view->documentTitle(), QStringLiteral("Uno"), 5000);
        view->back();
        QTRY_COMPARE_WITH_TIMEOUT(reached.size(), 2, 10000);
        QCOMPARE(reached.last().first().toString(), QStringLiteral("file:///doc/windows.htm"));
        QVERIFY(load(QStringLiteral("file:///doc/present.htm")));
        // Still the two from the link and from back(): the request just above added none.
        QCOMPARE(reached.size(), 2);
    }

    // Pages that do not name their encoding: UTF-8 when they are, else Windows-1252.
    void encodingOfPagesWithoutACharset_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The byte F3 followed by "n" is not valid UTF-8, so this row takes the Windows-1252
        // reading, where F3 is ó and 80 is €. The next row spells the same title in UTF-8.
        QTest::newRow("Windows-1252") << QByteArray("<title>Lecci\xf3n \x80</title>");
        QTest::newRow("UTF-8") << QByteArray("<title>Lecci\xc3\xb3n \xe2\x82\xac</title>");
    }

    void encodingOfPagesWithoutACharset()
    {
        QFETCH(QByteArray, bytes);
        write(QStringLiteral("doc/codificacion.htm"), bytes);
        QVERIFY(load(QStringLiteral("file:///doc/codificacion.htm")));
        QCOMPARE(view->documentTitle(), QStringLiteral("Lección €"));
    }

    void engineThatCannotStart()
    {
        qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
        QString message;
        try {
            // If no Error is thrown, the viewer is deleted at once and message stays empty, which
            // fails the check at the end.
            delete createPageView(course.path());
        } catch (const Error &e) {
            message = e.message();
        }
        // Restored before the check, because a failing QVERIFY2 returns from the function
        // immediately.
        qunsetenv("QTWEBENGINEPROCESS_PATH");
        QVERIFY2(message.startsWith(QStringLiteral("El motor de páginas no puede arrancar")), qPrintable(message));
    }
};

int main(int argc, char **argv)
{
    // Declared first and so removed last, after the test object and the application are gone.
    QTemporaryDir home;
    enginetest::useHome(home);
    // Comes before QApplication, because WebEngine accepts custom URL schemes only if they are
    // registered before the application object exists.
    preparePageEngine();
    QApplication app(argc, argv);
    // Created after app and so destroyed before it, since the viewer it owns is a widget and must
    // not outlive the application.
    ViewerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "viewer_test.moc"
