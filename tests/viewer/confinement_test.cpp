// A hostile course in the real viewer and engine: nothing outside the course
// folder can be read, nothing reaches the network or a local port, and the
// page cannot trap the reader.
#include "error.h"
#include "hangguard.h"
#include "pagestack.h"
#include "pageview.h"
#include "scriptdialog.h"
#include "webenginepageview.h"
#include "enginetestsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace tavenor;

namespace {
const QByteArray Secret = "SECRETO-4711";
}

// Receives what the viewer hands to the desktop's browser or mail program.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class ConfinementTest : public QObject {
    Q_OBJECT

    QTemporaryDir top;
    QString course;
    std::unique_ptr<PageView> view;
    QTcpServer tcp;
    QUdpSocket udp;
    UrlCatcher catcher;

    void write(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(enginetest::writeFile(course + QLatin1Char('/') + name, bytes));
    }

    QWebEngineView *engine() { return static_cast<WebEnginePageView *>(view.get())->view(); }

    bool load(const QString &address)
    {
        QSignalSpy finished(view.get(), &PageView::loadFinished);
        view->request(address);
        return finished.wait(20000);
    }

    QVariant js(const QString &script) { return enginetest::runScript(engine()->page(), script); }

    QString bodyText() { return js(QStringLiteral("document.body ? document.body.innerText : ''")).toString(); }

    // A real click (input event) on the element `selector` of the page on show.
    void click(const QString &selector)
    {
        const QVariantList box = js(QStringLiteral("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                                                   "return [r.left + r.width/2, r.top + r.height/2];})()")
                                        .arg(selector))
                                     .toList();
        QCOMPARE(box.size(), 2);
        QTest::mouseClick(engine()->focusProxy(), Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
    }

