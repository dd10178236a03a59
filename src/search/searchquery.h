#pragma once

#include <QString>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <xapian.h>

namespace tavenor::search {

class PageTerms;

// The reader's words as a query of the index. Words are found in all their forms (each word's
// stem, its exact form counting extra); "quoted words" are a phrase, found only in that order and
// form; a word with dots, slashes, hyphens or underscores ("sources.list") is one name; "-word"
// leaves out the pages that have it. Common words ("de", "la") are left out, in phrases too.
// The index keeps no positions: it finds the pages that hold a phrase's words, and the page's
// text tells whether they are in order (PhraseCheck).
struct SearchQuery {
    Xapian::Query all;       // every word (a phrase: its words, anywhere in the page)
    Xapian::Query any;       // some of the words: for when no page has them all
    int parts = 0;           // the words and phrases wanted
    bool onlyCommon = false; // nothing to search for but common words
    // The phrases of two words or more, each as its words' exact terms, in order.
    std::vector<std::vector<std::string>> phrases;
    // The terms of the wanted words outside phrases: a page that matches `any` through one of
    // them needs no phrase.
    std::set<std::string> wordTerms;
    // What the reader asked for, for marking the words found in a page.
    std::set<std::string> exactTerms;
    std::set<std::string> stemTerms;

    // `formsOf` gives the words of the index that share a stem term (the index's stem forms).
    using FormsOf = std::function<std::vector<std::string>(const std::string &stem)>;
    static SearchQuery parse(const QString &text, PageTerms &terms, const FormsOf &formsOf);
    // Whether a word of a page (in lower case, as written) is one the reader asked for.
    bool wants(const std::string &lowerWord, PageTerms &terms) const;
};

} // namespace tavenor::search
