#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavenor::search {

// The pairs of neighbouring words of a page (common words skipped, as in a phrase), as a Bloom
// filter kept with the page's document: whether the page may hold a phrase is told from the
// index, and only the pages that may are read. It never says no to a pair the page holds; it
// says yes to about one pair in a hundred that it does not. The hashes are the index's own
// (stable across runs and builds): they are stored.
class PairFilter {
public:
    static std::uint64_t wordHash(std::string_view word);
    static std::uint64_t pairHash(std::uint64_t first, std::uint64_t second);

    void clear() { m_pairs.clear(); }
    void add(std::uint64_t pair) { m_pairs.push_back(pair); }
    // The filter of the pairs added, sized by their number (at least 8 bytes, at most 64 KiB: a
    // huge page's filter says yes more often, and its text decides).
    std::string bytes();

    // Whether a page whose filter is `filter` may hold `pair` (an empty filter: unknown, yes).
    static bool mayHold(std::string_view filter, std::uint64_t pair);

private:
    std::vector<std::uint64_t> m_pairs;
};

} // namespace tavenor::search
