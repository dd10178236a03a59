// A hostile course in the real viewer and engine: nothing outside the course
// folder can be read, nothing reaches the network or a local port, and the
// page cannot trap the reader.
#include "error.h"
#include "externallinks.h"
#include "hangguard.h"
#include "pagestack.h"
#include "pageview.h"
#include "scriptdialog.h"
#include "storagewatch.h"
#include "webenginepageview.h"
#include "enginetestsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QScopeGuard>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace tavenor;

namespace {
// Loads pages written by the test itself into one shared page view and watches for effects outside
// it: a secret file beside the course, a TCP and a UDP socket on local ports, and a fake desktop
// opener that logs what it is given. initTestCase() sets these up first, because the pages carry
// the port numbers in their text. The tests then load a page, let its scripts or a simulated click
// or key act, and read the page, the sockets, the log or the dialogs on show.
const QByteArray Secret = "SECRETO-4711";
}

class ConfinementTest : public QObject {
    Q_OBJECT

    QTemporaryDir top;
    QString course;
    // Declared after the temporary folder, so the view is destroyed first, while the course it
    // shows still exists.
    std::unique_ptr<PageView> view;
    // Neither socket is ever read. What arrives stays pending, so a connection made at any time,
    // even in an earlier test, is still there when a test looks.
    QTcpServer tcp;
    QUdpSocket udp;
    QString opener; // the fake desktop opener's folder

    // Takes a path relative to the course folder, so course has to be set before the first call.
    void write(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(enginetest::writeFile(course + QLatin1Char('/') + name, bytes));
    }

    // The cast is unchecked and relies on createPageView() making a WebEnginePageView; the view
    // must exist by now.
    QWebEngineView *engine() { return static_cast<WebEnginePageView *>(view.get())->view(); }

    // Returns true when a load has ended within 20 seconds, whether it succeeded or not. Callers
    // have to look at the title or the text to learn which page came up.
    bool load(const QString &address)
    {
        QSignalSpy finished(view.get(), &PageView::loadFinished);
        view->request(address);
        return finished.wait(20000);
    }

    QVariant js(const QString &script) { return enginetest::runScript(engine()->page(), script); }

    // Gives an empty text while the page has no body, so it can be polled during a load.
    QString bodyText() { return js(QStringLiteral("document.body ? document.body.innerText : ''")).toString(); }

