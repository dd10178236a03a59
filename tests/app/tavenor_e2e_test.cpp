// The real program under its own X server: the single-copy rules, start-up
// failure, the presentation before the main window, the exit code.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "program.h"
#include "xwindows.h"

#include <csignal>

using namespace xwindows;

namespace {

bool minimised(const QString &window)
{
    return command(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")})
        .contains(QStringLiteral("Iconic"));
}

} // namespace

class TavenorEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    QTemporaryDir course;
    QString exe = QStringLiteral(TAVENOR_EXE);
    std::vector<std::unique_ptr<Program>> started;

    Program *start(const QString &program, const QString &folder, const QStringList &env = {})
    {
        auto p = std::make_unique<Program>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const QString &kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p->setProcessEnvironment(e);
        p->setWorkingDirectory(folder);
        p->start(program, {});
        p->waitForStarted();
        started.push_back(std::move(p));
        return started.back().get();
    }

    // Starts the program on a course without video and waits for its main window.
    Program *startReady(const QString &program)
    {
        Program *p = start(program, course.path());
        // The missing video is announced once; answer the box until the
        // main window is there (a key sent before the box takes input is lost).
        // Callers check with waitReady(), which fails the test if it never came.
        if (!QTest::qWaitFor([&] {
                for (const Window &box : windows(p->processId(), QStringLiteral("Tavenor")))
                    pressKeys(box.id, {QStringLiteral("Return")});
                return !mainWindows(p->processId()).isEmpty();
            }, 60000))
            qWarning("no main window within 60 s");
        return p;
    }

    bool waitReady(QProcess *p)
    {
        return QTest::qWaitFor([&] { return !mainWindows(p->processId()).isEmpty(); }, 60000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(exe).isExecutable());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString demo = QStringLiteral(TAVENOR_SOURCE_DIR "/course");
        QVERIFY(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), demo + QStringLiteral("/."), course.path()}) == 0);
        QFile::remove(course.filePath(QStringLiteral("Present.avi")));
    }

    void cleanup() { endAll(started); }

    void closesWithExitCodeZero()
    {
        Program *p = startReady(exe);
        QVERIFY(waitReady(p));
        // Alt+C is the "&Cerrar" button of the menu tool bar.
        pressKeys(mainWindows(p->processId()).first().id, {QStringLiteral("alt+c")});
        QVERIFY(p->waitForFinished(15000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCodeIgnoringLeakCheckerCrash(), 0);
    }

    void secondCopyHandsOverAndLeaves()
    {
        Program *first = startReady(exe);
        QVERIFY(waitReady(first));
        const QString window = mainWindows(first->processId()).first().id;
        Program *second = start(exe, course.path());
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitCodeIgnoringLeakCheckerCrash(), 0);
        QCOMPARE(mainWindows(first->processId()).size(), 1);
        QVERIFY(!minimised(window));
        QCOMPARE(first->state(), QProcess::Running);
    }

    void minimisedCopyIsRestored()
    {
        QProcess wm;
        wm.start(QStringLiteral("openbox"), {});
        QVERIFY(wm.waitForStarted());
        const auto stopWm = qScopeGuard([&] { wm.terminate(); wm.waitForFinished(5000); });
        QTest::qWait(500);

        Program *first = startReady(exe);
        QVERIFY(waitReady(first));
        const QString window = mainWindows(first->processId()).first().id;
        command(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
        QTRY_VERIFY_WITH_TIMEOUT(minimised(window), 10000);

        Program *second = start(exe, course.path());
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitCodeIgnoringLeakCheckerCrash(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!minimised(window), 10000);
        QCOMPARE(mainWindows(first->processId()).size(), 1);
    }

    void differentBaseNamesRunSideBySide()
    {
        QTemporaryDir bin;
        const QString other = bin.filePath(QStringLiteral("visor"));
        QVERIFY(QFile::copy(exe, other));
        QFile::setPermissions(other, QFile::permissions(exe));
        Program *first = startReady(exe);
        QVERIFY(waitReady(first));
        Program *second = startReady(other);
        QVERIFY(waitReady(second));
        QCOMPARE(first->state(), QProcess::Running);
    }

    void killedCopyLeavesNoGuard()
    {
        Program *first = startReady(exe);
        QVERIFY(waitReady(first));
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(5000));
        Program *next = startReady(exe);
        QVERIFY(waitReady(next));
    }

    void startUpFailureReportsAndExitsOne()
    {
        Program *p = start(exe, course.path(), {QStringLiteral("QTWEBENGINEPROCESS_PATH=/nonexistent/QtWebEngineProcess")});
        QVERIFY(QTest::qWaitFor([&] { return !windows(p->processId(), QStringLiteral("Application Error")).isEmpty(); }, 30000));
        QVERIFY(mainWindows(p->processId()).isEmpty());
        pressKeys(windows(p->processId(), QStringLiteral("Application Error")).first().id, {QStringLiteral("Return")});
        QVERIFY(p->waitForFinished(15000));
        QCOMPARE(p->exitCode(), 1);
    }

    void presentationComesFirstAndAlone()
    {
        QTemporaryDir withVideo;
        QVERIFY(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), course.path() + QStringLiteral("/."), withVideo.path()}) == 0);
        QVERIFY(QFile::copy(QStringLiteral(TAVENOR_SOURCE_DIR "/course/Present.avi"), withVideo.filePath(QStringLiteral("Present.avi"))));
        Program *p = start(exe, withVideo.path());
        QList<Window> presentation;
        QVERIFY(QTest::qWaitFor([&] {
            presentation = windows(p->processId(), QStringLiteral("ORVANEL"));
            return !presentation.isEmpty();
        }, 30000));
        QCOMPARE(presentation.size(), 1);
        QVERIFY2(presentation.first().size.width() < 400, "the first window is the presentation");
        QVERIFY(windows(p->processId(), QStringLiteral("Tavenor")).isEmpty()); // no failure message
        // Enter ends it at the next tick of its 8-second timer.
        pressKeys(presentation.first().id, {QStringLiteral("Return")});
        QVERIFY(QTest::qWaitFor([&] { return !mainWindows(p->processId()).isEmpty(); }, 20000));
        QCOMPARE(windows(p->processId(), QStringLiteral("ORVANEL")).size(), 1); // the presentation is gone
    }
};

QTEST_GUILESS_MAIN(TavenorEndToEnd)
#include "tavenor_e2e_test.moc"
