// The real program, closed while its course search is indexing a hostile course (a page of
// megabytes of nested elements, a FIFO in a page's place): it ends within the bound, and a
// start right after the close opens a window of its own instead of handing over to the copy
// that is finishing.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "program.h"
#include "xwindows.h"

using namespace xwindows;

namespace {

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class ClosingEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir top;
    QTemporaryDir runtime;

    void start(Program &viewer, const QString &course)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), top.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), top.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        viewer.setProcessEnvironment(env);
        viewer.setWorkingDirectory(course);
        viewer.start(QStringLiteral(TAVENOR_EXE), {});
    }

    // The main window of `pid`, once the missing-video message has been answered.
    static QString mainWindowOf(qint64 pid)
    {
        QString window;
        const bool shown = QTest::qWaitFor([&] {
            for (const Window &box : windows(pid, QStringLiteral("Tavenor")))
                pressKeys(box.id, {QStringLiteral("Return")});
            const QList<Window> main = mainWindows(pid);
            window = main.isEmpty() ? QString() : main.first().id;
            return !window.isEmpty();
        }, 60000);
        return shown ? window : QString();
    }

private slots:
    void closesWhileIndexingAndHandsNothingOver()
    {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString course = top.filePath(QStringLiteral("curso"));
        QVERIFY(write(course + QStringLiteral("/indices.dat"), "Inicio\r\n\tGrande\r\n\tTubo\r\n"));
        QVERIFY(write(course + QStringLiteral("/paginas.txt"), "present.htm\r\ngrande.htm\r\ntubo.htm\r\n"));
        QVERIFY(write(course + QStringLiteral("/doc/present.htm"), "<title>Inicio</title><p>Hola</p>"));
        QVERIFY(write(course + QStringLiteral("/doc/grande.htm"),
                      "<title>Grande</title>" + QByteArray("<div>").repeated(1600000)));
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {course + QStringLiteral("/doc/tubo.htm")}), 0);

        Program first;
        start(first, course);
        QVERIFY(first.waitForStarted());
        const QString window = mainWindowOf(first.processId());
        QVERIFY(!window.isEmpty());

        pressKeys(window, {QStringLiteral("ctrl+shift+f")}); // the course search starts its index
        QVERIFY(QTest::qWaitFor([&] { return !windows(first.processId(), QStringLiteral("Buscar en el curso")).isEmpty(); },
                                20000));
        QTest::qWait(500);

        pressKeys(window, {QStringLiteral("alt+c")}); // "&Cerrar"
        QElapsedTimer sinceClose;
        sinceClose.start();
        // Started as soon as the window has gone, while the first copy may still be finishing.
        QVERIFY(QTest::qWaitFor([&] { return mainWindows(first.processId()).isEmpty(); }, 20000));
        Program second;
        start(second, course);
        QVERIFY(second.waitForStarted());

        QVERIFY(first.waitForFinished(20000));
        const qint64 exitMs = sinceClose.elapsed();
        qInfo("the first copy ended %lld ms after the close", static_cast<long long>(exitMs));
        QCOMPARE(first.exitCodeIgnoringLeakCheckerCrash(), 0);
        QVERIFY2(exitMs <= 3000, "the program outlived its main window by more than the bound (2 s, and 1 s for the test)");

        // The second start did not hand over to the copy that was finishing: it has its own window.
        const QString secondWindow = mainWindowOf(second.processId());
        QVERIFY2(!secondWindow.isEmpty(), "the second start showed no window");
        pressKeys(secondWindow, {QStringLiteral("alt+c")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCodeIgnoringLeakCheckerCrash(), 0);
    }
};

QTEST_GUILESS_MAIN(ClosingEndToEnd)
#include "closing_e2e_test.moc"
