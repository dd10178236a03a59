#include "pagelist.h"

#include "coursetext.h"
#include "error.h"
#include "posixfile.h"

#include <cerrno>
#include <cstring>
#include <utility>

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

// Decodes the entries as they are read. The text is taken as UTF-8 until an entry shows that
// the file is not UTF-8; the entries decoded before it are then decoded again as Windows-1252
// (their UTF-8 form is exactly their bytes). The result is the same as choosing the encoding
// over the whole file first, without holding the file in memory.
class EntrySink {
public:
    explicit EntrySink(QStringList &out) : m_out(out), m_first(out.size()) {}

    void add(QByteArrayView bytes)
    {
        // While the file may still be UTF-8, decoding is also the check.
        if (m_encoding == TextEncoding::Utf8) {
            QString text;
            if (tryDecodeUtf8(bytes, text)) {
                m_out.append(std::move(text));
                return;
            }
            m_encoding = TextEncoding::Windows1252;
            for (qsizetype i = m_first; i < m_out.size(); ++i)
                m_out[i] = decodeAs(m_encoding, m_out[i].toUtf8());
        }
        m_out.append(decodeAs(m_encoding, bytes));
    }

private:
    QStringList &m_out;
    qsizetype m_first;
    TextEncoding m_encoding = TextEncoding::Utf8;
};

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
    // Sequential reading in blocks. An entry that runs across blocks is gathered in `carry`,
    // so entries have no length limit.
    EntrySink sink(out);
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
                sink.add(QByteArrayView(p, cr - p));
            } else {
                carry.append(p, cr - p);
                sink.add(carry);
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
        sink.add(carry);
}

} // namespace tavenor::course
