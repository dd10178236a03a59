#include "documentfile.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavenor {

namespace {

// An open descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

Error cannotCreate(const QString &path) { return Error(QStringLiteral("Cannot create file %1").arg(path)); }
Error failedToSave() { return Error(QStringLiteral("Failed to Save Stream")); }

bool writeAllAt(int fd, const QByteArray &data, off_t offset)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pwrite(fd, data.constData() + done, size_t(data.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray readAll(int fd, qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        got += n;
    }
    return bytes;
}

// A new file beside the target, named so that nobody else uses it.
int createTemporary(int folder, const QByteArray &name, QByteArray *tempName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempName = '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = ::openat(folder, tempName->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes beside and renames over. False, with nothing changed, when the
// folder takes no new file; throws when writing fails.
bool replaceAtomically(int folder, const QByteArray &name, const QByteArray &data, const struct stat *old)
{
    QByteArray tempName;
    const Descriptor temp(createTemporary(folder, name, &tempName));
    if (!temp.isOpen())
        return false;
    const auto fail = [&] {
        ::unlinkat(folder, tempName.constData(), 0);
        return failedToSave();
    };
    if (!writeAllAt(temp.get(), data, 0) || ::fdatasync(temp.get()) != 0)
        throw fail();
    // A file saved again keeps who may read it.
    if (old && S_ISREG(old->st_mode))
        ::fchmod(temp.get(), old->st_mode & 07777);
    // The entry itself is replaced, whatever it is: a link is not followed.
    if (::renameat(folder, tempName.constData(), folder, name.constData()) != 0)
        throw fail();
    return true;
}

// Writes over the regular file `name` where it is. The space the new text
// needs is reserved first and the old bytes kept, so that a failure leaves
// the file as it was.
void writeInPlace(int folder, const QByteArray &name, const QByteArray &data, const QString &path)
{
    const Descriptor file(::openat(folder, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw cannotCreate(path);
    const QByteArray old = readAll(file.get(), info.st_size);
    if (old.size() != info.st_size)
        throw failedToSave();
    if (data.size() > info.st_size) {
        int reserved;
        do {
            reserved = ::fallocate(file.get(), 0, 0, off_t(data.size()));
        } while (reserved != 0 && errno == EINTR);
        if (reserved != 0) // a full disk, or a file system that cannot promise the space
            throw failedToSave();
    }
    if (!writeAllAt(file.get(), data, 0) || ::ftruncate(file.get(), off_t(data.size())) != 0
        || ::fdatasync(file.get()) != 0) {
        writeAllAt(file.get(), old, 0);
        if (::ftruncate(file.get(), off_t(old.size())) != 0) {
            // Nothing more can be done: the error below is reported anyway.
        }
        ::fdatasync(file.get());
        throw failedToSave();
    }
}

} // namespace

void writeDocumentFile(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const Descriptor folder(::open(QFile::encodeName(info.absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen() || name.isEmpty())
        throw cannotCreate(path);
    struct stat old {};
    const bool exists = ::fstatat(folder.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(old.st_mode))
        throw cannotCreate(path);
    if (replaceAtomically(folder.get(), name, data, exists ? &old : nullptr))
        return;
    // The folder takes no new file (read-only, immutable, someone else's),
    // yet the file itself may be writable.
    if (!exists || !S_ISREG(old.st_mode))
        throw cannotCreate(path);
    writeInPlace(folder.get(), name, data, path);
}

} // namespace tavenor
