#pragma once

#include "snippet.h"

#include <QString>

#include <functional>
#include <string>

namespace tavenor::search {

struct CatalogPage;
struct PageFlow;

// Where in its page a result is. The entries that name a page with a "#part" cut it into
// sections, each from its anchor to the next entry's anchor (the part before the first anchor
// belongs to the page's first entry); the result is the section that holds the most of the
// reader's words (the first such), named by its most specific entry (the last one in the
// outline among those that start there). Its snippet comes from the section's text, headings
// left out unless only they hold the words: the result's title already says them.
struct ResultSection {
    int entry = -1; // -1: no section of the text holds a word
    Snippet snippet;
};

ResultSection findResultSection(const PageFlow &flow, const CatalogPage &page,
                                const std::function<bool(const std::string &)> &matches);

} // namespace tavenor::search
