#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "pageterms.h"

#include <xapian.h>

#include <string>
#include <unordered_set>

namespace tavenor::search {

struct CatalogPage;
struct PageTextUtf8;

// A page's index document, and the stem forms first met in it (PageTerms::formsTaken()).
struct PageDocument {
    Xapian::Document doc;
    PageTerms::StemForms forms;
};

// The layout of a course index, shared by the writer and the readers.
namespace layout {
inline constexpr Xapian::valueno kPathSlot = 0;   // the page's real path (UTF-8)
inline constexpr Xapian::valueno kStampSlot = 1;  // CatalogPage::stamp() when it was indexed
inline constexpr Xapian::valueno kPairsSlot = 2;  // the PairFilter of its neighbouring words
inline constexpr char kFormatKey[] = "tavenor.search.format";
// Words without positions; each stem's forms in the synonym table, under the stem term; each
// page's pairs of neighbouring words as a filter.
inline constexpr char kFormat[] = "tavenor-search 5";
inline constexpr char kCourseKey[] = "tavenor.search.course";
inline constexpr char kCompleteKey[] = "tavenor.search.complete"; // "1" once an update ended
// Within-document weights: a word in a title counts as this many words of body text.
inline constexpr unsigned kTitleWeight = 6;
inline constexpr unsigned kHeadingWeight = 3;
} // namespace layout

// The writable index of one course, in a folder of its own. A missing, damaged or foreign
// index (another format, another course) is thrown away and started afresh: never trusted.
class IndexStore {
public:
    // Throws Xapian::DatabaseLockError when another process is writing this index.
    IndexStore(const QString &folder, const QString &courseRoot);

    bool startedAfresh() const { return m_fresh; }

    struct Record {
        Xapian::docid id = 0;
        QByteArray stamp;
    };
    // What the index holds: real path -> its document. Duplicates of a path (there should be
    // none) are listed in `extra` so they can be removed.
    QHash<QString, Record> records(std::vector<Xapian::docid> *extra = nullptr) const;

    // Adds a page's document (DocumentMaker), or replaces document `replace` by it, and notes
    // the forms of its stems.
    void put(const PageDocument &page, Xapian::docid replace = 0);
    void remove(Xapian::docid id);
    void commit();
    void setComplete(bool complete);
    bool isComplete() const;
    Xapian::doccount size() const { return m_db.get_doccount(); }

    // Removes the index folder and everything in it.
    static void discard(const QString &folder);
    // The index folder for a course folder (its real path) under the cache folder.
    static QString folderFor(const QString &cacheRoot, const QString &courseRoot);

private:
    static bool looksValid(const QString &folder, const QString &courseRoot);

    Xapian::WritableDatabase m_db;
    bool m_fresh = false;
    std::unordered_set<std::string> m_formsNoted; // "stem\0word", in this session
};

// Makes the index document of a page: its words (titles and headings weighted above the body),
// its path and its stamp. The page text itself is not kept: snippets are taken from the page
// file when it is shown, so the index stays small and quick to write. One maker per thread.
class DocumentMaker {
public:
    PageDocument make(const CatalogPage &page, const PageTextUtf8 &text);

private:
    PageTerms m_terms;
};

} // namespace tavenor::search
