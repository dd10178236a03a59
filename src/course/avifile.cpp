#include "avifile.h"

#include "beneathopen.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavenor::course {

namespace {

// The index (16 bytes a frame: hours of video fit in a few megabytes) and every other chunk the
// media layer reads whole (the header list, tags). The frames ("LIST movi") and padding ("JUNK")
// are read piece by piece and may have any size.
constexpr std::uint32_t kMaxIndexChunk = 32 * 1024 * 1024;
constexpr std::uint32_t kMaxOtherChunk = 16 * 1024 * 1024;
// A frame is read whole too: an uncompressed full-HD frame has 6 MiB.
constexpr std::uint32_t kMaxFrameChunk = 16 * 1024 * 1024;
// Top-level chunks looked at; real files have a handful. Frames looked at by their headers when
// the file has no index (with one, the index lists them all).
constexpr int kMaxChunks = 10000;
constexpr int kMaxFramesWalked = 4096;

bool readAt(int fd, qint64 offset, char *to, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, to, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        offset += n;
        size -= size_t(n);
    }
    return true;
}

std::uint32_t littleEndian32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// Whether every frame the list `[begin, end)` holds is small enough, by the chunk headers.
bool framesFit(int fd, qint64 begin, qint64 end)
{
    qint64 at = begin;
    for (int n = 0; n < kMaxFramesWalked && at + 8 <= end; ++n) {
        char chunk[8];
        if (!readAt(fd, at, chunk, sizeof chunk))
            return true; // a short file: the media layer stops there too
        const std::uint32_t size = littleEndian32(chunk + 4);
        if (std::memcmp(chunk, "LIST", 4) != 0 && size > kMaxFrameChunk)
            return false;
        at += 8 + qint64(size) + (size & 1);
    }
    return true;
}

// Whether every frame the index lists (16 bytes an entry: id, flags, offset, size) is small
// enough; read in small pieces.
bool indexedFramesFit(int fd, qint64 begin, std::uint32_t size)
{
    char piece[64 * 1024];
    for (qint64 done = 0; done + 16 <= size;) {
        const size_t want = size_t(std::min<qint64>(sizeof piece, (qint64(size) - done) / 16 * 16));
        if (!readAt(fd, begin + done, piece, want))
            return true;
        for (size_t i = 0; i < want; i += 16)
            if (littleEndian32(piece + i + 12) > kMaxFrameChunk)
                return false;
        done += qint64(want);
    }
    return true;
}

} // namespace

AviFileCheck aviOpenFailure(int error)
{
    switch (error) {
    case ENOENT:
        return AviFileCheck::Missing;
    case EISDIR:
    case EINVAL:
        return AviFileCheck::NotRegular;
    default:
        return AviFileCheck::Unreadable;
    }
}

AviFileCheck checkAviFile(const QString &path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return aviOpenFailure(errno);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    return checkAviFile(fd);
}

AviFileCheck checkAviFile(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return AviFileCheck::Unreadable;
    if (!S_ISREG(st.st_mode))
        return AviFileCheck::NotRegular;

    char head[12];
    if (st.st_size < 12 || !readAt(fd, 0, head, sizeof head))
        return AviFileCheck::NotAvi;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "AVI ", 4) != 0)
        return AviFileCheck::NotAvi;
    if (st.st_size > kMaxAviFileSize)
        return AviFileCheck::TooLarge;

    // The chunks of the RIFF list, by their headers.
    const qint64 end = std::min<qint64>(st.st_size, 8 + qint64(littleEndian32(head + 4)));
    qint64 at = 12;
    qint64 movi = -1;
    qint64 moviEnd = -1;
    bool indexed = false;
    for (int n = 0; n < kMaxChunks && at + 8 <= end; ++n) {
        char chunk[12];
        if (!readAt(fd, at, chunk, 8))
            return AviFileCheck::Unreadable;
        const std::uint32_t size = littleEndian32(chunk + 4);
        const bool isList = std::memcmp(chunk, "LIST", 4) == 0;
        if (isList && at + 12 <= end && !readAt(fd, at + 8, chunk + 8, 4))
            return AviFileCheck::Unreadable;
        const bool streamed = (isList && std::memcmp(chunk + 8, "movi", 4) == 0)
                           || std::memcmp(chunk, "JUNK", 4) == 0 || std::memcmp(chunk, "JUNQ", 4) == 0;
        const std::uint32_t limit = std::memcmp(chunk, "idx1", 4) == 0 ? kMaxIndexChunk : kMaxOtherChunk;
        if (!streamed && size > limit)
            return AviFileCheck::HugeChunk;
        if (isList && std::memcmp(chunk + 8, "movi", 4) == 0 && movi < 0) {
            movi = at + 12;
            moviEnd = std::min(end, at + 8 + qint64(size));
        }
        if (std::memcmp(chunk, "idx1", 4) == 0) {
            if (!indexedFramesFit(fd, at + 8, size))
                return AviFileCheck::HugeChunk;
            indexed = true;
        }
        at += 8 + qint64(size) + (size & 1); // chunks are padded to an even length
    }
    if (movi >= 0 && !indexed && !framesFit(fd, movi, moviEnd))
        return AviFileCheck::HugeChunk;
    return AviFileCheck::Playable;
}

} // namespace tavenor::course
