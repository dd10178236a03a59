#pragma once

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tavenor::exporting {

// What the finished document carries besides its pages.
struct DocumentFinish {
    struct Bookmark {
        QString title;
        int depth = 0;
        int pdfPage = -1; // 0-based page of the document it leads to; -1: none
    };
    QString title;
    std::vector<Bookmark> bookmarks; // in document order, depths as in the outline
    // The document page where link target `key` (see PdfAssembly's
    // LinkTarget) begins; -1 when it never came.
    std::function<int(int key)> pageOfTarget;
};

// Puts rendered page files together into one PDF, written as the pages come
// so that memory and open files depend on a few pages, not on the course.
// Every 32 added files, qpdf copies their pages into one batch, numbers them
// at their foot and points their links to course pages at named places; the
// batch's objects are then appended to the document, renumbered, and the
// batch is dropped. finish() appends what needs every page (the page tree's
// root, the outline, the named places, the title) and the cross-reference
// table, which is kept in a work file until then.
// Work files go in `workFolder`; added files are removed once copied.
// Throws Error (with qpdf's reason or the system's) on a file it cannot read or write.
class PdfAssembly {
public:
    // The target key of a link to course address `address`, which the
    // document's links are made to lead to; -1: the link leads nowhere.
    using LinkTarget = std::function<int(const QString &address)>;

    PdfAssembly(QString workFolder, const QString &target, LinkTarget linkTarget);
    ~PdfAssembly();
    PdfAssembly(const PdfAssembly &) = delete;
    PdfAssembly &operator=(const PdfAssembly &) = delete;

    // Adds the pages of `pdfPath`; returns how many it has.
    int add(const QString &pdfPath);
    int pageCount() const { return m_pages; }

    // Appends the last pages, the outline, the named places and the title,
    // and closes the document.
    void finish(const DocumentFinish &finish);

private:
    struct Pending;
    void flushPending();
    void appendBatch(const QString &batchPath);
    int reserveObject();
    void beginObject(int number);
    void write(const std::string &bytes);
    void writeOffsetsUpTo(int number);

    QString m_work;
    LinkTarget m_linkTarget;
    QFile m_out;
    QFile m_offsets; // the cross-reference entries of objects 3 and on, in order
    qint64 m_written = 0;
    int m_pages = 0;
    int m_files = 0;       // names of work files made so far
    int m_nextObject = 3;  // 1: the page tree's root; 2: the catalogue
    int m_offsetsDone = 3; // objects whose entry is in m_offsets
    std::vector<std::unique_ptr<Pending>> m_pending;
    std::vector<int> m_pageObjects; // by page of the document
    std::vector<int> m_batchRoots;  // the page tree node of each batch
    std::vector<bool> m_linkedTargets; // by target key: some link names it
};

} // namespace tavenor::exporting
