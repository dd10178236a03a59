#pragma once

#include "coursesearch.h"
#include "pageterms.h"

#include <QString>

#include <optional>
#include <utility>

#include <xapian.h>

namespace tavenor::search {

class CourseCatalog;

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

    QString m_folder;
    std::optional<Xapian::Database> m_db;
    PageTerms m_terms; // the reader's words made terms as the pages' words are
    bool m_damaged = false;
};

} // namespace tavenor::search
