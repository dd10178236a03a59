/*
 * Keeps page names in one byte arena and fills it from a file of CR-ended lines. readPageList()
 * cuts the blocks it reads into entries and hands them to PageList::append(), which stores each
 * name as the length it shares with the name before, the length of the rest, and the rest. Every
 * kRestart-th name is stored whole, so a single lookup decodes only from the nearest restart,
 * while toStringList() walks the arena once. Bytes become text only on the way out, under one
 * encoding for the whole list.
 */
#include "pagelist.h"

#include "coursetext.h"
#include "error.h"
#include "posixfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavenor::course {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr qint64 kBlock = 64 * 1024;

int readErrorCode(const QIODevice &file, int errnoAfterRead)
{
    // The device's own errno wins, because the global one may have been changed by other calls
    // since the failure.
    if (const auto *posix = dynamic_cast<const PosixFile *>(&file); posix && posix->lastErrno())
        return posix->lastErrno();
    return errnoAfterRead ? errnoAfterRead : EIO;
}

} // namespace

namespace {

void putLength(std::vector<unsigned char> &out, size_t n)
{
    // Seven bits a byte, the high bit set on all but the last.
    if (n < 0x80) {
        out.push_back(static_cast<unsigned char>(n));
        return;
    }
    while (n >= 0x80) {
        // 300 (0x12C) is written as 0xAC, 0x02: the low seven bits with the high bit set, then the
        // remaining 2.
        out.push_back(static_cast<unsigned char>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<unsigned char>(n));
}

// Leaves p just behind the length. There is no bounds check, so p must stand on a length written
// by putLength(); 0xAC, 0x02 gives 44 + (2 << 7) = 300.
size_t takeLength(const unsigned char *&p)
{
    size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *p++;
        n |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return n;
    }
}

} // namespace

void PageList::rebuild(qsizetype i, QByteArray &name) const
{
    // i must lie in 0 .. size() - 1. If i is two past a restart, three names are decoded, each
    // from the one before.
    const unsigned char *p = m_bytes.data() + m_restarts[size_t(i / kRestart)];
    for (qsizetype k = i - i % kRestart; k <= i; ++k) {
        const size_t shared = takeLength(p);
        const size_t rest = takeLength(p);
        // A restart entry has shared = 0, so whatever `name` held is dropped there.
        name.truncate(qsizetype(shared));
        name.append(reinterpret_cast<const char *>(p), qsizetype(rest));
        p += rest;
    }
}

QByteArray PageList::bytes(qsizetype i) const
{
    QByteArray name;
    rebuild(i, name);
    return name;
}

QString PageList::at(qsizetype i) const
{
    return decodeAs(m_encoding, bytes(i));
}

void PageList::append(QByteArrayView bytes)
{
    // One name that is not valid UTF-8 switches the whole list, including names appended earlier,
    // and only clear() switches it back.
    if (m_encoding == TextEncoding::Utf8 && !isValidUtf8(bytes))
        m_encoding = TextEncoding::Windows1252;
    const size_t size = size_t(bytes.size());
    size_t shared = 0;
    if (m_size % kRestart == 0) {
        // Restart offsets are kept in 32 bits, so a group can't begin beyond that range.
        if (m_bytes.size() > UINT32_MAX)
            throw Error(pageListErrorText(EFBIG));
        m_restarts.push_back(std::uint32_t(m_bytes.size()));
    } else {
        // "page10" after "page12" shares 5 bytes and stores 5, 1, "0". The comparison is by bytes
        // and may split a multi-byte character; that does no harm, as names are decoded only once
        // rebuilt.
        const size_t most = std::min(m_last.size(), size);
        while (shared < most && m_last[shared] == bytes[qsizetype(shared)])
            ++shared;
    }
    putLength(m_bytes, shared);
    putLength(m_bytes, size - shared);
    const size_t at = m_bytes.size();
    m_bytes.resize(at + size - shared);
    if (size > shared)
        std::memcpy(m_bytes.data() + at, bytes.data() + shared, size - shared);
    // m_last becomes the new name by keeping the shared part; the next append compares against it.
    m_last.resize(shared);
    m_last.append(bytes.data() + shared, size - shared);
    ++m_size;
}

void PageList::clear()
{
    m_bytes.clear();
    m_restarts.clear();
    m_last.clear();
    m_size = 0;
    m_encoding = TextEncoding::Utf8;
}

void PageList::reserve(size_t names, size_t bytes)
{
    m_restarts.reserve(names / kRestart + 1);
    m_bytes.reserve(bytes);
}

QStringList PageList::toStringList() const
{
    QStringList out;
    out.reserve(size());
    // The names lie in order in the arena: each is rebuilt from the one before.
    QByteArray name;
    const unsigned char *p = m_bytes.data();
    for (qsizetype i = 0; i < size(); ++i) {
        const size_t shared = takeLength(p);
        const size_t rest = takeLength(p);
        name.truncate(qsizetype(shared));
        name.append(reinterpret_cast<const char *>(p), qsizetype(rest));
        p += rest;
        out.append(decodeAs(m_encoding, name));
    }
    return out;
}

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

void readPageList(QIODevice &file, PageList &out)
{
    // Sequential reading in blocks. An entry that runs across blocks is gathered in `carry`,
    // so entries have no length limit.
    QByteArray block(kBlock, Qt::Uninitialized);
    QByteArray carry;
    bool skipLf = false; // the previous piece ended in a CR: an LF first in the next belongs to it

    // Cuts one piece of the file into entries; false once a Ctrl-Z ended the file.
    const auto consume = [&](QByteArrayView piece) {
        // An empty piece returns before skipLf is reset, so a CR that ended the piece before it is
        // not forgotten.
        if (piece.isEmpty())
            return true;
        const char *p = piece.data();
        const char *end = p + piece.size();
        const void *ctrlZ = std::memchr(p, kCtrlZ, size_t(piece.size()));
        if (ctrlZ)
            end = static_cast<const char *>(ctrlZ);
        if (skipLf && p < end && *p == '\n')
            ++p;
        skipLf = false;

        while (p < end) {
            const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
            if (!cr) {
                carry.append(p, end - p);
                break;
            }
            if (carry.isEmpty()) {
                out.append(QByteArrayView(p, cr - p));
            } else {
                carry.append(p, cr - p);
                out.append(carry);
                carry.resize(0);
            }
            p = cr + 1;
            if (p < end) {
                if (*p == '\n')
                    ++p;
            } else if (!ctrlZ) {
                // The CR was the last byte of the piece. "A\r" followed by "\nB\r" thus gives "A"
                // and "B", not "A" and "\nB".
                skipLf = true;
            }
        }
        return ctrlZ == nullptr;
    };

    LeadingBom bom;
    QByteArray held;
    for (;;) {
        // Cleared so that an errno left by an earlier call is not reported as the cause of this
        // read's failure.
        errno = 0;
        const qint64 got = file.read(block.data(), kBlock);
        const int errnoAfterRead = errno;
        if (got < 0) {
            // The unfinished entry is lost; those before it stay.
            throw Error(pageListErrorText(readErrorCode(file, errnoAfterRead)));
        }
        if (got == 0) {
            consume(bom.flush());
            break;
        }
        QByteArrayView piece(block.constData(), got);
        if (!bom.take(piece, held))
            continue;
        // `held` comes before `piece` in the file; a Ctrl-Z in it stops the reading before `piece`
        // is looked at.
        if (!consume(held) || !consume(piece))
            break;
    }
    // A last line without a line end.
    if (!carry.isEmpty())
        out.append(carry);
}

} // namespace tavenor::course
