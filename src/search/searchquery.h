#pragma once

#include <QString>

#include <set>
#include <string>

#include <xapian.h>

namespace tavenor::search {

class PageTerms;

// The reader's words as a query of the index. Words are found in all their forms (each word's
// stem, its exact form counting extra); "quoted words" are a phrase, found only in that order and
// form; a word with dots, slashes, hyphens or underscores ("sources.list") is one name; "-word"
// leaves out the pages that have it. Common words ("de", "la") are left out of the words, kept
// in phrases.
struct SearchQuery {
    Xapian::Query all;       // every word
    Xapian::Query any;       // some of the words: for when no page has them all
    bool onlyCommon = false; // nothing to search for but common words
    // What the reader asked for, for marking the words found in a page.
    std::set<std::string> exactTerms;
    std::set<std::string> stemTerms;

    static SearchQuery parse(const QString &text, PageTerms &terms);
    // Whether a word of a page (in lower case, as written) is one the reader asked for.
    bool wants(const std::string &lowerWord, PageTerms &terms) const;
};

} // namespace tavenor::search
