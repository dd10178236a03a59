#include "outline.h"

#include "coursetext.h"
#include "error.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace tavenor::course {

namespace {

// The first CR or LF in [p, end), or end. Eight bytes at a time: a word is looked at byte by byte
// only when one of its bytes is below 0x0E (a line end, a TAB or another control).
const char *findLineEnd(const char *p, const char *end)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if ((word - ones * 0x0E) & ~word & highs) {
            for (int k = 0; k < 8; ++k) {
                if (p[k] == '\r' || p[k] == '\n')
                    return p + k;
            }
        }
        p += 8;
    }
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

// Calls fn(depth, text) for every line of `bytes`, in order.
template<typename Fn>
void forEachLine(QByteArrayView bytes, Fn &&fn)
{
    bytes = LeadingBom::strip(bytes);
    if (bytes.isEmpty())
        return; // (an empty view may have no data pointer, which memchr must not get)
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    if (const void *nul = std::memchr(p, 0, size_t(bytes.size())))
        end = static_cast<const char *>(nul);

    while (p < end) {
        // Indent: TAB and SPACE in any mix, one level each.
        const char *text = p;
        while (text < end && (*text == '\t' || *text == ' '))
            ++text;
        const qsizetype indent = text - p;
        const int depth = indent > INT_MAX ? INT_MAX : int(indent);

        const char *eol = findLineEnd(text, end);
        fn(depth, QByteArrayView(text, eol - text));

        if (eol == end)
            break;
        // CR LF is one line end; LF CR is two.
        p = eol + 1;
        if (*eol == '\r' && p < end && *p == '\n')
            ++p;
    }
}

// Places lines in the store: the first line at the top level whatever its indent, every later
// one at its own depth, under the store's entry one level up on the path to the last entry.
class Builder {
public:
    explicit Builder(OutlineStore &out) : m_out(out) {}

    // Whether a line at `level` can follow the previous entry: at most one level deeper.
    bool fits(int level) const { return m_first || level <= m_out.pathLength(); }

    // Places a new entry made from a line at `level` with the text's bytes, found at `offset`
    // in the file when the store reads its texts from there. Throws the level error (with the
    // text decoded by `encoding`) when the line does not fit.
    void add(int level, QByteArrayView text, TextEncoding encoding, qint64 offset = -1)
    {
        if (!fits(level))
            throw Error(invalidLevelMessage(level, decodeAs(encoding, text)));
        const int parent = m_first || level == 0 ? -1 : m_out.pathEntry(level - 1);
        m_first = false;
        if (m_out.usesFile())
            m_out.appendAt(parent, offset, text.size());
        else
            m_out.append(parent, text);
    }

private:
    OutlineStore &m_out;
    bool m_first = true;
};

} // namespace

// Builds an outline from its bytes as they arrive, block by block. The texts are stored as they
// are; the store is taken as UTF-8 until a line shows that the file is not UTF-8, and then as
// Windows-1252. After a level error the rest of the file is still read, only to settle the
// encoding of the texts already built and of the error message.
class OutlineStream::Impl {
public:
    Impl(OutlineStore &out, std::shared_ptr<const FileBytes> file) : m_out(out), m_builder(out)
    {
        if (file)
            m_out.useFile(std::move(file));
    }

    bool feed(QByteArrayView block)
    {
        if (m_ended)
            return false;
        const qint64 blockStart = m_fed;
        const qsizetype whole = block.size();
        m_fed += whole;
        QByteArray held;
        if (!m_bom.take(block, held))
            return true;
        // Bytes held back in case they were a mark are the file's first bytes.
        if (!held.isEmpty() && !feedText(held, 0))
            return false;
        return feedText(block, blockStart + (whole - block.size()));
    }

    void finish()
    {
        if (const QByteArray rest = m_bom.flush(); !rest.isEmpty())
            feedText(rest, 0);
        if (!m_carry.isEmpty()) {
            line(m_carry, m_carryStart); // a last line without a line end
            m_carry.resize(0);
        }
        m_ended = true;
        if (m_failed)
            throw Error(invalidLevelMessage(m_errorLevel, decodeAs(m_encoding, m_errorText)));
    }

private:
    // `block` lies at `blockStart` in the file.
    bool feedText(QByteArrayView block, qint64 blockStart)
    {
        if (m_ended || block.isEmpty())
            return !m_ended;
        const char *p = block.data();
        const char *end = p + block.size();
        const auto offsetOf = [&](const char *at) { return blockStart + (at - block.data()); };
        // An empty view may have a null data(), which memchr must not get.
        if (const void *nul = block.isEmpty() ? nullptr : std::memchr(p, 0, size_t(block.size()))) {
            end = static_cast<const char *>(nul);
            m_ended = true;
        }
        if (m_skipLf) {
            m_skipLf = false;
            if (p < end && *p == '\n')
                ++p;
        }
        while (p < end) {
            const char *eol = findLineEnd(p, end);
            if (eol == end) {
                if (m_carry.isEmpty())
                    m_carryStart = offsetOf(p);
                m_carry.append(p, end - p);
                break;
            }
            if (m_carry.isEmpty()) {
                line(QByteArrayView(p, eol - p), offsetOf(p));
            } else {
                m_carry.append(p, eol - p);
                line(m_carry, m_carryStart);
                m_carry.resize(0);
            }
            const char *next = eol + 1;
            if (*eol == '\r') {
                if (next < end) {
                    if (*next == '\n')
                        ++next;
                } else if (!m_ended) {
                    m_skipLf = true; // its LF, if any, comes first in the next block
                }
            }
            p = next;
        }
        return !m_ended;
    }