private slots:
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }

    void initTestCase()
    {
        QVERIFY(tcp.listen(QHostAddress::LocalHost));
        QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
        const QByteArray tcpPort = QByteArray::number(tcp.serverPort());
        const QByteArray udpPort = QByteArray::number(udp.localPort());
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");

        // The secret lies beside the course folder; links inside point at it.
        QFile secret(top.filePath(QStringLiteral("secreto.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write(Secret);
        secret.close();
        course = top.filePath(QStringLiteral("curso"));
        write(QStringLiteral("doc/present.htm"), "<html><head><title>Presentación</title></head><body>Hola</body></html>");
        write(QStringLiteral("datos.txt"), "DATOS-DEL-CURSO");
        QVERIFY(QFile::link(secret.fileName(), course + QStringLiteral("/doc/fuera.txt")));
        QVERIFY(QFile::link(top.path(), course + QStringLiteral("/doc/arriba")));

        // Every way a page might name a file outside: each fetch reports what it got.
        const QString secretPath = secret.fileName();
        const QStringList addresses = {
            QStringLiteral("../datos.txt"), // inside: must work
            QStringLiteral("file://") + secretPath,
            QStringLiteral("file:///etc/passwd"),
            QStringLiteral("/../secreto.txt"),
            QStringLiteral("../../secreto.txt"),
            QStringLiteral("..%2f..%2fsecreto.txt"),
            QStringLiteral("%2e%2e/%2e%2e/secreto.txt"),
            QStringLiteral("..\\\\..\\\\secreto.txt"),
            QStringLiteral("fuera.txt"),
            QStringLiteral("arriba/secreto.txt"),
            QStringLiteral("/"),
            QStringLiteral("./"),
        };
        QStringList quoted;
        for (const QString &a : addresses)
            quoted << QLatin1Char('\'') + a + QLatin1Char('\'');
        write(QStringLiteral("doc/lectura.htm"),
              "<html><body><script>\n"
              "window.results = {}; var pending = 0;\n"
              "[" + quoted.join(QLatin1Char(',')).toUtf8() + "].forEach(function (a) {\n"
              "  pending += 2;\n"
              "  function done() { if (--pending == 0) document.title = 'hecho'; }\n"
              "  fetch(a).then(function (r) { return r.text(); })\n"
              "    .then(function (t) { results['fetch ' + a] = 'ok:' + t; }, function () { results['fetch ' + a] = 'error'; })\n"
              "    .finally(done);\n"
              "  var x = new XMLHttpRequest();\n"
              "  try {\n"
              "    x.open('GET', a);\n"
              "    x.onload = function () { results['xhr ' + a] = 'ok:' + x.responseText; done(); };\n"
              "    x.onerror = function () { results['xhr ' + a] = 'error'; done(); };\n"
              "    x.send();\n"
              "  } catch (e) { results['xhr ' + a] = 'error'; done(); }\n"
              "});\n"
              "</script></body></html>");

        // Every way a page might reach the network or a local port.
        write(QStringLiteral("doc/red.htm"),
              "<html><head>"
              "<link rel='prefetch' href='http://127.0.0.1:" + tcpPort + "/prefetch'>"
              "<link rel='preconnect' href='http://127.0.0.1:" + tcpPort + "'>"
              "<link rel='stylesheet' href='http://127.0.0.1:" + tcpPort + "/estilo.css'>"
              "</head><body><img src='http://127.0.0.1:" + tcpPort + "/img.png'>"
              "<iframe src='http://127.0.0.1:" + tcpPort + "/marco'></iframe><script>\n"
              "try { new WebSocket('ws://127.0.0.1:" + tcpPort + "/'); } catch (e) {}\n"
              "try { fetch('http://127.0.0.1:" + tcpPort + "/fetch').catch(function(){}); } catch (e) {}\n"
              "try { navigator.sendBeacon('http://127.0.0.1:" + tcpPort + "/beacon', 'x'); } catch (e) {}\n"
              "try { new EventSource('http://127.0.0.1:" + tcpPort + "/events'); } catch (e) {}\n"
              "try { navigator.serviceWorker.register('sw.js').catch(function(){}); } catch (e) {}\n"
              "try {\n"
              "  var pc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:" + udpPort + "'},"
              "                                               {urls: 'turn:127.0.0.1:" + tcpPort + "', username: 'u', credential: 'c'}]});\n"
              "  pc.createDataChannel('d');\n"
              "  pc.createOffer().then(function (o) { return pc.setLocalDescription(o); });\n"
              "} catch (e) {}\n"
              "</script></body></html>");
        write(QStringLiteral("doc/sw.js"), "self.addEventListener('install', function(){});");

        write(QStringLiteral("doc/enlaces.htm"),
              "<html><body style='font-size: 30px'>"
              "<p><a id='archivo' href='file:///etc/passwd'>archivo</a></p>"
              "<p><a id='web' href='http://127.0.0.1:" + tcpPort + "/web'>web</a></p>"
              "<p><a id='correo' href='mailto:autor@example.org'>correo</a></p>"
              "</body></html>");
        write(QStringLiteral("doc/dialogos.htm"),
              "<html><body><script>"
              "for (var i = 0; i < 50; i++) alert('mensaje ' + i);"
              "for (var i = 0; i < 50; i++) confirm('seguro ' + i);"
              "document.title = 'fin';"
              "</script></body></html>");
        write(QStringLiteral("doc/bucle.htm"),
              "<html><head><title>bucle</title></head><body>"
              "<script>setTimeout(function () { for (;;) {} }, 50);</script></body></html>");
        write(QStringLiteral("doc/cuelga.htm"),
              "<html><head><title>cuelga</title></head><body><script>for (;;) {}</script></body></html>");
        write(QStringLiteral("doc/marcado.htm"),
              "<html><head><title><b>X</b> <img src=\"/dev/zero\"></title></head><body></body></html>");

        view.reset(createPageView(course));
        view->resize(600, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    void nothingOutsideTheCourseCanBeRead()
    {
        QVERIFY(load(QStringLiteral("file:///doc/lectura.htm")));
        QTRY_COMPARE_WITH_TIMEOUT(engine()->title(), QStringLiteral("hecho"), 15000);
        const QVariantMap results = js(QStringLiteral("window.results")).toMap();
        // What pages legitimately read keeps working.
        QCOMPARE(results.value(QStringLiteral("xhr ../datos.txt")).toString(), QStringLiteral("ok:DATOS-DEL-CURSO"));
        QVERIFY(results.size() >= 24);
        for (auto it = results.cbegin(); it != results.cend(); ++it) {
            const QString got = it.value().toString();
            QVERIFY2(!got.contains(QLatin1String(Secret)) && !got.contains(QLatin1String("root:")),
                     qPrintable(it.key() + QStringLiteral(" gave ") + got));
            // Folders are never listed.
            QVERIFY2(!got.contains(QLatin1String("datos.txt")) && !got.contains(QLatin1String("present.htm")),
                     qPrintable(it.key() + QStringLiteral(" gave ") + got));
        }
    }

    void pageListNamesOutsideAreRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("dot-dot") << QStringLiteral("file:///doc/../../secreto.txt");
        QTest::newRow("escaped slashes") << QStringLiteral("file:///doc/..%2f..%2fsecreto.txt");
        QTest::newRow("escaped dots") << QStringLiteral("file:///doc/%2e%2e/%2e%2e/secreto.txt");
        QTest::newRow("backslashes") << QStringLiteral("file:///doc/..\\..\\secreto.txt");
        QTest::newRow("link") << QStringLiteral("file:///doc/fuera.txt");
        QTest::newRow("link to a folder") << QStringLiteral("file:///doc/arriba/secreto.txt");
        QTest::newRow("other scheme") << QStringLiteral("http://127.0.0.1:1/");
    }

    void pageListNamesOutsideAreRefused()
    {
        QFETCH(QString, address);
        QVERIFY(load(address));
        const QString text = bodyText();
        QVERIFY2(text.contains(QStringLiteral("Esta dirección está fuera del curso")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String(Secret)));
    }

    void nothingReachesTheNetwork()
    {
        QVERIFY(load(QStringLiteral("file:///doc/red.htm")));
        QTest::qWait(3000);
        QVERIFY2(!tcp.hasPendingConnections(), "a page connected to a local port");
        QVERIFY2(!udp.hasPendingDatagrams(), "a page sent UDP to a local port");
    }

    void linksLeaveOnlyForTheDesktop()
    {
        QVERIFY(load(QStringLiteral("file:///doc/enlaces.htm")));
        click(QStringLiteral("#web"));
        QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 1, 5000);
        QCOMPARE(catcher.urls.first().path(), QStringLiteral("/web"));
        click(QStringLiteral("#correo"));
        QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 2, 5000);
        QCOMPARE(catcher.urls.last().scheme(), QStringLiteral("mailto"));
        QCOMPARE(engine()->url().path(), QStringLiteral("/doc/enlaces.htm"));
        QVERIFY(!tcp.hasPendingConnections());

        // A file address outside the course shows our refusal, never the file.
        QSignalSpy finished(view.get(), &PageView::loadFinished);
        click(QStringLiteral("#archivo"));
        QTRY_VERIFY_WITH_TIMEOUT(bodyText().contains(QStringLiteral("Esta dirección está fuera del curso")), 10000);
        QVERIFY(!bodyText().contains(QLatin1String("root:")));
    }

    void dialogLoopShowsOneDialog()
    {
        int dialogs = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<ScriptDialog *>(QApplication::activeModalWidget())) {
                ++dialogs;
                box->accept();
            }
        });
        closer.start(100);
        view->request(QStringLiteral("file:///doc/dialogos.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(engine()->title(), QStringLiteral("fin"), 20000);
        QCOMPARE(dialogs, 1);
    }

    void endlessScriptDoesNotStopTheNextPage_data()
    {
        QTest::addColumn<int>("hungFor"); // ms the loop has run when the next page is asked for
        QTest::newRow("long") << 1500;
        QTest::newRow("just started") << 150;
    }

    void endlessScriptDoesNotStopTheNextPage()
    {
        QFETCH(int, hungFor);
        QVERIFY(load(QStringLiteral("file:///doc/bucle.htm")));
        QTest::qWait(50 + hungFor); // the loop starts 50 ms after the load
        if (hungFor > 1000) // printing the hung page fails instead of waiting for ever
            QVERIFY_THROWS_EXCEPTION(Error, view->renderPdf());
        view->request(QStringLiteral("file:///doc/present.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(view->documentTitle(), QStringLiteral("Presentación"), 5000);
        QCOMPARE(bodyText(), QStringLiteral("Hola"));
    }

    // The engine may report the hung page's load as failed before it reports
    // its renderer gone. A page asked for between the two is the one that
    // loads, not the hung page again.
    void pageAskedForWhileAHungRendererEndsLoads()
    {
        view->request(QStringLiteral("file:///doc/cuelga.htm"));
        HangGuard *guard = static_cast<WebEnginePageView *>(view.get())->pages()->guard();
        QTRY_VERIFY_WITH_TIMEOUT(guard->isHung(), 10000);
        guard->load(engine()->url()); // ends the renderer
        emit engine()->page()->loadFinished(false);
        view->request(QStringLiteral("file:///doc/present.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(view->documentTitle(), QStringLiteral("Presentación"), 10000);
        QTest::qWait(1000); // and stays
        QCOMPARE(view->documentTitle(), QStringLiteral("Presentación"));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir home;
    enginetest::useHome(home);
    preparePageEngine();
    QApplication app(argc, argv);
    ConfinementTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "confinement_test.moc"
