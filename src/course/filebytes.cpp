#include "filebytes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tavenor::course {

namespace {
constexpr qsizetype kBlock = 64 * 1024;
// Reads at most this long go through the block; longer ones are read directly.
constexpr qsizetype kSmallRead = kBlock / 4;
} // namespace

std::shared_ptr<const FileBytes> FileBytes::duplicateOf(int fd)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    return std::shared_ptr<const FileBytes>(new FileBytes(copy));
}

FileBytes::~FileBytes()
{
    ::close(m_fd);
}

QByteArray FileBytes::readNow(qint64 offset, qsizetype length) const
{
    QByteArray bytes(length, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < length) {
        const ssize_t n = ::pread(m_fd, bytes.data() + got, size_t(length - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

QByteArray FileBytes::read(qint64 offset, qsizetype length) const
{
    if (offset < 0 || length <= 0)
        return {};
    if (length > kSmallRead)
        return readNow(offset, length);

    const std::lock_guard lock(m_mutex);
    const auto inBlock = [&] {
        return m_blockStart >= 0 && offset >= m_blockStart && offset + length <= m_blockStart + m_block.size();
    };
    if (!inBlock()) {
        // Start a little before the text asked for, so that scrolling back up also finds its
        // texts in the block.
        m_blockStart = std::max<qint64>(0, offset - kBlock / 8);
        m_block = readNow(m_blockStart, kBlock);
        if (!inBlock()) // the file ends within the text
            return m_block.mid(qsizetype(std::min<qint64>(offset - m_blockStart, m_block.size())));
    }
    return m_block.mid(qsizetype(offset - m_blockStart), length);
}

} // namespace tavenor::course
