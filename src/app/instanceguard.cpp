#include "instanceguard.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavenor {

namespace {

// A connection that has not delivered its request by then is dropped, so a
// stuck client cannot pile up sockets in the running copy.
constexpr int kRequestWaitMs = 5000;

// The longest socket path QLocalServer and QLocalSocket take: sun_path with
// room for the terminating NUL and one byte Qt keeps in reserve.
constexpr qsizetype kMaxSocketPath = qsizetype(sizeof(sockaddr_un::sun_path)) - 2;

} // namespace

QString mutexNameFor(const QString &executablePath)
{
    const QString file = executablePath.mid(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

QString currentMutexName()
{
    if (QCoreApplication::instance())
        return mutexNameFor(QCoreApplication::applicationFilePath());
    return mutexNameFor(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
}

InstanceGuard::InstanceGuard(QString name)
    : m_name(std::move(name)), m_dir(runtimeDirectory())
{
}

InstanceGuard::~InstanceGuard()
{
    release();
}

void InstanceGuard::release()
{
    // Closing the server removes its socket file; we still hold the lock
    // here, so no other copy can have put its own socket there.
    m_server.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString InstanceGuard::runtimeDirectory()
{
    // The session's runtime folder when there is one (Qt creates it 0700 if
    // missing). Qt answers with its /tmp fallback when the folder is unsound:
    // only the folder named by the variable itself is taken.
    const QString given = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!given.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (QDir::cleanPath(dir) == QDir::cleanPath(given) && isPrivateFolder(dir))
            return dir;
    }
    // Without one, Qt would fall back to /tmp/runtime-<user>, which anybody
    // may have made first: a folder of the user's own in the cache folder.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString dir = cache + QLatin1String("/tavenor-runtime");
    ::mkdir(QFile::encodeName(dir).constData(), 0700);
    return isPrivateFolder(dir) ? dir : QString();
}

bool InstanceGuard::isPrivateFolder(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(dir);
    struct stat info {};
    // lstat: a link could lead anywhere, someone else's folder included.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) != 0
        && (::chmod(path.constData(), 0700) != 0 || ::lstat(path.constData(), &info) != 0
            || (info.st_mode & 077) != 0))
        return false;
    return true;
}

QByteArray InstanceGuard::restoreRequest()
{
    return QByteArrayLiteral("RESTORE ") + QByteArray::number(RestoreInstanceMessage) + '\n';
}

QByteArray InstanceGuard::restoreReply()
{
    return QByteArrayLiteral("OK\n");
}

// The file name stem of the lock and socket. Normally the guard name itself;
// a name too long for a socket path (or a file name) is replaced by a digest
// of it, which every copy computes the same way.
QString InstanceGuard::fileStem(const QString &dir, const QString &name)
{
    const QString socket = dir + QLatin1Char('/') + name + QLatin1String(".socket");
    if (QFile::encodeName(socket).size() <= kMaxSocketPath
        && QFile::encodeName(name).size() + 7 <= NAME_MAX)
        return name;
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    return QLatin1String("guard-") + QString::fromLatin1(digest.toHex().left(24));
}

QString InstanceGuard::lockFilePath() const
{
    return m_dir.isEmpty() ? QString()
                           : m_dir + QLatin1Char('/') + fileStem(m_dir, m_name) + QLatin1String(".lock");
}

QString InstanceGuard::socketPath() const
{
    return m_dir.isEmpty() ? QString()
                           : m_dir + QLatin1Char('/') + fileStem(m_dir, m_name) + QLatin1String(".socket");
}

bool InstanceGuard::tryAcquire()
{
    if (m_fd >= 0)
        return true;
    if (m_dir.isEmpty())
        return true; // nowhere to put a guard: run unprotected

    const QByteArray path = QFile::encodeName(lockFilePath());
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return true;

    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_fd = fd;
        return true;
    }
    const int error = errno;
    ::close(fd);
    return error != EWOULDBLOCK;
}

bool InstanceGuard::listen(std::function<void()> onRestore)
{
    m_onRestore = std::move(onRestore);
    // Without the lock the socket path may belong to a running copy: never
    // touch it then.
    if (m_fd < 0)
        return false;
    if (m_server)
        return m_server->isListening();

    const QString path = socketPath();
    // A socket file left by a copy that was killed: safe to remove, since the
    // lock proves no copy of that name is running.
    QLocalServer::removeServer(path);

    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        m_server.reset();
        return false;
    }

    QLocalServer *server = m_server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            auto handled = std::make_shared<bool>(false);
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(kRequestWaitMs, socket, [socket, handled] {
                if (!*handled) {
                    socket->abort();
                    socket->deleteLater();
                }
            });
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, received, handled] {
                if (*handled)
                    return;
                const QByteArray expected = restoreRequest();
                // Read one byte past the request so that trailing data shows.
                received->append(socket->read(expected.size() - received->size() + 1));
                if (!expected.startsWith(*received)) {
                    *handled = true;
                    socket->abort();
                    socket->deleteLater();
                    return;
                }
                if (received->size() < expected.size())
                    return;
                *handled = true;
                if (m_onRestore)
                    m_onRestore();
                // Flushed at once, so the answer leaves even if the handler
                // has just asked the application to quit.
                socket->write(restoreReply());
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool InstanceGuard::sendRestore(const QString &name, int timeoutMs)
{
    const QString dir = runtimeDirectory();
    if (dir.isEmpty())
        return false;
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutMs);
    auto remaining = [&deadline] { return int(deadline.remainingTime()); };

    QLocalSocket socket;
    socket.connectToServer(dir + QLatin1Char('/') + fileStem(dir, name) + QLatin1String(".socket"));
    if (!socket.waitForConnected(remaining()))
        return false;

    socket.write(restoreRequest());
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining()))
            return false;
    }

    const QByteArray expected = restoreReply();
    QByteArray reply;
    while (reply.size() < expected.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remaining()))
            break;
        reply.append(socket.read(expected.size() - reply.size()));
    }
    return reply == expected;
}

} // namespace tavenor
