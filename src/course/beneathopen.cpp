/*
 * Opens files below a folder descriptor without letting a symbolic link redirect the open. A
 * single openat2 call is tried first; once that call itself is refused, a process-wide flag sends
 * this and later opens through a walk name by name. The regular-file functions build on this and
 * check the type on the open descriptor. Callers read errno after a -1, so it is saved around each
 * close that could overwrite it.
 */
#include "beneathopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavenor::course {

namespace {

// False once the kernel (or a sandbox's system-call filter) said no to openat2.
std::atomic<bool> g_openat2Works{true};

int retrying(auto open)
{
    int fd;
    do {
        fd = open();
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openWithOpenat2(int folderFd, const QByteArray &relative, int flags)
{
    open_how how{};
    how.flags = quint64(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // An empty path would fail with ENOENT; "." names the folder itself.
    const char *name = relative.isEmpty() ? "." : relative.constData();
    return retrying([&] { return int(::syscall(SYS_openat2, folderFd, name, &how, sizeof how)); });
}

} // namespace

// One name at a time, each opened with O_NOFOLLOW: a folder on the way must
// be a real folder, the last name a real file.
int openBeneathByNames(int folderFd, const QByteArray &relative, int flags)
{
    if (relative.isEmpty())
        return retrying([&] { return ::openat(folderFd, ".", flags); });
    const QList<QByteArray> names = relative.split('/');
    int current = folderFd;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray &name = names.at(i);
        const bool last = i == names.size() - 1;
        int next = -1;
        if (name.isEmpty() || name == "." || name == "..") {
            // O_NOFOLLOW does not stop ".." from climbing, so it is refused by name. Empty names
            // come from doubled or trailing slashes: "a//b" splits into "a", "" and "b".
            errno = EXDEV;
        } else {
            // With O_PATH, O_NOFOLLOW alone would open the link itself; O_DIRECTORY makes that
            // fail.
            const int nameFlags = last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            next = retrying([&] { return ::openat(current, name.constData(), nameFlags); });
        }
        // Closes only the descriptors opened on the way; folderFd stays the caller's.
        if (current != folderFd) {
            const int saved = errno;
            ::close(current);
            errno = saved;
        }
        if (next < 0)
            return -1;
        current = next;
    }
    return current;
}

int openBeneath(int folderFd, const QByteArray &relative, int flags)
{
    // A zero byte would end the C string early and open a shorter name than the one given.
    if (relative.startsWith('/') || relative.contains('\0')) {
        errno = EXDEV;
        return -1;
    }
    if (g_openat2Works.load(std::memory_order_relaxed)) {
        const int fd = openWithOpenat2(folderFd, relative, flags);
        // These three errors are taken to mean that the call is unavailable. Others, such as
        // ENOENT or ELOOP, are the answer about the file and are returned without a second try.
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG))
            return fd;
        g_openat2Works.store(false, std::memory_order_relaxed);
    }
    return openBeneathByNames(folderFd, relative, flags);
}

int openRegularBeneath(int folderFd, const QByteArray &relative)
{
    const int fd = openBeneath(folderFd, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // st starts zeroed, so a failed fstat ends as EINVAL too.
        const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

int openRegularFile(const QString &path)
{
    const QFileInfo name(path);
    const QString folder = QFileInfo(name.absolutePath()).canonicalFilePath();
    const QString real = name.canonicalFilePath();
    if (folder.isEmpty() || real.isEmpty()) {
        // Nothing there (or a dangling link): the system says why.
        const int fd = retrying([&] {
            return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
        });
        if (fd >= 0) {
            ::close(fd);
            // Something appeared after the lookup above; it is still reported as missing.
            errno = ENOENT;
        } else if (errno == ELOOP) {
            errno = ENOENT;
        }
        return -1;
    }
    // The closing slash keeps "/c/video2/x" from passing as inside "/c/video".
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    if (!real.startsWith(prefix)) {
        errno = EXDEV;
        return -1;
    }
    const int rootFd = retrying([] { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (rootFd < 0)
        return -1;
    // The leading "/" goes because openBeneath refuses absolute names. The path is already
    // resolved, so a link met now was put there since and fails the open.
    const int fd = openRegularBeneath(rootFd, QFile::encodeName(real.mid(1)));
    const int saved = errno;
    ::close(rootFd);
    errno = saved;
    return fd;
}

} // namespace tavenor::course
