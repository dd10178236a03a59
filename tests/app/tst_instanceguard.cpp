// The single-copy guard: guard names, the lock, the restore request and the
// hand-over between real processes (guard_probe, see guard_probe.cpp).
#include "instanceguard.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using tavenor::InstanceGuard;

namespace {

constexpr int kProcessWaitMs = 30000; // an upper bound for failures, not a timing check

const QString probePath = QStringLiteral(GUARD_PROBE_PATH);

// A private runtime folder (0700) for this process and the probes it starts,
// so that no other test or running program shares their guards.
struct RuntimeDir
{
    QTemporaryDir dir;
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");

    RuntimeDir() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path())); }
    ~RuntimeDir()
    {
        if (wasSet)
            qputenv("XDG_RUNTIME_DIR", previous);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QString path(const QString &file) const { return dir.filePath(file); }
};

// Starts a probe with the current environment (which carries the private
// runtime folder) and waits for its first line.
std::unique_ptr<QProcess> startProbe(const QString &program, const QStringList &args = {})
{
    auto process = std::make_unique<QProcess>();
    process->start(program, args);
    if (!process->waitForStarted(kProcessWaitMs))
        return process;
    while (!process->canReadLine() && process->waitForReadyRead(kProcessWaitMs)) {
    }
    return process;
}

QByteArray firstLine(QProcess &process)
{
    return process.readLine().trimmed();
}

// Runs a probe to its end and returns its whole output; exit status 0 required.
QByteArray runToEnd(const QString &program)
{
    QProcess process;
    process.start(program, {});
    if (!process.waitForFinished(kProcessWaitMs))
        return "did not finish";
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "exit code " + QByteArray::number(process.exitCode());
    return process.readAllStandardOutput();
}

void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished(kProcessWaitMs);
}

// sendRestore() to a server of this process: the request goes from another
// thread while this one runs the event loop that serves it.
bool sendFromThread(const QString &name)
{
    auto sent = std::async(std::launch::async,
                           [name] { return InstanceGuard::sendRestore(name, kProcessWaitMs); });
    if (!QTest::qWaitFor([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                         kProcessWaitMs))
        return false;
    return sent.get();
}

QStringList lines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class InstanceGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void mutexName_data();
    void mutexName();
    void lockExcludesSameNameOnly();
    void requestMustMatchExactly_data();
    void requestMustMatchExactly();
    void missingRuntimeFolderIsCreatedPrivate();
    void noSoundRuntimeFolder_data();
    void noSoundRuntimeFolder();
    void guardThatCannotBeMadeDoesNotStop_data();
    void guardThatCannotBeMadeDoesNotStop();
    void longNames_data();
    void longNames();
    void staleSocketFileDoesNotBlock();
    void sendWithoutServerFails();
    void secondCopyHandsOverAndExits();
    void copiesUnderOtherNames_data();
    void copiesUnderOtherNames();
    void holderStillStartingGetsNoRequest();
    void killedCopyLeavesNoGuard();
};

void InstanceGuardTest::mutexName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "tavenor" << "tavenor";
    QTest::newRow("extension") << "viewer.exe" << "viewer";
    QTest::newRow("last extension only") << "a.b.c" << "a.b";
    QTest::newRow("folder dropped") << "/opt/apps/viewer.exe" << "viewer";
    QTest::newRow("dot in folder") << "/opt/v1.2/tavenor" << "tavenor";
    QTest::newRow("relative") << "bin/tavenor.bin" << "tavenor";
    QTest::newRow("dot file") << "/usr/bin/.tavenor" << "";
    QTest::newRow("trailing dot") << "tavenor." << "tavenor";
    QTest::newRow("spaces and accents") << "/cursos/Curso Básico.v2" << "Curso Básico";
}

void InstanceGuardTest::mutexName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(tavenor::mutexNameFor(path), name);
}