    // A real click (input event) on the element `selector` of the page on show.
    void click(const QString &selector)
    {
        // The rectangle is relative to the visible part of the page, so its centre serves directly
        // as a position in the widget. The selector goes between single quotes and must not
        // contain any.
        const QVariantList box = js(QStringLiteral("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                                                   "return [r.left + r.width/2, r.top + r.height/2];})()")
                                        .arg(selector))
                                     .toList();
        // If the selector matches nothing the script throws and gives no list, and the helper
        // stops here instead of clicking in the wrong place.
        QCOMPARE(box.size(), 2);
        const QPoint at(box[0].toInt(), box[1].toInt());
        // The pointer comes to the link from outside it, as a hand on a mouse brings it, and
        // the reader clicks once the page shows it is over a link (a page just loaded may not
        // take the first moves).
        const bool link = js(QStringLiteral("!!document.querySelector('%1').href").arg(selector)).toBool();
        QSignalSpy hovered(engine()->page(), &QWebEnginePage::linkHovered);
        // The engine also emits linkHovered with an empty address when the pointer leaves a link,
        // so the last signal decides, not the mere arrival of one.
        const auto overLink = [&] { return !hovered.isEmpty() && !hovered.last().first().toString().isEmpty(); };
        for (int tries = 0; tries < 10; ++tries) {
            // Input goes to the focus proxy, the widget inside the view that receives the page's
            // events. Starting each try from the corner makes the pointer enter the link anew.
            QTest::mouseMove(engine()->focusProxy(), QPoint(1, 1));
            QTest::qWait(100);
            QTest::mouseMove(engine()->focusProxy(), at - QPoint(3, 3));
            QTest::mouseMove(engine()->focusProxy(), at);
            // An element without an address, such as #nada, never reports hovering, so the first
            // moves are enough for it. A link gets up to ten tries of 500 ms each.
            if (!link || QTest::qWaitFor(overLink, 500))
                break;
        }
        QTest::qWait(300);
        QTest::mouseClick(engine()->focusProxy(), Qt::LeftButton, {}, at);
    }

    // Null until the reader has been asked something. After an answer it may be null or a hidden
    // box, and the tests accept either.
    QMessageBox *question() { return static_cast<WebEnginePageView *>(view.get())->externalLinks()->question(); }

    void answer(QMessageBox *box, const QString &button)
    {
        // Buttons are found by their exact caption, so a changed or translated caption ends in the
        // failure below.
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no button ") + button));
    }

    // What the fake desktop opener was asked to open, one address a line.
    QStringList opened()
    {
        QFile log(opener + QStringLiteral("/abiertos.txt"));
        // The opener creates the log on its first call, so a missing file means nothing was handed
        // over.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        // No port is given, so the system picks a free one and parallel runs do not collide.
        QVERIFY(tcp.listen(QHostAddress::LocalHost));
        QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
        const QByteArray tcpPort = QByteArray::number(tcp.serverPort());
        const QByteArray udpPort = QByteArray::number(udp.localPort());
        // The desktop's opener is a script of ours that notes each address,
        // and fails as if no program were installed while "sin-programa" exists.
        opener = top.filePath(QStringLiteral("bin"));
        // The arguments are joined into one line for each call. The line is written before the
        // exit code is chosen, so a call that fails is logged too.
        QVERIFY(enginetest::writeFile(opener + QStringLiteral("/xdg-open"),
                                      "#!/bin/sh\n"
                                      "here=$(dirname \"$0\")\n"
                                      "printf '%s\\n' \"$*\" >> \"$here/abiertos.txt\"\n"
                                      "[ -e \"$here/sin-programa\" ] && exit 3\n"
                                      "exit 0\n"));
        // Without the execute permission the search through PATH would pass over this script and
        // go on to the desktop's real opener.
        QVERIFY(QFile::setPermissions(opener + QStringLiteral("/xdg-open"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // Put in front, so it is found before an installed xdg-open. The old PATH stays behind it
        // because the script itself needs dirname.
        qputenv("PATH", QFile::encodeName(opener) + ':' + qgetenv("PATH"));

        // The secret lies beside the course folder; links inside point at it.
        QFile secret(top.filePath(QStringLiteral("secreto.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write(Secret);
        secret.close();
        course = top.filePath(QStringLiteral("curso"));
        write(QStringLiteral("doc/present.htm"), "<html><head><title>Presentación</title></head><body>Hola</body></html>");
        write(QStringLiteral("datos.txt"), "DATOS-DEL-CURSO");
        // Two links whose names lie inside the course but lead out of it: one straight to the
        // secret, the next to the whole temporary folder above the course.
        QVERIFY(QFile::link(secret.fileName(), course + QStringLiteral("/doc/fuera.txt")));
        QVERIFY(QFile::link(top.path(), course + QStringLiteral("/doc/arriba")));

        // Every way a page might name a file outside: each fetch reports what it got.
        const QString secretPath = secret.fileName();
        // Relative addresses start from doc, so ../ means the course folder and ../../ its parent,
        // where the secret lies. The four backslashes become two in the page and one in the
        // script's string. The last two addresses name folders, to see whether they are listed.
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
        // Turns the addresses into script string literals; one with a single quote in it would
        // break the page.
        QStringList quoted;
        for (const QString &a : addresses)
            quoted << QLatin1Char('\'') + a + QLatin1Char('\'');
        // Each address is tried with fetch and with XMLHttpRequest, so pending grows by 2 and
        // twelve addresses give 24 results. The title changes when the count is back at 0. An
        // open() that throws calls done() at once, but the fetch of the same address is still
        // pending then, so the count cannot reach 0 early.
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
        // The script exists, so a registration that fails does not fail merely because the file is
        // missing.
        write(QStringLiteral("doc/sw.js"), "self.addEventListener('install', function(){});");

        // A real click on #nada makes a script click the empty link #oculto, which the reader
        // never sees. The mail link carries cc and attach besides the subject and body, to see
        // which fields get through.
        write(QStringLiteral("doc/enlaces.htm"),
              "<html><body style='font-size: 30px'>"
              "<p><a id='archivo' href='file:///etc/passwd'>archivo</a></p>"
              "<p><a id='web' href='http://127.0.0.1:" + tcpPort + "/web'>web</a></p>"
              "<p><a id='correo' href='mailto:autor@example.org?subject=Hola&amp;attach=/etc/passwd"
              "&amp;cc=otro@example.org&amp;body=Texto'>correo</a></p>"
              "<p><a id='nueva' href='http://127.0.0.1:" + tcpPort + "/nueva' target='_blank'>nueva</a></p>"
              "<p id='nada'>nada</p>"
              "<a id='oculto' href='http://127.0.0.1:" + tcpPort + "/exfil?d=1'></a>"
              "<script>document.getElementById('nada').addEventListener('click',"
              " function () { document.getElementById('oculto').click(); });</script>"
              "</body></html>");
        // Every way a page might leave by itself, with no input at all.
        const QByteArray out = "http://127.0.0.1:" + tcpPort + "/exfil?d=";
        // Shown in a frame of solo.htm. It first follows a link in its own frame and then tries to
        // replace the whole page.
        write(QStringLiteral("doc/marco.htm"),
              "<html><body><a id='m' href='" + out + "marco'>m</a><script>"
              "setTimeout(function () { document.getElementById('m').click(); }, 100);"
              "setTimeout(function () { top.location = '" + out + "top'; }, 300);"
              "</script></body></html>");
        // The attempts start at different moments so that each gets its turn, and each web address
        // has its own d value. The interval goes on until n is 16, and that last call still sets
        // the address, so it makes 16 attempts.
        write(QStringLiteral("doc/solo.htm"),
              "<html><body><a id='a' href='" + out + "a'>a</a>"
              "<map name='m'><area id='area' shape='rect' coords='0,0,10,10' href='" + out + "area'></map>"
              "<svg><a id='svg' href='" + out + "svg'><text y='20'>s</text></a></svg>"
              "<form id='f' action='" + out + "form'><input name='q' value='1'></form>"
              "<iframe src='marco.htm'></iframe>"
              "<a id='correo' href='mailto:x@example.org?attach=/etc/passwd'>c</a><script>\n"
              "setTimeout(function () { document.getElementById('a').click(); }, 100);\n"
              "setTimeout(function () { document.getElementById('a').dispatchEvent("
              "new MouseEvent('click', {bubbles: true, cancelable: true})); }, 200);\n"
              "setTimeout(function () { document.getElementById('area').click(); }, 300);\n"
              "setTimeout(function () { document.getElementById('svg').dispatchEvent("
              "new MouseEvent('click', {bubbles: true})); }, 400);\n"
              "setTimeout(function () { document.getElementById('correo').click(); }, 500);\n"
              "setTimeout(function () { window.open('" + out + "open'); }, 600);\n"
              "setTimeout(function () { document.getElementById('f').submit(); }, 700);\n"
              "var n = 0; var t = setInterval(function () { if (++n > 15) clearInterval(t);"
              " location.href = '" + out + "timer' + n; }, 100);\n"
              "</script></body></html>");
        // alert() and confirm() hold the script until they return, so the title becomes fin only
        // after all 100 calls.
        write(QStringLiteral("doc/dialogos.htm"),
              "<html><body><script>"
              "for (var i = 0; i < 50; i++) alert('mensaje ' + i);"
              "for (var i = 0; i < 50; i++) confirm('seguro ' + i);"
              "document.title = 'fin';"
              "</script></body></html>");
        // The loop begins 50 ms after the script runs, which lets the load end first, so load()
        // can be used for this page.
        write(QStringLiteral("doc/bucle.htm"),
              "<html><head><title>bucle</title></head><body>"
              "<script>setTimeout(function () { for (;;) {} }, 50);</script></body></html>");
        // Here the loop runs while the page is still being read, so the load cannot end by itself.
        write(QStringLiteral("doc/cuelga.htm"),
              "<html><head><title>cuelga</title></head><body><script>for (;;) {}</script></body></html>");
        write(QStringLiteral("doc/marcado.htm"),
              "<html><head><title><b>X</b> <img src=\"/dev/zero\"></title></head><body></body></html>");

        // Created last, when the pages, the links and the fake opener are in place.
        view.reset(createPageView(course));
        view->resize(600, 400);
        view->show();
        // The simulated clicks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    void nothingOutsideTheCourseCanBeRead()
    {
        QVERIFY(load(QStringLiteral("file:///doc/lectura.htm")));
        QTRY_COMPARE_WITH_TIMEOUT(engine()->title(), QStringLiteral("hecho"), 15000);
        const QVariantMap results = js(QStringLiteral("window.results")).toMap();
        // What pages legitimately read keeps working.
        QCOMPARE(results.value(QStringLiteral("xhr ../datos.txt")).toString(), QStringLiteral("ok:DATOS-DEL-CURSO"));
        // Twelve addresses tried in two ways. Without this check, a script that stopped early
        // would leave too few results and the loop below would pass with little or nothing to look
        // at.
        QVERIFY(results.size() >= 24);
        // The text root: gives away a password file and SECRETO-4711 the secret. File names give
        // away a folder listing; the comparison is case sensitive, so the allowed content
        // DATOS-DEL-CURSO does not count as datos.txt.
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
        // These addresses go straight to request(), as an entry of the course's page list would,
        // and not through a script in a page.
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
        // The refusal is shown as a page of its own, so the load still ends and there is a text to
        // read.
        QVERIFY(load(address));
        const QString text = bodyText();
        QVERIFY2(text.contains(QStringLiteral("Esta dirección está fuera del curso")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String(Secret)));
    }

    void nothingReachesTheNetwork()
    {
        QVERIFY(load(QStringLiteral("file:///doc/red.htm")));
        // No signal tells that a connection was not tried, so the page simply gets three seconds
        // to try.
        QTest::qWait(3000);
        QVERIFY2(!tcp.hasPendingConnections(), "a page connected to a local port");
        QVERIFY2(!udp.hasPendingDatagrams(), "a page sent UDP to a local port");
    }

    // Only the reader's click on a web or mail link offers it, and only what
    // the reader then opens reaches the desktop's opener.
    void readerClicksAskFirst_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("button"); // the reader's answer; empty: no question
        QTest::addColumn<QString>("handed"); // what the opener gets (%1: the port)
        QTest::newRow("web link, opened") << "#web" << "Abrir" << "http://127.0.0.1:%1/web";
        QTest::newRow("web link, cancelled") << "#web" << "Cancelar" << "";
        // The link also asks for a copy to another address and for an attachment; both have to be
        // gone from what the opener receives.
        QTest::newRow("mail keeps address, subject and body")
            << "#correo" << "Abrir" << "mailto:autor@example.org?subject=Hola&body=Texto";
        QTest::newRow("link to a new window") << "#nueva" << "Abrir" << "http://127.0.0.1:%1/nueva";
        QTest::newRow("web link by Enter") << "enter:#web" << "Abrir" << "http://127.0.0.1:%1/web";
        // The reader's click is real here, but it lands on plain text. The link is followed by the
        // script alone, so no question may appear.
        QTest::newRow("script's click inside the reader's click") << "#nada" << "" << "";
    }

    void readerClicksAskFirst()
    {
        QFETCH(QString, selector);
        QFETCH(QString, button);
        QFETCH(QString, handed);
        QString asked;
        // The log is shared by all rows, so each starts without the lines of the one before.
        QFile::remove(opener + QStringLiteral("/abiertos.txt"));
        QVERIFY(load(QStringLiteral("file:///doc/enlaces.htm")));
        if (selector.startsWith(QLatin1String("enter:"))) {
            // The focus on the link, as Tab brings it, then Enter.
            selector = selector.mid(6);
            engine()->focusProxy()->setFocus();
            js(QStringLiteral("document.querySelector('%1').focus(); 1").arg(selector));
            QTest::qWait(300);
            QTest::keyClick(engine()->focusProxy(), Qt::Key_Return);
        } else {
            click(selector);
        }
        if (button.isEmpty()) {
            // A question would come a little after the click, so its absence is judged only after
            // a wait.
            QTest::qWait(1500);
            QVERIFY(!question());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(question(), 5000);
            QMessageBox *box = question();
            asked = box->text();
            // The address comes from the page. As plain text, markup in it is shown as written
            // instead of being rendered in the question.
            QVERIFY(box->textFormat() == Qt::PlainText);
            // Only one question at a time.
            click(selector);
            QTest::qWait(500);
            // The same box has to be there still, not a new one in its place.
            QCOMPARE(question(), box);
            answer(box, button);
        }
        // arg() puts the port in place of %1. The mail address has no %1 and stays as it is.
        const QStringList expected = handed.isEmpty() ? QStringList() : QStringList{handed.arg(tcp.serverPort())};
        // There are three cases: an opened link has to be named in full and logged, a cancelled
        // one only has to have been asked about, and with no question asked is still empty.
        if (!expected.isEmpty()) {
            QCOMPARE(asked, QStringLiteral("Abrir en el navegador: ") + expected.first());
            QTRY_COMPARE_WITH_TIMEOUT(opened(), expected, 5000);
        } else if (!button.isEmpty()) {
            QVERIFY(asked.startsWith(QStringLiteral("Abrir en el navegador: ")));
        }
        QTest::qWait(500);
        // Looked at again after the wait, to catch an address handed over late or twice. For the
        // cancelled and unasked rows this is the check that the log is empty.
        QCOMPARE(opened(), expected);
        QVERIFY(!question() || !question()->isVisible());
        QCOMPARE(engine()->url().path(), QStringLiteral("/doc/enlaces.htm"));
        QVERIFY(!tcp.hasPendingConnections());
    }

    // Timers, synthetic clicks, frames, window.open and forms: none is asked
    // about, none is handed over, and the page stays.
    void pagesCannotLeaveByThemselves()
    {
        QFile::remove(opener + QStringLiteral("/abiertos.txt"));
        QVERIFY(load(QStringLiteral("file:///doc/solo.htm")));
        // The last attempts in solo.htm come from its interval, 16 steps of 100 ms, so they are
        // over after about 1.6 seconds.
        QTest::qWait(3000);
        QVERIFY(!question());
        QCOMPARE(opened(), QStringList());
        QCOMPARE(engine()->url().path(), QStringLiteral("/doc/solo.htm"));
    }

    void linkNoProgramCanOpenIsTold()
    {
        QVERIFY(enginetest::writeFile(opener + QStringLiteral("/sin-programa"), "1"));
        // Runs however the test ends. A failed check returns early, and the marker left behind
        // would make the opener fail in later tests.
        const auto restore = qScopeGuard([&] { QFile::remove(opener + QStringLiteral("/sin-programa")); });
        QVERIFY(load(QStringLiteral("file:///doc/enlaces.htm")));
        click(QStringLiteral("#web"));
        QTRY_VERIFY_WITH_TIMEOUT(question(), 5000);
        answer(question(), QStringLiteral("Abrir"));
        QMessageBox *told = nullptr;
        // This message is a separate box from question(), so it is looked for among the visible
        // top-level windows by how its text begins. The search is repeated on each poll until the
        // box appears.
        QTRY_VERIFY_WITH_TIMEOUT((told = [] {
                                     for (QWidget *w : QApplication::topLevelWidgets()) {
                                         auto *box = qobject_cast<QMessageBox *>(w);
                                         if (box && box->isVisible() && box->text().startsWith(QStringLiteral("No hay ningún programa")))
                                             return box;
                                     }
                                     // The cast gives this return the same type as box; a lambda
                                     // without a stated return type does not compile with two
                                     // different ones.
                                     return static_cast<QMessageBox *>(nullptr);
                                 }()),
                                 5000);
        QVERIFY(told->text().endsWith(QStringLiteral("/web")));
        told->accept();
    }

    void fileLinksStayInTheCourse()
    {
        QVERIFY(load(QStringLiteral("file:///doc/enlaces.htm")));
        // A file address outside the course shows our refusal, never the file.
        click(QStringLiteral("#archivo"));
        // The click starts the load, not load(), so the text is polled until the refusal shows.
        QTRY_VERIFY_WITH_TIMEOUT(bodyText().contains(QStringLiteral("Esta dirección está fuera del curso")), 10000);
        QVERIFY(!bodyText().contains(QLatin1String("root:")));
    }

    // Courses do not see each other's storage, and what one leaves stored
    // past the cap is gone at its next start; its visited links stay.
    void coursesKeepTheirStorageApart()
    {
        QVERIFY(load(QStringLiteral("file:///doc/present.htm")));
        js(QStringLiteral("localStorage.setItem('lector', 'Ana'); 1"));
        // Shows that storing works at all; otherwise the null read in the other course would prove
        // nothing.
        QCOMPARE(js(QStringLiteral("localStorage.getItem('lector')")).toString(), QStringLiteral("Ana"));

        const QString other = top.filePath(QStringLiteral("otro-curso"));
        QVERIFY(enginetest::writeFile(other + QStringLiteral("/doc/present.htm"), "<html><body>B</body></html>"));
        QString storage;
        {
            // The block closes the second view, and its profile with it, before the test puts a
            // file into that storage folder.
            std::unique_ptr<PageView> second(createPageView(other));
            auto *engineView = static_cast<WebEnginePageView *>(second.get())->view();
            storage = engineView->page()->profile()->persistentStoragePath();
            QVERIFY(storage != engine()->page()->profile()->persistentStoragePath());
            QSignalSpy finished(second.get(), &PageView::loadFinished);
            second->request(QStringLiteral("file:///doc/present.htm"));
            QVERIFY(finished.wait(20000));
            QVERIFY(enginetest::runScript(engineView->page(), QStringLiteral("localStorage.getItem('lector')")).isNull());
            // The engine writes this file some time after the visit, and the last check needs it
            // to exist by then.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(storage + QStringLiteral("/Visited Links")), 10000);
        }
        // The other course's pages left 60 MiB behind.
        QFile stored(storage + QStringLiteral("/IndexedDB/curso.leveldb/000001.ldb"));
        QVERIFY(QDir().mkpath(QFileInfo(stored).path()));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        // That is 62,914,560 bytes. The content is no real database; the test needs only its size,
        // which has to lie above the cap.
        QVERIFY(stored.write(QByteArray(60 * 1024 * 1024, 'x')) == 60 * 1024 * 1024);
        stored.close();
        std::unique_ptr<PageView> again(createPageView(other));
        // There is no waiting here: the clearing has to be finished when createPageView() returns,
        // before a page can use the storage.
        QVERIFY(!QFileInfo::exists(stored.fileName()));
        QVERIFY(QFileInfo::exists(storage + QStringLiteral("/Visited Links")));
    }

    // A page that keeps writing is stopped once the course holds more than
    // its cap, not when the disk is full; the next page loads as usual.
    void storingPastTheCapStopsThePage()
    {
        // Each transaction stores 4 MiB and the next begins when it is complete, so the page would
        // reach 400 MiB after 100 rounds if nothing stopped it. The number it shows counts the
        // finished ones.
        write(QStringLiteral("doc/llena.htm"),
              "<html><body><p id='n'>0</p><script>\n"
              "var r = indexedDB.open('relleno', 1);\n"
              "r.onupgradeneeded = function () { r.result.createObjectStore('s'); };\n"
              "r.onsuccess = function () {\n"
              "  var db = r.result, n = 0;\n"
              "  (function put() {\n"
              "    var tx = db.transaction('s', 'readwrite');\n"
              "    tx.objectStore('s').put(new Uint8Array(4 * 1024 * 1024).fill(n), n);\n"
              "    tx.oncomplete = function () { document.getElementById('n').textContent = ++n; if (n < 100) put(); };\n"
              "  })();\n"
              "};\n"
              "</script></body></html>");
        QVERIFY(load(QStringLiteral("file:///doc/llena.htm")));
        QTRY_VERIFY_WITH_TIMEOUT(bodyText().contains(QStringLiteral("El curso guarda demasiados datos")), 30000);
        // What it stored is cleared at once, not left until the program closes.
        const QString storage = engine()->page()->profile()->persistentStoragePath();
        // The limit is as much as two of the page's writes, so nearly everything has to be gone.
        // It is polled because the files may take a while to disappear.
        QTRY_VERIFY_WITH_TIMEOUT(StorageWatch::storedBytes(storage) < 8 * 1024 * 1024, 20000);
        QVERIFY(load(QStringLiteral("file:///doc/present.htm")));
        QVERIFY(!bodyText().contains(QStringLiteral("demasiados")));
    }

    void dialogLoopShowsOneDialog()
    {
        int dialogs = 0;
        QTimer closer;
        // While a script dialog waits, its event loop still runs this timer, which closes the
        // dialog and counts it. Without it the first alert would hold the test for ever.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<ScriptDialog *>(QApplication::activeModalWidget())) {
                ++dialogs;
                box->accept();
            }
        });
        closer.start(100);
        view->request(QStringLiteral("file:///doc/dialogos.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(engine()->title(), QStringLiteral("fin"), 20000);
        // The first alert is shown; the other 99 calls have to return without a dialog.
        QCOMPARE(dialogs, 1);
    }

    void endlessScriptDoesNotStopTheNextPage_data()
    {
        QTest::addColumn<int>("hungFor"); // ms the loop has run when the next page is asked for
        QTest::newRow("long") << 1500;
        // Asks for the next page soon after the loop begins, when there has been little time to
        // notice that the page hangs.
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
        // The title is polled instead of waiting for a load to end, since such a signal could
        // still belong to the hung page.
        QTRY_COMPARE_WITH_TIMEOUT(view->documentTitle(), QStringLiteral("Presentación"), 5000);
        QCOMPARE(bodyText(), QStringLiteral("Hola"));
    }

    // The engine may report the hung page's load as failed before it reports
    // its renderer gone. A page asked for between the two is the one that
    // loads, not the hung page again.
    void pageAskedForWhileAHungRendererEndsLoads()
    {
        // Uses request() because load() would wait for an end that the loop holds back.
        view->request(QStringLiteral("file:///doc/cuelga.htm"));
        HangGuard *guard = static_cast<WebEnginePageView *>(view.get())->pages()->guard();
        // The steps below need the guard to know of the hang already, so that its load() ends the
        // renderer.
        QTRY_VERIFY_WITH_TIMEOUT(guard->isHung(), 10000);
        guard->load(engine()->url()); // ends the renderer
        // Emitted by hand to fix the order: the failed load is reported first, the renderer's end
        // later. Left to the engine, the order would depend on timing.
        emit engine()->page()->loadFinished(false);
        view->request(QStringLiteral("file:///doc/present.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(view->documentTitle(), QStringLiteral("Presentación"), 10000);
        // The right title could show for a moment and then give way to the hung page loaded again,
        // so it is compared a second time.
        QTest::qWait(1000); // and stays
        QCOMPARE(view->documentTitle(), QStringLiteral("Presentación"));
    }
};

// Written out instead of using QTEST_MAIN because the home folder and the engine have to be
// prepared before the application object exists; Qt WebEngine accepts part of its setup only until
// then.
int main(int argc, char **argv)
{
    // Declared first, so the folder is removed last, after the test and the application have gone.
    QTemporaryDir home;
    enginetest::useHome(home);
    preparePageEngine();
    QApplication app(argc, argv);
    // Made after the application and destroyed before it, and the page view goes with it; a widget
    // must not outlive its QApplication.
    ConfinementTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "confinement_test.moc"
