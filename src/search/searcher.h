#pragma once

#include "coursesearch.h"
#include "pageterms.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include <xapian.h>

namespace tavenor::search {

class CourseCatalog;
struct CatalogPage;
struct SearchQuery;

// Answers queries from a course index, reading what the writer has committed so far.
class Searcher {
public:
    explicit Searcher(QString folder);

    // Hits mapped to entries through `catalog` (pages it does not know are left out).
    // Throws nothing: an unreadable index gives no hits.
    SearchResults search(const QString &text, const CourseCatalog &catalog, int limit);
    // The index was replaced: open it anew at the next search.
    void reset() { m_db.reset(); }
    // Whether the last finished update left the whole course indexed.
    bool indexComplete();
    // Whether a search found the index damaged since the last call.
    bool takeDamaged() { return std::exchange(m_damaged, false); }

private:
    bool open();
    SearchResults run(const QString &text, const CourseCatalog &catalog, int limit);
    // Whether the candidate matched one of the query's words outside its phrases.
    static bool matchesWord(const Xapian::Enquire &enquire, const Xapian::MSetIterator &it, const SearchQuery &query);
    // The result for a page: the section of it that holds the words, with a snippet.
    static SearchHit hitFor(const CatalogPage &page, const CourseCatalog &catalog,
                            const std::function<bool(const std::string &)> &matches);

    QString m_folder;
    std::optional<Xapian::Database> m_db;
    PageTerms m_terms; // the reader's words made terms as the pages' words are
    bool m_damaged = false;
};

} // namespace tavenor::search
