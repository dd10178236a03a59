/*
 * Keeps one read mark per entry in 64-bit words, along with a running total of marks. Changes go
 * through mark(), which keeps bits and total in step, so counting and searching can stop early
 * when nothing is marked. Entry i is bit i % 64 of word i / 64.
 */
#include "readmarks.h"

#include <algorithm>
#include <bit>

namespace tavenor::reading {

void ReadMarks::reset(int count)
{
    m_count = std::max(0, count);
    m_bits.assign((size_t(m_count) + 63) / 64, 0);
    m_marked = 0;
}

void ReadMarks::mark(int i, bool read)
{
    if (i < 0 || i >= m_count || isRead(i) == read)
        return;
    // The guard above lets only real changes through, so flipping the bit is enough and the total
    // moves by exactly one.
    m_bits[size_t(i) / 64] ^= std::uint64_t(1) << (i % 64);
    m_marked += read ? 1 : -1;
}

bool ReadMarks::isRead(int i) const
{
    return i >= 0 && i < m_count && (m_bits[size_t(i) / 64] >> (i % 64) & 1);
}

int ReadMarks::countIn(int first, int end) const
{
    first = std::max(first, 0);
    end = std::min(end, m_count);
    if (first >= end || m_marked == 0)
        return 0;
    const auto bitsFrom = [](int bit) { return ~std::uint64_t(0) << bit; }; // bits bit .. 63
    const size_t a = size_t(first) / 64, b = size_t(end - 1) / 64;
    const std::uint64_t low = bitsFrom(first % 64);
    // For entries 60 to 69, `low` keeps bits 60..63 of word 0 and `high` keeps bits 0..5 of word
    // 1: 4 + 6 entries.
    const std::uint64_t high = ~std::uint64_t(0) >> (63 - (end - 1) % 64); // bits 0 .. (end-1)%64
    if (a == b)
        return std::popcount(m_bits[a] & low & high);
    int n = std::popcount(m_bits[a] & low) + std::popcount(m_bits[b] & high);
    for (size_t w = a + 1; w < b; ++w)
        n += std::popcount(m_bits[w]);
    return n;
}

int ReadMarks::nextUnread(int from) const
{
    return nextWith(from, false);
}

int ReadMarks::nextRead(int from) const
{
    return m_marked == 0 ? -1 : nextWith(from, true);
}

int ReadMarks::nextWith(int from, bool read) const
{
    if (from < 0)
        from = 0;
    for (size_t w = size_t(from) / 64; w < m_bits.size(); ++w) {
        std::uint64_t wanted = read ? m_bits[w] : ~m_bits[w];
        if (w == size_t(from) / 64)
            wanted &= ~std::uint64_t(0) << (from % 64);
        if (wanted) {
            // Inverted, the unused bits of the last word look unread: with 70 entries all read,
            // the search lands on 70 and must give -1.
            const int i = int(w * 64) + std::countr_zero(wanted);
            return i < m_count ? i : -1;
        }
    }
    return -1;
}

} // namespace tavenor::reading
