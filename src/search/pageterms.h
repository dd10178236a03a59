#pragma once

#include "pairfilter.h"

#include <xapian.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tavenor::search {

// The terms of the index, made the same way for the pages and for the reader's words:
// - every word, in lower case with its accents folded: "instalación" -> "instalacion";
// - its stem, prefixed "Z": the Spanish stemmer on the word as written (the stemmer only knows
//   suffixes with their accents), then folded, so that every form meets: "instalación",
//   "instalar", "INSTALACION" -> "Zinstal". A page's document holds only its words; the forms
//   of each stem are kept once for the whole index (formsTaken()), and a search for a stem is
//   a search for its forms. Half the terms per page: the index is written twice as fast, and
//   the reader's own form can still rank first;
// - names that hold dots, slashes, hyphens or underscores between their letters, whole and
//   prefixed "N": "sources.list" -> "Nsources.list", beside its words "sources" and "list"
//   (and the parts of a path: "/etc/apt/sources.list" holds "etc/apt").
// Common words ("de", "la": textfold's stopWords()) are left out, as Xapian's generator does with
// a stopper. The index keeps no positions: a phrase is checked in the page's own words, which
// forEachWord() gives in order just as the index counted them. Words are split as Xapian's
// TermGenerator splits them. Plain words (letters between spaces and
// ordinary punctuation, nearly every word of a Spanish page) are handled here with their terms
// remembered; anything else goes to Xapian's own generator, which keeps its rules for acronyms,
// apostrophes, numbers, "C++" and other scripts. One per thread.
class PageTerms {
public:
    PageTerms();

    void begin(Xapian::Document &doc);
    // `utf8` as the page writes it, each word counting `weight` times.
    void add(std::string_view utf8, Xapian::termcount weight);
    // Puts the counted words into the document given to begin().
    void end();
    // The filter of the page's pairs of neighbouring words (PairFilter), made by end().
    const std::string &pairFilter() const { return m_pairFilter; }
    // The (stem term, word) pairs met while indexing for the first time since the last call.
    using StemForms = std::vector<std::pair<std::string, std::string>>;
    StemForms formsTaken() { return std::exchange(m_newForms, {}); }

    // The words of the reader's text as the index holds them, in order.
    struct Word {
        std::string exact;
        std::string stem; // empty: the word has no stem term (it starts with a digit, say)
        bool common = false; // not in the index
    };
    std::vector<Word> words(std::string_view utf8);
    // The same words one by one, as `word(exact, common)`, without collecting them: for reading
    // a whole page.
    void forEachWord(std::string_view utf8, const std::function<void(const std::string &exact, bool common)> &word);
    // The name term of one reader's word ("" when it is no name).
    static std::string nameTerm(std::string_view utf8);
    // The name terms of a page's run of text: the name, and the runs of a path's folders that
    // are names themselves ("etc/apt" and "apt/sources.list" in "/etc/apt/sources.list").
    static std::vector<std::string> nameTerms(std::string_view utf8);

    // The stem term ("Z…") of a lower-case word, "" when the stemmer leaves nothing.
    std::string stemTerm(const std::string &lower);

    static constexpr char kStemPrefix = 'Z';
    static constexpr char kNamePrefix = 'N';

private:
    struct Known {
        std::string exact;
        std::string stem;           // with its prefix, or empty
        bool common = false;        // a common word: not indexed
        unsigned page = 0;          // the last page it was counted in
        Xapian::termcount wdf = 0;  // its count in that page
        bool formNoted = false;     // in m_newForms once
        std::uint64_t hash = 0;     // PairFilter::wordHash(exact)
    };
    bool plainWord(const char *begin, const char *end, Known *&known);
    void addRun(const char *begin, const char *end, Xapian::termcount weight);
    void addGenerated(const std::string &run, Xapian::termcount weight);
    void noteForm(const std::string &stem, const std::string &exact);
    void notePair(std::uint64_t wordHash);
    // The generator's words of a run that is no plain word, in order, with their stem terms
    // (empty where the generator gives the word none).
    void generatedWords(const std::string &run, const std::function<void(const std::string &word, std::string stem)> &word);

    Xapian::Stem m_stem;
    Xapian::TermGenerator m_generator;
    Xapian::Document m_doc;
    std::unordered_map<std::string, Known> m_known;
    std::vector<Known *> m_used; // in this page
    StemForms m_newForms;
    PairFilter m_pairs;
    std::string m_pairFilter;
    std::uint64_t m_lastWord = 0; // the hash of the part's last word
    bool m_partHasWord = false;
    std::unordered_set<std::string> m_formsNoted; // of words the generator split: "stem\0word"
    unsigned m_page = 0;
    std::string m_word;
    std::string m_folded;
};

// The words the index leaves out (textfold's stopWords()), as Xapian's stopper.
const Xapian::Stopper &commonWords();

// The stemmer of the index: Spanish, on the word as written (with the accent a plain "-cion"
// or "-sion" leaves out put back), then accents folded. Remembers its answers.
Xapian::Stem indexStemmer();

} // namespace tavenor::search
