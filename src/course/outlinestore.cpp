#include "outlinestore.h"

#include "error.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace tavenor::course {

QString OutlineStore::tooManyEntriesMessage()
{
    static_assert(kMaxEntries == 2'000'000, "the message names the limit");
    return QStringLiteral("El índice del curso (indices.dat) tiene más de 2.000.000 de líneas: no se puede mostrar");
}

void OutlineStore::clear()
{
    m_records.clear();
    m_text.clear();
    m_path.clear();
    m_pathChildren.clear();
    m_images.clear();
    m_largeImages.clear();
    m_jumps.clear();
    m_file.reset();
    m_fileTextEnd = 0;
    m_topCount = 0;
    m_encoding = TextEncoding::Utf8;
}

void OutlineStore::reserve(size_t entries, size_t textBytes)
{
    m_records.reserve(entries);
    m_images.reserve(entries);
    m_text.reserve(textBytes);
}

void OutlineStore::trim()
{
    if (m_records.capacity() > 2 * m_records.size() + 4096) {
        m_records.shrink_to_fit();
        m_images.shrink_to_fit();
    }
    if (m_text.capacity() > 2 * m_text.size() + 65536)
        m_text.shrink_to_fit();
}

void OutlineStore::append(int parent, QByteArrayView text)
{
    if (m_file)
        throw Error(QStringLiteral("Outline texts are kept in its file"));
    if (m_text.size() + size_t(text.size()) > UINT32_MAX)
        throw Error(QStringLiteral("Outline too large"));
    link(parent, std::uint32_t(m_text.size()));
    if (!text.isEmpty())
        m_text.insert(m_text.end(), text.data(), text.data() + text.size());
}

void OutlineStore::useFile(std::shared_ptr<const FileBytes> file)
{
    if (!isEmpty())
        throw Error(QStringLiteral("Outline texts are kept in memory"));
    m_file = std::move(file);
    m_text.clear();
    m_fileTextEnd = 0;
}

void OutlineStore::appendAt(int parent, qint64 offset, qsizetype length)
{
    if (!m_file)
        throw Error(QStringLiteral("Outline texts are kept in memory"));
    if (offset < m_fileTextEnd || length < 0 || offset + length > qint64(UINT32_MAX))
        throw Error(QStringLiteral("Outline too large"));
    link(parent, std::uint32_t(offset));
    m_fileTextEnd = std::uint32_t(offset + length);
}

void OutlineStore::link(int parent, std::uint32_t text)
{
    const size_t index = m_records.size();
    if (index >= size_t(kMaxEntries))
        throw Error(tooManyEntriesMessage());

    // A valid parent is on the path to the last entry; the new entry goes one level below it.
    // The path is searched from its end, and what lies below the parent is dropped from it
    // afterwards, so every entry is passed over at most once in a whole build.
    size_t depth = 0;
    if (parent != -1) {
        if (parent < 0 || size_t(parent) >= index)
            throw Error(QStringLiteral("Invalid outline structure"));
        depth = m_path.size();
        while (depth > 0 && m_path[depth - 1] != parent)
            --depth;
        if (depth == 0)
            throw Error(QStringLiteral("Invalid outline structure"));
    }

    // The path's entry at this depth, if any, is the previous child of the same parent.
    if (depth < m_path.size())
        m_records[size_t(m_path[depth])].next = int(index);
    const int row = parent < 0 ? m_topCount++ : m_pathChildren[depth - 1]++;
    if (row > 0 && row % kJump == 0)
        m_jumps[parent].push_back(int(index));
    m_path.resize(depth + 1);
    m_path[depth] = int(index);
    m_pathChildren.resize(depth + 1);
    m_pathChildren[depth] = 0;

    m_records.push_back(Record{text, parent, -1});
    m_images.push_back(0);
}

QByteArray OutlineStore::textBytes(int i) const
{
    return textBytes(i, std::numeric_limits<qsizetype>::max());
}

