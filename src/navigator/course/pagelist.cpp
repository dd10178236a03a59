#include "pagelist.h"

#include "coursetext.h"
#include "error.h"
#include "posixfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace tavenor::course {

namespace {

constexpr char kCtrlZ = '\x1A';
// Reads start small and grow, so that short lists cost little and long ones take few reads.
constexpr qint64 kFirstBlock = 4 * 1024;
constexpr qint64 kMaxBlock = 1024 * 1024;

struct Span {
    qsizetype begin;
    qsizetype size;
};

// Cuts `data` into entries. `complete` is true when `data` is all the file has to give (physical
// end or Ctrl-Z); then a last line without a line end is an entry too. After a read error only
// the lines ended by a CR count.
std::vector<Span> cutEntries(const QByteArray &data, bool complete)
{
    std::vector<Span> spans;
    const char *base = data.constData();
    const qsizetype n = data.size();
    qsizetype pos = 0;
    while (pos < n) {
        const void *cr = std::memchr(base + pos, '\r', size_t(n - pos));
        if (!cr) {
            if (complete)
                spans.push_back({pos, n - pos});
            break;
        }
        const qsizetype at = static_cast<const char *>(cr) - base;
        spans.push_back({pos, at - pos});
        pos = at + 1;
        if (pos < n && base[pos] == '\n')
            ++pos;
    }
    return spans;
}

int readErrorCode(const QIODevice &file, int errnoAfterRead)
{
    if (const auto *posix = dynamic_cast<const PosixFile *>(&file); posix && posix->lastErrno())
        return posix->lastErrno();
    return errnoAfterRead ? errnoAfterRead : EIO;
}

} // namespace

QString pageListErrorText(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return QStringLiteral("File not found");
    case ENOTDIR:
    case ENAMETOOLONG:
        return QStringLiteral("Invalid filename");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    case EACCES:
    case EPERM:
        return QStringLiteral("File access denied");
    default:
        return QStringLiteral("I/O error %1").arg(errnoValue);
    }
}

void readPageList(QIODevice &file, QStringList &out)
{
    // The file is gathered in memory up to its end or its Ctrl-Z, read in large blocks, and cut
    // afterwards: the encoding is chosen over all the bytes, and an entry may be of any length.
    QByteArray data;
    bool failed = false;
    int errorCode = 0;
    qint64 block = kFirstBlock;
    for (;;) {
        const qsizetype used = data.size();
        data.resize(used + block);
        errno = 0;
        const qint64 got = file.read(data.data() + used, block);
        const int errnoAfterRead = errno;
        if (got < 0) {
            data.resize(used);
            failed = true;
            errorCode = readErrorCode(file, errnoAfterRead);
            break;
        }
        data.resize(used + got);
        if (const void *z = std::memchr(data.constData() + used, kCtrlZ, size_t(got))) {
            data.resize(static_cast<const char *>(z) - data.constData());
            break;
        }
        if (got == 0)
            break;
        if (got == block)
            block = std::min(block * 2, kMaxBlock);
    }

    const std::vector<Span> spans = cutEntries(data, !failed);
    const TextEncoding encoding = detectEncoding(data);
    out.reserve(out.size() + qsizetype(spans.size()));
    for (const Span &s : spans)
        out.append(decodeAs(encoding, QByteArrayView(data.constData() + s.begin, s.size)));

    if (failed)
        throw Error(pageListErrorText(errorCode));
}

} // namespace tavenor::course