// The lock is per name: a second guard of the same name (another open of the
// lock file, as another process would make) is refused until the first is
// gone; another name is free. The running process's name comes from its
// executable.
void InstanceGuardTest::lockExcludesSameNameOnly()
{
    RuntimeDir runtime;
    QCOMPARE(tavenor::currentMutexName(), QStringLiteral("tst_instanceguard"));

    auto first = std::make_unique<InstanceGuard>(QStringLiteral("viewer"));
    QVERIFY(first->tryAcquire());
    QVERIFY(first->holdsLock());
    QCOMPARE(first->lockFilePath(), runtime.path(QStringLiteral("viewer.lock")));
    QCOMPARE(first->socketPath(), runtime.path(QStringLiteral("viewer.socket")));

    InstanceGuard second(QStringLiteral("viewer"));
    QVERIFY(!second.tryAcquire());
    QVERIFY(!second.holdsLock());
    QVERIFY(!second.listen([] {})); // a second copy never touches the socket

    InstanceGuard other(QStringLiteral("viewer2"));
    QVERIFY(other.tryAcquire());
    QVERIFY(other.holdsLock());

    first.reset();
    QVERIFY(second.tryAcquire());
    QVERIFY(second.holdsLock());
}

void InstanceGuardTest::requestMustMatchExactly_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("droppedAtOnce");
    QTest::newRow("restore") << InstanceGuard::restoreRequest() << true << false;
    QTest::newRow("other message number") << QByteArray("RESTORE 34003\n") << false << true;
    QTest::newRow("trailing data") << InstanceGuard::restoreRequest() + "X" << false << true;
    QTest::newRow("lower case") << QByteArray("restore 34002\n") << false << true;
    QTest::newRow("incomplete") << QByteArray("RESTORE 34002") << false << false;
    QTest::newRow("large") << QByteArray(1 << 20, 'R') << false << true;
}

// Only the exact restore request runs the handler and is answered; anything
// else is dropped without an answer, and the server keeps serving.
void InstanceGuardTest::requestMustMatchExactly()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, accepted);
    QFETCH(bool, droppedAtOnce);

    RuntimeDir runtime;
    InstanceGuard guard(QStringLiteral("viewer"));
    QVERIFY(guard.tryAcquire());
    int restores = 0;
    QVERIFY(guard.listen([&] { ++restores; }));

    QLocalSocket client;
    QByteArray reply;
    connect(&client, &QLocalSocket::readyRead, this, [&] { reply += client.readAll(); });
    client.connectToServer(guard.socketPath());
    QVERIFY(client.waitForConnected(kProcessWaitMs));
    client.write(payload);
    client.flush();

    if (accepted) {
        QTRY_COMPARE(reply, InstanceGuard::restoreReply());
        QCOMPARE(restores, 1);
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        return;
    }
    if (droppedAtOnce)
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);

    // A good request after the bad one is still served, and only it counts.
    QLocalSocket good;
    QByteArray goodReply;
    connect(&good, &QLocalSocket::readyRead, this, [&] { goodReply += good.readAll(); });
    good.connectToServer(guard.socketPath());
    QVERIFY(good.waitForConnected(kProcessWaitMs));
    good.write(InstanceGuard::restoreRequest());
    good.flush();
    QTRY_COMPARE(goodReply, InstanceGuard::restoreReply());
    QCOMPARE(restores, 1);
    QCOMPARE(reply, QByteArray());
}

void InstanceGuardTest::missingRuntimeFolderIsCreatedPrivate()
{
    RuntimeDir runtime;
    const QString folder = runtime.path(QStringLiteral("run"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));

    InstanceGuard guard(QStringLiteral("viewer"));
    QVERIFY(guard.tryAcquire());
    QVERIFY(guard.holdsLock());
    QCOMPARE(QFileInfo(guard.lockFilePath()).absolutePath(), folder);
    QCOMPARE(QFileInfo(folder).permissions() & 0x0777,
             QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

void InstanceGuardTest::noSoundRuntimeFolder_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::newRow("unset") << "unset";
    QTest::newRow("someone else's, open to all") << "foreign";
    QTest::newRow("a link to a private folder") << "link";
}

// Without a runtime folder of the user's own, the guard moves to a private
// folder in the user's cache folder and still keeps a second copy out.
void InstanceGuardTest::noSoundRuntimeFolder()
{
    QFETCH(QString, runtime);
    RuntimeDir scratch; // restores XDG_RUNTIME_DIR afterwards
    const QString cache = scratch.path(QStringLiteral("cache"));
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const bool cacheWasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    const auto restoreCache = qScopeGuard([&] {
        if (cacheWasSet)
            qputenv("XDG_CACHE_HOME", oldCache);
        else
            qunsetenv("XDG_CACHE_HOME");
    });

    const QString given = scratch.path(QStringLiteral("run"));
    if (runtime == QLatin1String("unset")) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (runtime == QLatin1String("foreign")) {
        QVERIFY(QDir().mkdir(given));
        QVERIFY(::chmod(QFile::encodeName(given).constData(), 0777) == 0);
        if (::chown(QFile::encodeName(given).constData(), 65534, 65534) != 0)
            QSKIP("needs root to give a folder to another user");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(given));
    } else {
        QVERIFY(QDir().mkdir(scratch.path(QStringLiteral("real"))));
        QVERIFY(QFile::link(scratch.path(QStringLiteral("real")), given));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(given));
    }

    const QString expected = cache + QStringLiteral("/tavenor-runtime");
    QCOMPARE(InstanceGuard::runtimeDirectory(), expected);
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(expected).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_mode & 0777, 0700u);
    QCOMPARE(info.st_uid, ::geteuid());

    auto first = startProbe(probePath, {QStringLiteral("--restores"), QStringLiteral("1")});
    QCOMPARE(firstLine(*first), QByteArray("first"));
    QCOMPARE(runToEnd(probePath), QByteArray("second\nacknowledged\n"));
    QVERIFY(first->waitForFinished(kProcessWaitMs));
    QVERIFY(QFileInfo::exists(expected + QStringLiteral("/guard_probe.lock")));
    QVERIFY(!QFileInfo::exists(given + QStringLiteral("/guard_probe.lock")));
}

