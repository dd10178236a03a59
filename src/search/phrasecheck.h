#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavenor::search {

struct CatalogPage;
class PageTerms;

// Whether pages hold the reader's phrases. The index knows only which words a page has; the page
// file tells whether they stand in the phrase's order. Its words are made the index's way
// (PageTerms), so a phrase is found across markup, line breaks, case and accents, with common
// words skipped, and only within one part of the page (its outline texts, title, headings or
// body), as the index takes them.
class PhraseCheck {
public:
    // Each phrase as its words' exact terms, in order (two words or more).
    explicit PhraseCheck(std::vector<std::vector<std::string>> phrases);

    // How many of the phrases the page holds (0 when its file cannot be read). The page is read
    // through the course's confined reader, from at most its first `maxBytes`.
    int phrasesIn(const CatalogPage &page, PageTerms &terms, qint64 maxBytes);
    // The same for text (UTF-8) given in parts.
    int phrasesIn(const std::vector<std::string_view> &parts, PageTerms &terms);

    int count() const { return int(m_phrases.size()); }
    // Whether a page whose pair filter (PairFilter) is `filter` may hold every phrase.
    bool mayHoldAll(std::string_view filter) const;

private:
    struct Phrase {
        std::vector<std::string> words;
        std::vector<size_t> fallback; // where a partial match goes on after a mismatch
        std::vector<std::uint64_t> pairs; // PairFilter hashes of its neighbouring words
        size_t matched = 0;
        bool found = false;
    };
    std::vector<Phrase> m_phrases;
};

} // namespace tavenor::search
