#include "outline.h"

#include "coursetext.h"
#include "error.h"

#include <climits>
#include <cstring>

namespace tavenor::course {

namespace {

// Calls fn(depth, text) for every line of `bytes`, in order.
template<typename Fn>
void forEachLine(QByteArrayView bytes, Fn &&fn)
{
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

        const char *eol = text;
        while (eol < end) {
            const char c = *eol;
            // Most bytes are above CR; one compare keeps the common case short.
            if (static_cast<unsigned char>(c) <= '\r' && (c == '\r' || c == '\n'))
                break;
            ++eol;
        }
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

    // Places a new entry made from a line at `level`; `makeText` gives its decoded text.
    template<typename MakeText>
    void add(int level, MakeText &&makeText)
    {
        int parent;
        int depth;
        const int previousDepth = int(m_path.size()) - 1; // -1 before the first entry
        if (previousDepth < 0) {
            depth = 0;
            parent = -1;
        } else if (level <= previousDepth + 1) {
            // Sibling of the previous entry, its child, or a sibling of its ancestor at `level`:
            // in every case the parent is the ancestor one level up.
            depth = level;
            parent = depth == 0 ? -1 : m_path[size_t(depth) - 1];
        } else {
            throw Error(invalidLevelMessage(level, makeText()));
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

QString invalidLevelMessage(int level, const QString &text)
{
    return QStringLiteral("Invalid level (%1) for item \"%2\"").arg(level).arg(text);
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
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
    const TextEncoding encoding = detectEncoding(bytes);

    // One pass to count the lines, so that the vector is allocated once.
    size_t count = 0;
    forEachLine(bytes, [&](int, QByteArrayView) { ++count; });
    out.reserve(out.size() + count);

    Builder builder(out);
    forEachLine(bytes, [&](int depth, QByteArrayView text) {
        builder.add(depth, [&] { return decodeAs(encoding, text); });
    });
}

void assignIcons(std::vector<OutlineEntry> &entries)
{
    for (OutlineEntry &e : entries)
        e.image = e.childCount > 0 ? 2 * e.depth : 8;
}

} // namespace tavenor::course
