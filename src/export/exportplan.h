#pragma once

#include <QHash>
#include <QString>

#include <vector>

namespace tavenor::course {
class OutlineStore;
class PageList;
} // namespace tavenor::course

namespace tavenor::exporting {

struct ExportPlan;
ExportPlan planExport(const course::OutlineStore &outline, const course::PageList &pages, int root);

// What goes into one exported document: the course pages in document order,
// each once, and the bookmarks that mirror the part of the outline exported.
struct ExportPlan {
    struct Page {
        QString address; // "file:///doc/NAME", without its "#part"
        QString name;    // the page-list name, as shown in notes and progress
    };
    struct Bookmark {
        QString title;
        int depth = 0;  // 0 for the first level of the document's outline
        int page = -1;  // index into `pages`; -1 when the entry names no page
    };

    std::vector<Page> pages;
    std::vector<Bookmark> bookmarks;
    QString title; // the document's title: the chapter's text ("" for the whole course)

    // The page of `pages` that a course address leads to, by the key below; -1 when none.
    int pageOf(const QString &key) const { return m_byKey.value(key, -1); }

    // The key of a page address ("file:///doc/NAME" or the engine's own form):
    // its path inside the course, as the address resolver walks it, case folded,
    // without "?query" or "#part". "" for an address outside the course.
    static QString keyOf(const QString &address);

private:
    friend ExportPlan planExport(const course::OutlineStore &, const course::PageList &, int);
    QHash<QString, int> m_byKey;
};

// The plan for the entry `root` and everything under it, or for the whole
// outline when `root` is -1. Entries beyond the page list, or with an empty
// name, keep their bookmark without a page.
ExportPlan planExport(const course::OutlineStore &outline, const course::PageList &pages, int root);

// The first entry, in document order, whose text is `text`; -1 when none is.
int findEntry(const course::OutlineStore &outline, const QString &text);

} // namespace tavenor::exporting
