#pragma once

#include <cstdint>
#include <vector>

namespace tavenor::reading {

// Which outline entries the reader has shown, one bit an entry (a million entries: 125 KB), with
// the counts a chapter shows and the search for the next unread entry done a word at a time.
class ReadMarks {
public:
    // Forgets every mark and makes room for `count` entries.
    void reset(int count);
    int size() const { return m_count; }

    void mark(int i, bool read);
    bool isRead(int i) const;
    bool isEmpty() const { return m_marked == 0; }

    // How many of the entries first .. end - 1 are read.
    int countIn(int first, int end) const;
    // The first unread entry at or after `from`, -1 when there is none.
    int nextUnread(int from) const;
    // The first read entry at or after `from`, -1 when there is none.
    int nextRead(int from) const;

private:
    int nextWith(int from, bool read) const;

    std::vector<std::uint64_t> m_bits;
    int m_count = 0;
    int m_marked = 0;
};

} // namespace tavenor::reading
