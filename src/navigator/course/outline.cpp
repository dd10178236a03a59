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

// The tree-building state: the previous entry and its ancestors by depth.
class Builder {
public:
    explicit Builder(std::vector<OutlineEntry> &out) : m_out(out)
    {
        for (const OutlineEntry &e : out) {
            if (e.parent < 0)
                ++m_topCount;
        }
    }

    // Whether a line at `level` can follow the previous entry: at most one level deeper.
    bool fits(int level) const { return m_path.empty() || level <= int(m_path.size()); }

    // Places a new entry made from a line at `level`; `makeText` gives its decoded text.
    // Throws the level error when the line does not fit.
    template<typename MakeText>
    void add(int level, MakeText &&makeText)
    {
        if (!fits(level))
            throw Error(invalidLevelMessage(level, makeText()));
        int parent;
        int depth;
        if (m_path.empty()) {
            depth = 0; // the first line is top-level whatever its indent
            parent = -1;
        } else {
            // Sibling of the previous entry, its child, or a sibling of its ancestor at `level`:
            // in every case the parent is the ancestor one level up.
            depth = level;
            parent = depth == 0 ? -1 : m_path[size_t(depth) - 1];
        }

        const int index = int(m_out.size());
        OutlineEntry &e = m_out.emplace_back();
        e.text = makeText();
        e.depth = depth;
        e.parent = parent;
        e.row = parent < 0 ? m_topCount++ : m_out[size_t(parent)].childCount++;
        m_path.resize(size_t(depth) + 1);
        m_path[size_t(depth)] = index;
    }

private:
    std::vector<OutlineEntry> &m_out;
    int m_topCount = 0;
    std::vector<int> m_path; // m_path[d] = absolute index of the current entry at depth d
};

} // namespace

// Builds an outline from its bytes as they arrive, block by block. Texts are decoded as UTF-8
// until a line shows that the file is not UTF-8; the texts decoded before it are then decoded
// again as Windows-1252 (their UTF-8 form is exactly their bytes). After a level error the rest
// of the file is still read, only to settle the encoding of the texts already built and of the
// error message.
class OutlineStream::Impl {
public:
    explicit Impl(std::vector<OutlineEntry> &out) : m_out(out), m_first(out.size()), m_builder(out) {}

    bool feed(QByteArrayView block)
    {
        if (m_ended)
            return false;
        QByteArray held;
        if (!m_bom.take(block, held))
            return true;
        if (!held.isEmpty() && !feedText(held))
            return false;
        return feedText(block);
    }

    void finish()
    {
        if (const QByteArray rest = m_bom.flush(); !rest.isEmpty())
            feedText(rest);
        if (!m_carry.isEmpty()) {
            line(m_carry); // a last line without a line end
            m_carry.resize(0);
        }
        m_ended = true;
        if (m_failed)
            throw Error(invalidLevelMessage(m_errorLevel, decodeAs(m_encoding, m_errorText)));
    }

private:
    bool feedText(QByteArrayView block)
    {
        if (m_ended || block.isEmpty())
            return !m_ended;
        const char *p = block.data();
        const char *end = p + block.size();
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
                m_carry.append(p, end - p);
                break;
            }
            if (m_carry.isEmpty()) {
                line(QByteArrayView(p, eol - p));
            } else {
                m_carry.append(p, eol - p);
                line(m_carry);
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

    void line(QByteArrayView bytes)
    {
        qsizetype indent = 0;
        while (indent < bytes.size() && (bytes[indent] == '\t' || bytes[indent] == ' '))
            ++indent;
        const QByteArrayView text = bytes.sliced(indent);
        const int level = indent > INT_MAX ? INT_MAX : int(indent);

        // While the file may still be UTF-8, decoding is also the check.
        QString decoded;
        if (m_encoding == TextEncoding::Utf8 && !tryDecodeUtf8(text, decoded)) {
            m_encoding = TextEncoding::Windows1252;
            for (size_t i = m_first; i < m_out.size(); ++i)
                m_out[i].text = decodeAs(m_encoding, m_out[i].text.toUtf8());
        }
        if (m_failed)
            return;
        if (!m_builder.fits(level)) {
            m_failed = true;
            m_errorLevel = level;
            m_errorText = text.toByteArray();
            return;
        }
        m_builder.add(level, [&] {
            return m_encoding == TextEncoding::Utf8 ? std::move(decoded) : decodeAs(m_encoding, text);
        });
    }

    std::vector<OutlineEntry> &m_out;
    size_t m_first;
    Builder m_builder;
    TextEncoding m_encoding = TextEncoding::Utf8;
    LeadingBom m_bom;
    QByteArray m_carry;     // the line that runs on into the next block
    bool m_skipLf = false;  // the last block ended in a CR
    bool m_ended = false;   // a NUL ended the text
    bool m_failed = false;
    int m_errorLevel = 0;
    QByteArray m_errorText;
};

OutlineStream::OutlineStream(std::vector<OutlineEntry> &out) : m_impl(std::make_unique<Impl>(out)) {}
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

void buildOutline(const std::vector<OutlineLine> &lines, std::vector<OutlineEntry> &out)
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
    out.reserve(out.size() + lines.size());
    Builder builder(out);
    for (const OutlineLine &line : lines)
        builder.add(line.depth, [&] { return decodeAs(encoding, line.text); });
}

void buildOutlineFromBytes(QByteArrayView bytes, std::vector<OutlineEntry> &out)
{
    // One pass to count the lines, so that the vector is allocated once.
    size_t count = 0;
    forEachLine(bytes, [&](int, QByteArrayView) { ++count; });
    out.reserve(out.size() + count);

    OutlineStream stream(out);
    stream.feed(bytes);
    stream.finish();
}

void assignIcons(std::vector<OutlineEntry> &entries)
{
    for (OutlineEntry &e : entries)
        e.image = e.childCount > 0 ? 2 * e.depth : 8;
}

} // namespace tavenor::course
