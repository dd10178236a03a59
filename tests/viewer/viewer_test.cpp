// The WebEngine page viewer on a real course folder.
#include "error.h"
#include "pageview.h"
#include "webenginepageview.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace tavenor;

class ViewerTest : public QObject {
    Q_OBJECT

    QTemporaryDir course;
    std::unique_ptr<PageView> view;

    void write(const QString &name, const QByteArray &bytes)
    {
        const QString path = course.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QWebEngineView *engine() { return static_cast<WebEnginePageView *>(view.get())->view(); }

    bool load(const QString &address)
    {
        QSignalSpy finished(view.get(), &PageView::loadFinished);
        view->request(address);
        return finished.wait(20000) && finished.first().first().toBool();
    }

    QVariant js(const QString &script)
    {
        QVariant result;
        bool done = false;
        engine()->page()->runJavaScript(script, [&](const QVariant &v) { result = v; done = true; });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            qWarning("the page gave no result within 10 s: %s", qPrintable(script));
        return result;
    }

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
        view.reset(createPageView(course.path()));
        view->resize(451, 380);
        view->show();
    }

    void rendersCoursePageWithItsTitle()
    {
        QVERIFY(load(QStringLiteral("file:///doc/present.htm")));
        QCOMPARE(view->documentTitle(), QStringLiteral("Presentación del curso"));
        // The page came from the course folder, so relative addresses resolve there.
        QCOMPARE(engine()->url().toLocalFile(), course.filePath(QStringLiteral("doc/present.htm")));
        QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("document.images[0].naturalWidth")).toInt(), 20, 10000);
    }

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
        QCOMPARE(QColor(shot.pixel(shot.width() - 20, shot.height() - 20)), QColor(192, 192, 192));
    }

    void pageStylesWin()
    {
        QVERIFY(load(QStringLiteral("file:///doc/sub/uno.htm")));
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

    void engineThatCannotStart()
    {
        qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
        QString message;
        try {
            delete createPageView(course.path());
        } catch (const Error &e) {
            message = e.message();
        }
        qunsetenv("QTWEBENGINEPROCESS_PATH");
        QVERIFY2(message.startsWith(QStringLiteral("The page engine cannot start")), qPrintable(message));
    }
};

int main(int argc, char **argv)
{
    preparePageEngine();
    QApplication app(argc, argv);
    ViewerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "viewer_test.moc"
