#pragma once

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
    // The document page a link to a course address leads to (-1 when that
    // page is not in the document). Only asked for course addresses.
    std::function<int(const QString &address)> linkTarget;
};

// Puts rendered page files together into one PDF with qpdf, a few at a time:
// every added file is copied, page-numbered in its footer, into a batch file
// once enough have come, and batches are merged into bigger ones as they add
// up, so that open files and the memory used while pages are added depend on
// a few pages, not on the course. Writing the document holds all its objects
// in memory (qpdf writes a document it holds whole): about 0.2 MiB a page.
// Files are created in `workFolder`; added files are removed once copied.
// Throws Error (with qpdf's reason) on a file it cannot read or write.
class PdfAssembly {
public:
    explicit PdfAssembly(QString workFolder);
    ~PdfAssembly();
    PdfAssembly(const PdfAssembly &) = delete;
    PdfAssembly &operator=(const PdfAssembly &) = delete;

    // Adds the pages of `pdfPath`; returns how many it has.
    int add(const QString &pdfPath);
    int pageCount() const { return m_pages; }

    // Writes every page added so far, with the outline, the links between
    // course pages made internal, and the title, to `target`.
    void write(const QString &target, const DocumentFinish &finish);

private:
    struct Pending;
    struct Batch {
        QString path;
        int level = 0;
    };
    void flushPending();
    void mergeFullLevels();

    QString m_work;
    int m_pages = 0;
    int m_files = 0; // names of work files made so far
    std::vector<std::unique_ptr<Pending>> m_pending;
    std::vector<Batch> m_batches; // in page order
};

} // namespace tavenor::exporting