void InstanceGuardTest::guardThatCannotBeMadeDoesNotStop_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("folder at the lock path") << "folder";
    QTest::newRow("link at the lock path") << "link";
}

// When the lock file cannot be opened, every copy runs as a first copy,
// unprotected, and none of them touches the socket path.
void InstanceGuardTest::guardThatCannotBeMadeDoesNotStop()
{
    QFETCH(QString, obstacle);

    RuntimeDir runtime;
    InstanceGuard guard(QStringLiteral("viewer"));
    if (obstacle == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(guard.lockFilePath()));
    else
        QVERIFY(QFile::link(runtime.path(QStringLiteral("elsewhere")), guard.lockFilePath()));

    QVERIFY(guard.tryAcquire());
    QVERIFY(!guard.holdsLock());
    QVERIFY(!guard.listen([] {}));
    QVERIFY(!QFileInfo::exists(guard.socketPath()));
    QVERIFY(InstanceGuard(QStringLiteral("viewer")).tryAcquire());
    QVERIFY(!QFileInfo::exists(runtime.path(QStringLiteral("elsewhere"))));
}

void InstanceGuardTest::longNames_data()
{
    QTest::addColumn<int>("extra"); // bytes beyond the longest usable socket path
    QTest::addColumn<bool>("plainFileNames");
    QTest::newRow("longest socket path") << 0 << true;
    QTest::newRow("one byte more") << 1 << false;
    QTest::newRow("longer than a file name") << 300 << false;
}

// A name too long for a socket path still gets a guard and a working
// hand-over (under a digest of the name).
void InstanceGuardTest::longNames()
{
    QFETCH(int, extra);
    QFETCH(bool, plainFileNames);

    RuntimeDir runtime;
    const int longest = 106; // sizeof(sockaddr_un::sun_path) - 2
    const qsizetype fixed = QFile::encodeName(runtime.path(QStringLiteral(".socket"))).size();
    const QString name(longest - fixed + extra, QLatin1Char('n'));

    InstanceGuard guard(name);
    QCOMPARE(guard.socketPath().contains(name), plainFileNames);
    QCOMPARE(guard.lockFilePath().contains(name), plainFileNames);
    QVERIFY(guard.tryAcquire());
    QVERIFY(guard.holdsLock());
    QVERIFY(!InstanceGuard(name).tryAcquire());
    int restores = 0;
    QVERIFY(guard.listen([&] { ++restores; }));
    QVERIFY(sendFromThread(name));
    QCOMPARE(restores, 1);
}

