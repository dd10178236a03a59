// Where the program finds no session bus, it starts none: the address it pins,
// and the one connection attempt that keeps the toolkit from starting one later.
#include "sessionbus.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Tests the decision and its effect separately: pinned() passes sessionBusToPin() plain arguments
// and compares the address it returns, while noBusStarted() lets keepSessionBusFromStarting() work
// on the real environment and then asks QtDBus for the connection. QtDBus keeps one session
// connection per process, so no test may open it before noBusStarted() does. The rows of pinned()
// share one temporary folder.
class SessionBusTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void pinned_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("runtimeDir");
        QTest::addColumn<bool>("socketThere");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("pins");

        const QString runtime = dir.path();
        // The one row that pins; each row below changes a single input of it and expects an empty
        // result.
        QTest::newRow("nothing to find") << QByteArray() << runtime << false << false << true;
        QTest::newRow("address given") << QByteArray("unix:path=/run/user/1000/bus") << runtime << false << false << false;
        QTest::newRow("no runtime folder") << QByteArray() << QString() << false << false << false;
        QTest::newRow("socket in the runtime folder") << QByteArray() << runtime << true << false << false;
        QTest::newRow("announced on the display") << QByteArray() << runtime << false << true << false;
    }

    void pinned()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, runtimeDir);
        QFETCH(bool, socketThere);
        QFETCH(bool, announced);
        QFETCH(bool, pins);

        const QString socketPath = dir.filePath(QStringLiteral("bus"));
        // A socket left by an earlier row would let the row announced on the display pass for the
        // wrong reason.
        QFile::remove(socketPath);
        if (socketThere) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un where{};
            where.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(socketPath);
            QVERIFY(size_t(path.size()) < sizeof where.sun_path);
            std::copy(path.begin(), path.end(), where.sun_path);
            // bind() creates the socket file and close() leaves it there without a listener, so
            // this row depends on the file's presence, not on a bus that answers.
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&where), sizeof where), 0);
            ::close(fd);
        }
        const QByteArray pinnedTo = tavenor::sessionBusToPin(address, runtimeDir, announced);
        QCOMPARE(pinnedTo, pins ? "unix:path=" + QFile::encodeName(socketPath) : QByteArray());
    }

    // Without a bus to find, the one attempt fails at once; the environment is
    // as before, and the toolkit does not try again once a bus is there.
    void noBusStarted()
    {
        const QByteArray realBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // With no bus to offer, the last check would pass even if the toolkit did try again.
        if (realBus.isEmpty())
            QSKIP("needs a session bus to offer afterwards (run under dbus-run-session)");
        QTemporaryDir runtime;
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        tavenor::keepSessionBusFromStarting();
        QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", realBus);
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
    }
};

QTEST_MAIN(SessionBusTest)
#include "tst_sessionbus.moc"
