#include "outlinestore.h"

#include "error.h"

#include <climits>

namespace tavenor::course {

void OutlineStore::clear()
{
    m_records.clear();
    m_text.clear();
    m_path.clear();
    m_jumps.clear();
    m_topCount = 0;
    m_encoding = TextEncoding::Utf8;
}

void OutlineStore::reserve(size_t entries, size_t textBytes)
{
    m_records.reserve(entries);
    m_text.reserve(textBytes);
}

void OutlineStore::trim()
{
    if (m_records.capacity() > 2 * m_records.size() + 4096)
        m_records.shrink_to_fit();
    if (m_text.capacity() > 2 * m_text.size() + 65536)
        m_text.shrink_to_fit();
}

void OutlineStore::append(int parent, QByteArrayView text)
{
    const size_t index = m_records.size();
    if (index >= size_t(INT_MAX) || m_text.size() + size_t(text.size()) > UINT32_MAX)
        throw Error(QStringLiteral("Outline too large"));

    // A valid parent is on the path to the last entry, at the depth just above the new one.
    int depth = 0;
    if (parent != -1) {
        if (parent < 0 || size_t(parent) >= index)
            throw Error(QStringLiteral("Invalid outline structure"));
        depth = m_records[size_t(parent)].depth + 1;
        if (size_t(depth) > m_path.size() || m_path[size_t(depth) - 1] != parent)
            throw Error(QStringLiteral("Invalid outline structure"));
    }

    // The path's entry at this depth, if any, is the previous child of the same parent.
    if (size_t(depth) < m_path.size())
        m_records[size_t(m_path[size_t(depth)])].next = int(index);
    const int row = parent < 0 ? m_topCount++ : m_records[size_t(parent)].childCount++;
    if (row > 0 && row % kJump == 0)
        m_jumps[parent].push_back(int(index));
    m_path.resize(size_t(depth) + 1);
    m_path[size_t(depth)] = int(index);

    m_records.push_back(Record{std::uint32_t(m_text.size()), parent, row, 0, -1, depth, 0});
    if (!text.isEmpty())
        m_text.insert(m_text.end(), text.data(), text.data() + text.size());
}

QByteArrayView OutlineStore::textBytes(int i) const
{
    const size_t begin = m_records[size_t(i)].text;
    const size_t end = size_t(i) + 1 < m_records.size() ? m_records[size_t(i) + 1].text : m_text.size();
    return QByteArrayView(m_text.data() + begin, qsizetype(end - begin));
}

QString OutlineStore::text(int i) const
{
    return decodeAs(m_encoding, textBytes(i));
}

OutlineEntry OutlineStore::entry(int i) const
{
    const Record &r = m_records[size_t(i)];
    return OutlineEntry{text(i), r.depth, r.parent, r.row, r.childCount, r.image};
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
    QByteArrayView bytes = textBytes(i);
    constexpr qsizetype kEnough = 4 * (kShownTextLength + 1);
    if (bytes.size() > kEnough) {
        qsizetype cut = kEnough;
        if (m_encoding == TextEncoding::Utf8) {
            while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
                --cut;
        }
        bytes = bytes.first(cut);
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
