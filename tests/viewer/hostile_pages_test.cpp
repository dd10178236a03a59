// The viewer on pages that misbehave: too large to serve, an address of megabytes, a renderer
// that dies, a script dialog of a hundred thousand lines, a page that asks before it is left.
// Each ends in something the reader can see and act on, in Spanish.
#include "pageview.h"
#include "scriptdialog.h"
#include "webenginepageview.h"
#include "enginetestsupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>

using namespace tavenor;

// Drives a real page view over a temporary course folder and checks what ends up on screen or in a
// dialog. `initTestCase` writes the pages and creates the one view that the tests share, so each
// test begins by loading the page it needs. Page text is read back by running script in the
// engine's page. Script dialogs block in a loop of their own, so those tests start a repeating
// timer before the request, and its handler inspects and answers the dialog from inside that loop.
class HostilePagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir course;
    // Declared after `course`, so the view is destroyed before the folder it serves is removed.
    std::unique_ptr<PageView> view;

    // A negative `size` leaves the file as written; otherwise it is cut or extended to that many
    // bytes. A failed QVERIFY here returns from this helper only, and the caller carries on.
    void write(const QString &name, const QByteArray &bytes, qint64 size = -1)
    {
        QVERIFY(enginetest::writeFile(course.filePath(name), bytes));
        if (size >= 0)
            QVERIFY(QFile::resize(course.filePath(name), size));
    }

    // The cast is unchecked: it relies on `createPageView` giving a `WebEnginePageView`, and on
    // `initTestCase` having run.
    QWebEngineView *engine() { return static_cast<WebEnginePageView *>(view.get())->view(); }

    // True once any load finishes within 20 s, whichever page it was, so callers check the content
    // themselves. `wait` counts only signals that arrive while it is waiting.
    bool load(const QString &address)
    {
        QSignalSpy finished(view.get(), &PageView::loadFinished);
        view->request(address);
        return finished.wait(20000);
    }

    QVariant js(const QString &script) { return enginetest::runScript(engine()->page(), script); }
    // Gives an empty string while the document has no body, so a polling check simply tries again.
    QString bodyText() { return js(QStringLiteral("document.body ? document.body.innerText : ''")).toString(); }

private slots:
    void initTestCase()
    {
        write(QStringLiteral("doc/a.htm"), "<html><head><title>A</title></head><body>Página A</body></html>");
        write(QStringLiteral("doc/b.htm"), "<html><head><title>B</title></head><body>Página B</body></html>");
        // 100 MiB, all but its first bytes a hole in the file.
        write(QStringLiteral("doc/enorme.htm"), "<html><body>", qint64(100) * 1024 * 1024);
        write(QStringLiteral("doc/aviso.htm"),
              "<html><head><title>Aviso</title></head><body><script>"
              "var lines = []; for (var i = 0; i < 100000; i++) lines.push('línea ' + i);"
              "alert(lines.join('\\n'));</script></body></html>");
        // The body's height puts page content under the click at (50, 50) that the leaving test
        // makes.
        write(QStringLiteral("doc/pregunta.htm"),
              "<html><head><title>Pregunta</title></head><body style='height: 400px'>"
              "<script>window.addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = ''; });"
              "</script><p id='p'>Con cambios</p></body></html>");
        view.reset(createPageView(course.path()));
        view->resize(500, 400);
        view->show();
    }

    void refusedPages_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("page over 64 MiB") << QStringLiteral("file:///doc/enorme.htm");
        QTest::newRow("address of 3 MB") << QStringLiteral("file:///doc/") + QString(3 * 1024 * 1024, u'x');
    }

    void refusedPages()
    {
        QFETCH(QString, address);
        // An ordinary page first, so that the refusal text left by the previous row cannot satisfy
        // the check below.
        QVERIFY(load(QStringLiteral("file:///doc/a.htm")));
        QVERIFY(load(address));
        QTRY_VERIFY_WITH_TIMEOUT(bodyText().contains(QStringLiteral("Esta dirección está fuera del curso")), 10000);
    }

    void deadRendererSaysSoAndTheNextPageLoads()
    {
        QVERIFY(load(QStringLiteral("file:///doc/a.htm")));
        const qint64 pid = engine()->page()->renderProcessPid();
        // A pid of 0 would make `kill` signal the test's own process group.
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(bodyText().contains(QStringLiteral("La página se ha cerrado")), 20000);
        QVERIFY(load(QStringLiteral("file:///doc/b.htm")));
        QTRY_COMPARE_WITH_TIMEOUT(view->documentTitle(), QStringLiteral("B"), 10000);
    }

    void longAlertFitsTheScreen()
    {
        QRect shown;
        QRect okButton;
        QString text;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<ScriptDialog *>(QApplication::activeModalWidget())) {
                shown = dialog->frameGeometry();
                // The button's rectangle is mapped into the dialog's coordinates, while `shown` is
                // in screen coordinates.
                if (auto *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok))
                    okButton = QRect(ok->mapTo(dialog, QPoint(0, 0)), ok->size());
                text = dialog->text();
                dialog->accept();
            }
        });
        answer.start(50);
        QVERIFY(load(QStringLiteral("file:///doc/aviso.htm")));
        QTRY_VERIFY_WITH_TIMEOUT(shown.isValid(), 20000);
        QVERIFY2(text.startsWith(QStringLiteral("línea 0\nlínea 1\n")), qPrintable(text.left(100)));
        QVERIFY2(text.count(u'\n') > 1000, // the engine shortens the message to about 10 KB
                 qPrintable(QString::number(text.count(u'\n'))));
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        QVERIFY2(shown.height() <= screen.height(), qPrintable(QString::number(shown.height())));
        // An unset QRect has its bottom at -1, which would pass the next check.
        QVERIFY(okButton.isValid());
        QVERIFY(okButton.bottom() < shown.height());
    }

    // The question before leaving is asked in Spanish; staying keeps the page, leaving leaves.
    void leavingAPageThatAsks()
    {
        QVERIFY(load(QStringLiteral("file:///doc/pregunta.htm")));
        // The engine asks only on a page the reader has used.
        QTest::mouseClick(engine()->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
        // The click is handled in the renderer's process, so it needs a moment to arrive.
        QTest::qWait(300);

        QString title;
        bool stay = true;
        QTimer answer;
        // `stay` is captured by reference, so this one timer answers both rounds.
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<ScriptDialog *>(QApplication::activeModalWidget())) {
                title = dialog->windowTitle();
                if (stay)
                    dialog->reject();
                else
                    dialog->accept();
            }
        });
        answer.start(50);
        view->request(QStringLiteral("file:///doc/b.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(title, QStringLiteral("¿Salir de esta página?"), 20000);
        QTest::qWait(3500); // longer than the hang guard looks at a renderer after a request
        QCOMPARE(view->documentTitle(), QStringLiteral("Pregunta"));
        QVERIFY(bodyText().contains(QStringLiteral("Con cambios")));

        stay = false;
        // Emptied so that the last comparison proves the question was asked a second time.
        title.clear();
        view->request(QStringLiteral("file:///doc/b.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(view->documentTitle(), QStringLiteral("B"), 20000);
        QCOMPARE(title, QStringLiteral("¿Salir de esta página?"));
    }
};

int main(int argc, char **argv)
{
    // Outlives the application and the test, which are destroyed before it, so the profile's
    // folders exist as long as the engine does.
    QTemporaryDir home;
    enginetest::useHome(home);
    preparePageEngine();
    QApplication app(argc, argv);
    HostilePagesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "hostile_pages_test.moc"
