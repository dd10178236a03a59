/*
 * Wraps a POSIX descriptor as an unbuffered, read-only QIODevice and keeps the errno of a failed
 * open or read in m_errno. openForReading() acquires the descriptor, releasing an earlier one
 * first, and close() or the destructor gives it up.
 */
#include "posixfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavenor::course {

PosixFile::PosixFile(const QString &path) : m_path(path) {}

PosixFile::~PosixFile()
{
    close();
}

bool PosixFile::openForReading()
{
    close();
    m_errno = 0;
    const QByteArray name = QFile::encodeName(m_path);
    int fd;
    do {
        // A signal may interrupt the call before it finishes; EINTR means try again, not failure.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_errno = errno;
        return false;
    }
    m_fd = fd;
    // Unbuffered: callers read in large blocks themselves.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PosixFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (isOpen())
        QIODevice::close();
}

qint64 PosixFile::size() const
{
    struct stat st;
    // Pipes and devices have no meaningful length, so they report 0, as a closed file does.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return qint64(st.st_size);
}

bool PosixFile::seek(qint64 pos)
{
    if (m_fd < 0 || ::lseek(m_fd, off_t(pos), SEEK_SET) < 0)
        return false;
    return QIODevice::seek(pos);
}

qint64 PosixFile::readData(char *data, qint64 maxSize)
{
    if (m_fd < 0)
        return -1;
    ssize_t n;
    do {
        n = ::read(m_fd, data, size_t(maxSize));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        m_errno = errno;
        return -1;
    }
    return n;
}

qint64 PosixFile::writeData(const char *, qint64)
{
    return -1;
}

} // namespace tavenor::course