// A socket file left behind without a lock holder (here a plain file) is
// replaced by the copy that takes the guard.
void InstanceGuardTest::staleSocketFileDoesNotBlock()
{
    RuntimeDir runtime;
    InstanceGuard guard(QStringLiteral("viewer"));
    {
        QFile stale(guard.socketPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left over");
    }
    QVERIFY(!InstanceGuard::sendRestore(QStringLiteral("viewer"), kProcessWaitMs));
    QVERIFY(guard.tryAcquire());
    int restores = 0;
    QVERIFY(guard.listen([&] { ++restores; }));
    QVERIFY(sendFromThread(QStringLiteral("viewer")));
    QCOMPARE(restores, 1);
}

// No running copy: the request fails without waiting for the timeout, and
// leaves nothing behind.
void InstanceGuardTest::sendWithoutServerFails()
{
    RuntimeDir runtime;
    QVERIFY(!InstanceGuard::sendRestore(QStringLiteral("viewer"), -1)); // -1 would wait forever
    QCOMPARE(QDir(runtime.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList());
}

// A second start exits 0 after the running copy has handled its request: the
// mark of the (slowed-down) handler is there as soon as the second copy has
// ended.
void InstanceGuardTest::secondCopyHandsOverAndExits()
{
    RuntimeDir runtime;
    const QString log = runtime.path(QStringLiteral("restores.log"));
    auto first = startProbe(probePath, {QStringLiteral("--restores"), QStringLiteral("2"),
                                        QStringLiteral("--log"), log,
                                        QStringLiteral("--handler-delay"), QStringLiteral("200")});
    QCOMPARE(firstLine(*first), QByteArray("first"));

    QCOMPARE(runToEnd(probePath), QByteArray("second\nacknowledged\n"));
    QCOMPARE(lines(log).size(), 1);
    QCOMPARE(runToEnd(probePath), QByteArray("second\nacknowledged\n"));
    QCOMPARE(lines(log).size(), 2);

    // The running copy saw both requests and was never replaced.
    QVERIFY(first->waitForFinished(kProcessWaitMs));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(first->readAllStandardOutput(), QByteArray("restored\nrestored\n"));
}

void InstanceGuardTest::copiesUnderOtherNames_data()
{
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("other base name") << "other_probe" << QByteArray("first");
    QTest::newRow("other base name, same extension") << "guard_probe.x.bin" << QByteArray("first");
    QTest::newRow("same name in another folder") << "elsewhere/guard_probe" << QByteArray("second");
    QTest::newRow("same base name, an extension") << "guard_probe.bin" << QByteArray("second");
}

// The guard follows the executable's base name, not its folder or extension.
void InstanceGuardTest::copiesUnderOtherNames()
{
    QFETCH(QString, copyName);
    QFETCH(QByteArray, output);

    RuntimeDir runtime;
    QTemporaryDir bin;
    const QString copy = bin.filePath(copyName);
    QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
    QVERIFY(QFile::copy(probePath, copy));

    auto original = startProbe(probePath);
    QCOMPARE(firstLine(*original), QByteArray("first"));
    auto other = startProbe(copy);
    QCOMPARE(firstLine(*other), output);
    if (output == "second") {
        QVERIFY(other->waitForFinished(kProcessWaitMs));
        QCOMPARE(other->exitCode(), 0);
        QCOMPARE(other->readAllStandardOutput(), QByteArray("acknowledged\n"));
        QVERIFY(original->waitForReadyRead(kProcessWaitMs));
        QCOMPARE(firstLine(*original), QByteArray("restored"));
    } else {
        QCOMPARE(other->state(), QProcess::Running);
        stop(*other);
    }
    stop(*original);
}

// A copy that holds the guard but does not listen yet (still starting): a
// second start finds no one to answer and exits 0 anyway.
void InstanceGuardTest::holderStillStartingGetsNoRequest()
{
    RuntimeDir runtime;
    InstanceGuard starting(QStringLiteral("guard_probe"));
    QVERIFY(starting.tryAcquire());
    QCOMPARE(runToEnd(probePath), QByteArray("second\nunanswered\n"));
}

// SIGKILL leaves the lock and socket files but no guard: the next start is a
// first copy, replaces the dead socket and serves later copies.
void InstanceGuardTest::killedCopyLeavesNoGuard()
{
    RuntimeDir runtime;
    auto killed = startProbe(probePath);
    QCOMPARE(firstLine(*killed), QByteArray("first"));
    stop(*killed);
    QCOMPARE(killed->exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo::exists(runtime.path(QStringLiteral("guard_probe.socket"))));
    QVERIFY(QFileInfo::exists(runtime.path(QStringLiteral("guard_probe.lock"))));

    auto next = startProbe(probePath);
    QCOMPARE(firstLine(*next), QByteArray("first"));
    QCOMPARE(runToEnd(probePath), QByteArray("second\nacknowledged\n"));
    stop(*next);
}

QTEST_GUILESS_MAIN(InstanceGuardTest)
#include "tst_instanceguard.moc"
