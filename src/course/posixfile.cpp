#include "posixfile.h"

#include "beneathopen.h"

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

bool PosixFile::openForReading(qint64 maxSize)
{
    close();
    m_errno = 0;
    m_refusal = Refusal::None;
    m_read = 0;
    m_maxSize = maxSize;
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever; only a regular file is
    // opened, so the flag never needs clearing. A name that leads out of its folder by a link
    // is refused, and a link swapped in while the file is opened is never followed.
    const int fd = openRegularFile(m_path);
    if (fd < 0) {
        if (errno == EISDIR)
            m_refusal = Refusal::Directory;
        else if (errno == EINVAL || errno == EXDEV) // a link out of the folder is no course file either
            m_refusal = Refusal::NotRegular; // /dev/zero would never end, a FIFO may never answer
        else
            m_errno = errno;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        m_errno = errno;
        ::close(fd);
        return false;
    }
    if (st.st_size > maxSize)
        m_refusal = Refusal::TooLarge;
    if (m_refusal != Refusal::None) {
        ::close(fd);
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
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return qint64(st.st_size);
}

bool PosixFile::seek(qint64 pos)
{
    if (m_fd < 0 || ::lseek(m_fd, off_t(pos), SEEK_SET) < 0)
        return false;
    m_read = pos;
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
    m_read += n;
    if (m_read > m_maxSize) {
        m_errno = EFBIG; // grew past the bound while being read
        return -1;
    }
    return n;
}

qint64 PosixFile::writeData(const char *, qint64)
{
    return -1;
}

} // namespace tavenor::course
