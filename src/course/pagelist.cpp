/*
 * Cuts the bytes of a device into page names and holds them so that one can be fetched by index.
 * readPageList() finds the entries and hands each to append(), which packs it into m_bytes, or, if
 * useFile() was called on the empty list beforehand, to appendAt(), which notes positions only.
 * Both record every 16th start in m_restarts, and lookups go to the nearest start at or before the
 * wanted name and walk forward, through rebuild() in memory or readName() in the file. Failures
 * are thrown as Error with text from pageListErrorText().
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

// The device's own code goes first: PosixFile sets EFBIG itself when a file outgrows its bound,
// and the global errno would not show that.
int readErrorCode(const QIODevice &file, int errnoAfterRead)
{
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
        // The cast keeps the low eight bits, so 300 is stored as 0xAC 0x02: 300 & 0x7F is 0x2C,
        // plus the high bit, then 300 >> 7 is 2.
        out.push_back(static_cast<unsigned char>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<unsigned char>(n));
}

// Moves `p` past the length it reads. There is no end check, so `p` must stand where putLength()
// began writing.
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

const unsigned char *PageList::rebuild(qsizetype i, QByteArray &name) const
{
    const unsigned char *p = m_bytes.data() + m_restarts[size_t(i / kRestart)];
    for (qsizetype k = i - i % kRestart; k <= i; ++k) {
        const size_t shared = takeLength(p);
        const size_t rest = takeLength(p);
        // The first name of a block has a shared length of 0, so this also drops whatever `name`
        // held on entry. For i = 35 the loop runs over names 32 to 35.
        name.truncate(qsizetype(shared));
        name.append(reinterpret_cast<const char *>(p), qsizetype(rest));
        p += rest;
    }
    return p;
}

QByteArray PageList::readName(qint64 &pos) const
{
    // Names rarely reach this length; a longer one is read in several pieces.
    constexpr qsizetype kPiece = 256;
    QByteArray name;
    // m_fileEnd is where the last name's text ends, so that name needs no CR, and bytes behind it,
    // such as a Ctrl-Z, are not taken for part of it.
    while (pos < m_fileEnd) {
        const QByteArray piece = m_file->read(pos, qsizetype(std::min<qint64>(kPiece, m_fileEnd - pos)));
        if (piece.isEmpty()) { // the file has become shorter
            // Moving to the end makes each later read from this `pos` return an empty name at
            // once.
            pos = m_fileEnd;
            break;
        }
        const qsizetype cr = piece.indexOf('\r');
        if (cr < 0) {
            name.append(piece);
            pos += piece.size();
            continue;
        }
        name.append(piece.first(cr));
        pos += cr + 1;
        // The CR and one LF directly behind it end the name. The piece holds the byte after the
        // CR unless the CR was its last.
        const QByteArray after = cr + 1 < piece.size() ? piece.sliced(cr + 1, 1) : m_file->read(pos, 1);
        if (after == "\n")
            ++pos;
        break;
    }
    return name;
}

QByteArray PageList::bytes(qsizetype i) const
{
    QByteArray name;
    if (m_file) {
        qint64 pos = m_restarts[size_t(i / kRestart)];
        // A name's end is known only by reading it, so the names before `i` in its block are read
        // and dropped: i = 35 starts at m_restarts[2] and reads four names.
        for (qsizetype k = i % kRestart; k >= 0; --k)
            name = readName(pos);
        return name;
    }
    rebuild(i, name);
    return name;
}

QString PageList::at(qsizetype i) const
{
    return decodeAs(m_encoding, bytes(i));
}

void PageList::noteEncoding(QByteArrayView bytes)
{
    // The change goes one way until clear(). Names are decoded on request, so at() may give other
    // text for an earlier name after a later append.
    if (m_encoding == TextEncoding::Utf8 && !isValidUtf8(bytes))
        m_encoding = TextEncoding::Windows1252;
}

void PageList::useFile(std::shared_ptr<const FileBytes> file)
{
    if (!isEmpty())
        throw Error(pageListErrorText(EINVAL));
    m_file = std::move(file);
    m_bytes.clear();
    m_last.clear();
}

void PageList::appendAt(qint64 offset, QByteArrayView bytes)
{
    // Names must come in file order, because readName() finds each one by reading on from the one
    // before. Both checks precede any change, so a refused name leaves the list as it was.
    if (!m_file || offset < m_fileEnd)
        throw Error(pageListErrorText(EINVAL));
    if (offset + bytes.size() > qint64(UINT32_MAX))
        throw Error(pageListErrorText(EFBIG));
    noteName(bytes);
    if (m_size % kRestart == 0)
        m_restarts.push_back(std::uint32_t(offset));
    m_fileEnd = offset + bytes.size();
    ++m_size;
}

void PageList::append(QByteArrayView bytes)
{
    if (m_file)
        throw Error(pageListErrorText(EINVAL));
    noteName(bytes);
    const size_t size = size_t(bytes.size());
    size_t shared = 0;
    if (m_size % kRestart == 0) {
        // Only block starts have to fit in 32 bits, so the size is checked here and not for the
        // names within a block.
        if (m_bytes.size() > UINT32_MAX)
            throw Error(pageListErrorText(EFBIG));
        m_restarts.push_back(std::uint32_t(m_bytes.size()));
    } else {
        // After "tema3/leccion_41.htm", the name "tema3/leccion_42.htm" shares 15 bytes and is
        // stored as 15, 5, "2.htm".
        const size_t most = std::min(m_last.size(), size);
        while (shared < most && m_last[shared] == bytes[qsizetype(shared)])
            ++shared;
    }
    putLength(m_bytes, shared);
    putLength(m_bytes, size - shared);
    const size_t at = m_bytes.size();
    m_bytes.resize(at + size - shared);
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > shared)
        std::memcpy(m_bytes.data() + at, bytes.data() + shared, size - shared);
    m_last.resize(shared);
    m_last.append(bytes.data() + shared, size - shared);
    ++m_size;
}

void PageList::noteName(QByteArrayView bytes)
{
    noteEncoding(bytes);
    // The multiplication makes the order of names count, and the 1 added lets a name that hashes
    // to 0 change the value too.
    m_fingerprint = m_fingerprint * 1099511628211ULL + qHash(bytes) + 1;
}

void PageList::clear()
{
    m_fingerprint = 0;
    m_bytes.clear();
    m_restarts.clear();
    m_last.clear();
    // The list goes back to storing names in memory; useFile() must be called again before the
    // next appendAt().
    m_file.reset();
    m_fileEnd = 0;
    m_size = 0;
    m_encoding = TextEncoding::Utf8;
}

void PageList::reserve(size_t names, size_t bytes)
{
    m_restarts.reserve(names / kRestart + 1);
    m_bytes.reserve(bytes);
}

// `visit` must not change the list: `p` points into m_bytes, which an append may move. A `first`
// outside the list visits nothing.
void PageList::forEachFrom(qsizetype first, const std::function<bool(qsizetype, const QByteArray &)> &visit) const
{
    if (first < 0 || first >= m_size)
        return;
    QByteArray name;
    if (m_file) {
        // Names lie one after another in the file.
        qint64 pos = m_restarts[size_t(first / kRestart)];
        for (qsizetype i = first - first % kRestart; i < m_size; ++i) {
            name = readName(pos);
            if (i >= first && visit(i, name))
                return;
        }
        return;
    }
    // Each name is rebuilt from the one before.
    const unsigned char *p = rebuild(first, name);
    for (qsizetype i = first;;) {
        // The end test comes before the next lengths are read, since after the last name `p`
        // stands at the end of m_bytes.
        if (visit(i, name) || ++i == m_size)
            return;
        const size_t shared = takeLength(p);
        const size_t rest = takeLength(p);
        name.truncate(qsizetype(shared));
        name.append(reinterpret_cast<const char *>(p), qsizetype(rest));
        p += rest;
    }
}

QStringList PageList::toStringList() const
{
    QStringList out;
    out.reserve(size());
    forEachFrom(0, [&](qsizetype, const QByteArray &name) {
        out.append(decodeAs(m_encoding, name));
        return false;
    });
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

// Offsets are counted from 0 at the first read, so for a list that uses a file the device must
// stand at its start and hold the same bytes.
void readPageList(QIODevice &file, PageList &out)
{
    // Sequential reading in blocks. An entry that runs across blocks is gathered in `carry`,
    // so entries have no length limit.
    QByteArray block(kBlock, Qt::Uninitialized);
    QByteArray carry;
    bool skipLf = false; // the previous piece ended in a CR: an LF first in the next belongs to it

    qint64 carryStart = 0; // where the entry in `carry` starts in the file
    const auto add = [&](QByteArrayView name, qint64 start) {
        if (out.usesFile())
            out.appendAt(start, name);
        else
            out.append(name);
    };

    // Cuts one piece of the file, found at `pieceStart` in it, into entries; false once a
    // Ctrl-Z ended the file.
    const auto consume = [&](QByteArrayView piece, qint64 pieceStart) {
        if (piece.isEmpty())
            return true;
        const char *p = piece.data();
        const auto offsetOf = [&](const char *at) { return pieceStart + (at - piece.data()); };
        const char *end = p + piece.size();
        // The Ctrl-Z is looked for before any CR, so that line ends behind it make no entries.
        const void *ctrlZ = std::memchr(p, kCtrlZ, size_t(piece.size()));
        if (ctrlZ)
            end = static_cast<const char *>(ctrlZ);
        if (skipLf && p < end && *p == '\n')
            ++p;
        skipLf = false;

        while (p < end) {
            const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
            if (!cr) {
                // Set only when the entry begins, so one that spans three blocks keeps its offset
                // in the first.
                if (carry.isEmpty())
                    carryStart = offsetOf(p);
                carry.append(p, end - p);
                break;
            }
            if (carry.isEmpty()) {
                // Two CRs in a row give an empty entry here, so blank lines count in the numbering
                // of names.
                add(QByteArrayView(p, cr - p), offsetOf(p));
            } else {
                carry.append(p, cr - p);
                add(carry, carryStart);
                carry.resize(0);
            }
            p = cr + 1;
            if (p < end) {
                if (*p == '\n')
                    ++p;
            } else if (!ctrlZ) {
                // Whether an LF follows is known only with the next piece; without this flag that
                // LF would become the first byte of the next entry.
                skipLf = true;
            }
        }
        return ctrlZ == nullptr;
    };

    LeadingBom bom;
    QByteArray held;
    qint64 fed = 0;
    for (;;) {
        // Cleared so that a failed read which sets no errno is reported as EIO and not with a
        // stale code.
        errno = 0;
        const qint64 got = file.read(block.data(), kBlock);
        const int errnoAfterRead = errno;
        if (got < 0) {
            // The unfinished entry is lost; those before it stay.
            throw Error(pageListErrorText(readErrorCode(file, errnoAfterRead)));
        }
        if (got == 0) {
            consume(bom.flush(), 0); // held-back bytes are the file's first
            break;
        }
        QByteArrayView piece(block.constData(), got);
        const qint64 blockStart = fed;
        fed += got;
        if (!bom.take(piece, held))
            continue;
        // `held` comes first because its bytes precede `piece`. What take() cut from the front of
        // the piece still counts in the offset: with 65533 of 65536 bytes left in the first block,
        // the piece starts at 3.
        if (!consume(held, 0) || !consume(piece, blockStart + (got - piece.size())))
            break;
    }
    // A last line without a line end.
    if (!carry.isEmpty())
        add(carry, carryStart);
}

} // namespace tavenor::course
