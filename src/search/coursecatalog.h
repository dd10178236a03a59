#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace tavenor::course {
class OutlineStore;
}

namespace tavenor::search {

// One outline entry as the search needs it: its text and the absolute index of its parent
// (-1 at top level). Entries are in pre-order: entry n is line n of the outline.
struct OutlineItem {
    QString text;
    int parent = -1;
};

// The outline as the search needs it, from the entries the course reader built.
QList<OutlineItem> outlineItems(const course::OutlineStore &entries);

// The course as the reader has it loaded: its folder, the outline and the page list.
struct CourseSnapshot {
    QString folder;
    QList<OutlineItem> outline;
    QStringList pages;
};

// One page file of the course, found through the entries that name it.
struct CatalogPage {
    QString path;          // the real path, inside the course folder
    qint64 size = 0;
    qint64 mtimeNs = 0;
    QList<int> entries;    // the entries that name it, in outline order
    QStringList fragments; // each entry's "#part" of the page (decoded), or empty
    QString outlineText;   // their outline texts, one a line: indexed as titles
    // What must match the index's record for the page to count as indexed.
    QByteArray stamp() const;
};

// The course's pages as files: every entry's page address resolved inside the course folder
// (addresses that lead outside or to nothing are left out), with each file's size and time.
class CourseCatalog {
public:
    // Resolves and examines every page; returns null when `cancel` was raised meanwhile.
    static std::shared_ptr<const CourseCatalog> build(const CourseSnapshot &course,
                                                      const std::atomic_bool *cancel = nullptr);

    const QString &root() const { return m_root; }
    const std::vector<CatalogPage> &pages() const { return m_pages; }
    // The page at a real path, or null.
    const CatalogPage *find(const QString &path) const;

    // The entry's outline text, and its place in the outline: its ancestors' texts, outermost
    // first, joined by " › " (empty at top level).
    QString title(int entry) const;
    QString place(int entry) const;
    int entryCount() const { return int(m_outline.size()); }

    // The page address of a page name, as the viewer is asked for it.
    static QString pageAddress(const QString &name);

private:
    QString m_root;
    QList<OutlineItem> m_outline;
    std::vector<CatalogPage> m_pages;
    QHash<QString, int> m_byPath;
};

} // namespace tavenor::search
