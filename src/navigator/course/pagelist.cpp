#include "pagelist.h"

#include "coursetext.h"
#include "error.h"
#include "posixfile.h"

#include <cerrno>
#include <cstring>

namespace tavenor::course {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr qint64 kBlock = 64 * 1024;

int readErrorCode(const QIODevice &file, int errnoAfterRead)
{
    if (const auto *posix = dynamic_cast<const PosixFile *>(&file); posix && posix->lastErrno())
        return posix->lastErrno();
    return errnoAfterRead ? errnoAfterRead : EIO;
}

} // namespace

QString PageList::at(qsizetype i) const
{
    return decodeAs(m_encoding, bytes(i));
}

QByteArrayView PageList::bytes(qsizetype i) const
{
    const size_t begin = m_offsets[size_t(i)];
    const size_t end = size_t(i) + 1 < m_offsets.size() ? m_offsets[size_t(i) + 1] : m_bytes.size();
    return QByteArrayView(m_bytes.data() + begin, qsizetype(end - begin));
}

void PageList::append(QByteArrayView bytes)
{
    if (m_bytes.size() + size_t(bytes.size()) > UINT32_MAX)
        throw Error(pageListErrorText(EFBIG));
    if (m_encoding == TextEncoding::Utf8 && !isValidUtf8(bytes))
        m_encoding = TextEncoding::Windows1252;
    m_offsets.push_back(std::uint32_t(m_bytes.size()));
    if (!bytes.isEmpty())
        m_bytes.insert(m_bytes.end(), bytes.data(), bytes.data() + bytes.size());
}

void PageList::clear()
{
    m_bytes.clear();
    m_offsets.clear();
    m_encoding = TextEncoding::Utf8;
}

void PageList::reserve(size_t names, size_t bytes)
{
    m_offsets.reserve(names);
    m_bytes.reserve(bytes);
}

QStringList PageList::toStringList() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i));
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
                skipLf = true;
            }
        }
        return ctrlZ == nullptr;
    };

    LeadingBom bom;
    QByteArray held;
    for (;;) {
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
        if (!consume(held) || !consume(piece))
            break;
    }
    // A last line without a line end.
    if (!carry.isEmpty())
        out.append(carry);
}

} // namespace tavenor::course