    // One line of the file, found at `start` in it.
    void line(QByteArrayView bytes, qint64 start)
    {
        qsizetype indent = 0;
        while (indent < bytes.size() && (bytes[indent] == '\t' || bytes[indent] == ' '))
            ++indent;
        const QByteArrayView text = bytes.sliced(indent);
        const int level = indent > INT_MAX ? INT_MAX : int(indent);

        if (m_encoding == TextEncoding::Utf8 && !isValidUtf8(text)) {
            m_encoding = TextEncoding::Windows1252;
            m_out.setEncoding(m_encoding);
        }
        if (m_failed)
            return;
        if (!m_builder.fits(level)) {
            m_failed = true;
            m_errorLevel = level;
            m_errorText = text.toByteArray();
            return;
        }
        m_builder.add(level, text, m_encoding, start + indent);
    }

    OutlineStore &m_out;
    Builder m_builder;
    TextEncoding m_encoding = TextEncoding::Utf8;
    LeadingBom m_bom;
    QByteArray m_carry;     // the line that runs on into the next block
    qint64 m_carryStart = 0; // where that line starts in the file
    qint64 m_fed = 0;       // bytes of the file fed so far
    bool m_skipLf = false;  // the last block ended in a CR
    bool m_ended = false;   // a NUL ended the text
    bool m_failed = false;
    int m_errorLevel = 0;
    QByteArray m_errorText;
};

OutlineStream::OutlineStream(OutlineStore &out, std::shared_ptr<const FileBytes> file)
    : m_impl(std::make_unique<Impl>(out, std::move(file)))
{
}
OutlineStream::~OutlineStream() = default;
bool OutlineStream::feed(QByteArrayView block) { return m_impl->feed(block); }
void OutlineStream::finish() { m_impl->finish(); }

QString invalidLevelMessage(int level, const QString &text)
{
    return QStringLiteral("Invalid level (%1) for item \"%2\"").arg(QString::number(level), text);
}

std::vector<OutlineLine> splitOutline(QByteArrayView bytes)
{
    std::vector<OutlineLine> lines;
    forEachLine(bytes, [&](int depth, QByteArrayView text) {
        lines.push_back(OutlineLine{depth, text.toByteArray()});
    });
    return lines;
}

void buildOutline(const std::vector<OutlineLine> &lines, OutlineStore &out)
{
    // Line ends, indents and the bytes after a NUL are ASCII, so the lines' texts are all valid
    // UTF-8 exactly when the whole file is.
    TextEncoding encoding = TextEncoding::Utf8;
    for (const OutlineLine &line : lines) {
        if (!isValidUtf8(line.text)) {
            encoding = TextEncoding::Windows1252;
            break;
        }
    }
    out.setEncoding(encoding);
    Builder builder(out);
    for (const OutlineLine &line : lines)
        builder.add(line.depth, line.text, encoding);
}

void buildOutlineFromBytes(QByteArrayView bytes, OutlineStore &out)
{
    // One pass to count the lines, so that the records are allocated once.
    size_t count = 0;
    forEachLine(bytes, [&](int, QByteArrayView) { ++count; });
    out.reserve(size_t(out.size()) + count, size_t(bytes.size()));

    OutlineStream stream(out);
    stream.feed(bytes);
    stream.finish();
}

void assignIcons(OutlineStore &entries)
{
    // Depths by one pre-order pass: the path to the current entry, cut back to its parent.
    std::vector<int> path;
    for (int i = 0; i < entries.size(); ++i) {
        const int parent = entries.parent(i);
        while (!path.empty() && path.back() != parent)
            path.pop_back();
        const int depth = int(path.size());
        path.push_back(i);
        entries.setImage(i, entries.hasChildren(i) ? 2 * depth : 8);
    }
}

} // namespace tavenor::course
