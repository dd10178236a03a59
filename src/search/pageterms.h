#pragma once

#include <xapian.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavenor::search {

// The index terms of a page, one page at a time: words with accents folded, in lower case and
// stemmed, as Xapian's TermGenerator makes them (so that the query parser meets them), each
// counted `weight` times. Plain words - ASCII letters between spaces and ordinary punctuation,
// nearly every word of a Spanish page once its accents are folded - are counted here with their
// stems remembered; anything else goes to Xapian's own generator, which keeps its rules for
// acronyms, apostrophes, numbers, "C++" and other scripts. One per thread.
class PageTerms {
public:
    PageTerms();

    void begin(Xapian::Document &doc);
    // `utf8` as the page writes it (accents are folded here).
    void add(std::string_view utf8, Xapian::termcount weight);
    // Puts the counted words into the document given to begin().
    void end();

private:
    bool addPlain(const char *begin, const char *end, Xapian::termcount weight);

    struct Known {
        std::string stem;
        unsigned page = 0;          // the last page it was counted in
        Xapian::termcount wdf = 0;  // its count in that page
    };
    Xapian::Stem m_stem;
    Xapian::TermGenerator m_generator;
    Xapian::Document m_doc;
    std::unordered_map<std::string, Known> m_known;
    std::vector<const Known *> m_used; // in this page
    unsigned m_page = 0;
    std::string m_folded;
    std::string m_word;
};

} // namespace tavenor::search
