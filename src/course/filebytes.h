#pragma once

#include <QByteArray>

#include <memory>
#include <mutex>

namespace tavenor::course {

// Bytes read back on demand from a file that stays open. A large outline keeps only where each
// entry's text lies in its file and reads the text when it is drawn: the file's pages are in the
// system's cache anyway, having just been read, so holding a second copy of them would only
// double the memory.
//
// The descriptor keeps the file that was opened, even once it is renamed, replaced or removed.
// A file changed in place reads as it now is: shorter reads give fewer bytes, never an error.
class FileBytes {
public:
    // Keeps a duplicate of the open descriptor `fd` (closed with this object); null when the
    // system refuses one.
    static std::shared_ptr<const FileBytes> duplicateOf(int fd);
    ~FileBytes();
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    // Up to `length` bytes from `offset`: fewer where the file ends, none on a read error.
    // Safe to call from any thread.
    QByteArray read(qint64 offset, qsizetype length) const;

private:
    explicit FileBytes(int fd) : m_fd(fd) {}
    QByteArray readNow(qint64 offset, qsizetype length) const;

    int m_fd;
    // The last block read. The tree asks for the texts of neighbouring entries, one after
    // another, and these mostly lie in one block, so a repaint costs one read and not one a row.
    mutable std::mutex m_mutex;
    mutable QByteArray m_block;
    mutable qint64 m_blockStart = -1;
};

} // namespace tavenor::course