QByteArray OutlineStore::textBytes(int i, qsizetype limit) const
{
    const size_t begin = m_records[size_t(i)].text;
    const bool last = size_t(i) + 1 == m_records.size();
    if (!m_file) {
        const size_t end = last ? m_text.size() : m_records[size_t(i) + 1].text;
        return QByteArray(m_text.data() + begin, qsizetype(std::min<size_t>(end - begin, size_t(limit))));
    }
    // In the file the next text starts after this one's line end and the next line's indent.
    const size_t end = last ? m_fileTextEnd : m_records[size_t(i) + 1].text;
    QByteArray bytes = m_file->read(qint64(begin), qsizetype(std::min<size_t>(end - begin, size_t(limit))));
    const auto lineEnd = std::find_if(bytes.cbegin(), bytes.cend(), [](char c) { return c == '\r' || c == '\n'; });
    bytes.truncate(lineEnd - bytes.cbegin());
    return bytes;
}

QString OutlineStore::text(int i) const
{
    return decodeAs(m_encoding, textBytes(i));
}

OutlineEntry OutlineStore::entry(int i) const
{
    return OutlineEntry{text(i), depth(i), parent(i), row(i), childCount(i), image(i)};
}

int OutlineStore::childCount(int i) const
{
    // The first child follows its parent; from there, or from the last listed child, the
    // sibling links lead to the last one.
    if (!hasChildren(i))
        return 0;
    int at = i + 1;
    int count = 1;
    if (const auto jumps = m_jumps.find(i); jumps != m_jumps.end()) {
        at = jumps->second.back();
        count = int(jumps->second.size()) * kJump + 1;
    }
    for (; m_records[size_t(at)].next >= 0; at = m_records[size_t(at)].next)
        ++count;
    return count;
}

int OutlineStore::image(int i) const
{
    const std::uint8_t image = m_images[size_t(i)];
    return image == kLargeImage ? m_largeImages.at(i) : image;
}

void OutlineStore::setImage(int i, int image)
{
    std::uint8_t &stored = m_images[size_t(i)];
    if (stored == kLargeImage)
        m_largeImages.erase(i);
    if (image >= 0 && image < kLargeImage) {
        stored = std::uint8_t(image);
    } else {
        stored = kLargeImage;
        m_largeImages[i] = image;
    }
}

int OutlineStore::depth(int i) const
{
    int depth = 0;
    for (int p = m_records[size_t(i)].parent; p >= 0; p = m_records[size_t(p)].parent)
        ++depth;
    return depth;
}

int OutlineStore::row(int i) const
{
    // Children come in the order of their absolute indices: start from the last listed child
    // at or before `i` (or the first child) and follow the sibling links to it.
    const int parent = m_records[size_t(i)].parent;
    int at = parent + 1;
    int row = 0;
    if (const auto jumps = m_jumps.find(parent); jumps != m_jumps.end()) {
        const std::vector<int> &listed = jumps->second;
        const auto after = std::upper_bound(listed.begin(), listed.end(), i);
        if (after != listed.begin()) {
            at = *(after - 1);
            row = int(after - listed.begin()) * kJump;
        }
    }
    for (; at != i; at = m_records[size_t(at)].next)
        ++row;
    return row;
}

QString OutlineStore::shownText(const QString &text)
{
    if (text.size() <= kShownTextLength)
        return text;
    // Laying out megabytes of text on every repaint would freeze the window. Cut between
    // characters, not inside a surrogate pair.
    qsizetype cut = kShownTextLength;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString OutlineStore::shownText(int i) const
{
    // Any kShownTextLength + 1 characters take at most four bytes each: a longer text is cut
    // to that many bytes first (at a character's start, for UTF-8) and decoded from there.
    constexpr qsizetype kEnough = 4 * (kShownTextLength + 1);
    QByteArray bytes = textBytes(i, kEnough + 1);
    if (bytes.size() > kEnough) {
        qsizetype cut = kEnough;
        if (m_encoding == TextEncoding::Utf8) {
            while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
                --cut;
        }
        bytes.truncate(cut);
    }
    return shownText(decodeAs(m_encoding, bytes));
}

int OutlineStore::childAt(int parent, int row) const
{
    int at;
    if (row < kJump) {
        at = parent + 1; // the first child follows its parent; the first top-level entry is 0
    } else {
        at = m_jumps.at(parent)[size_t(row / kJump - 1)];
    }
    for (int k = row % kJump; k > 0; --k)
        at = m_records[size_t(at)].next;
    return at;
}

} // namespace tavenor::course
