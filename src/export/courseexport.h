#pragma once

#include "exportplan.h"
#include "pagerenderer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

class QTemporaryDir;
class QTemporaryFile;

namespace tavenor::exporting {

class PdfDocument;

struct ExportResult {
    enum class Status { Done, Cancelled, Failed };
    Status status = Status::Failed;
    QString error;     // when Failed: what went wrong, naming the page
    QStringList notes; // pages left out, one sentence each
    int pdfPages = 0;  // pages of the document written
};

// Exports the pages of a plan to one PDF file: each page is printed out of
// sight by the page engine, added to the document a few at a time, and the
// whole is written to a temporary file beside `target` that takes its name
// only at the end. Cancelling, or a failure, leaves nothing behind. The event
// loop runs meanwhile: the window stays usable.
class CourseExport final : public QObject {
    Q_OBJECT
public:
    CourseExport(ExportPlan plan, QString target, PageRenderer::PageFactory makePage, QObject *parent = nullptr);
    ~CourseExport() override;

    void setLimits(const PageRenderer::Limits &limits) { m_limits = limits; }
    // How many pages are printed at the same time (each in a page of its own).
    void setParallel(int pages) { m_parallel = std::max(1, pages); }

    // Starts the export; progress() follows each page, then finished() once.
    void start();
    // Stops at once: finished() with Cancelled, and no file is left.
    void cancel();

    const ExportPlan &plan() const { return m_plan; }

signals:
    // `done` of `total` pages printed; `next` is the page printed now.
    void progress(int done, int total, const QString &next);
    void finished(const tavenor::exporting::ExportResult &result);

private:
    struct Printed {
        bool ok = false;
        QString problem;
    };
    void renderMore();
    void printed(PageRenderer *renderer, bool ok, const QString &problem);
    void addPrinted();
    bool addPage(size_t page, const Printed &outcome);
    void releaseRenderers();
    void writeDocument();
    void fail(const QString &error);
    void end(ExportResult::Status status, const QString &error = {});
    QString piecePath(size_t page) const;

    ExportPlan m_plan;
    QString m_target;
    PageRenderer::PageFactory m_makePage;
    PageRenderer::Limits m_limits;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<QTemporaryFile> m_output;
    std::unique_ptr<PdfDocument> m_assembly;
    int m_parallel = 2;
    std::vector<PageRenderer *> m_renderers;
    std::map<PageRenderer *, size_t> m_printing; // renderer -> page it prints
    std::map<size_t, Printed> m_printedAhead;    // printed, waiting for the pages before
    std::vector<int> m_firstPdfPage;             // by page of the plan
    size_t m_nextToPrint = 0;
    size_t m_nextToAdd = 0;
    std::vector<bool> m_retried; // by page: one whose renderer was ended under it is printed once more
    QString m_firstTitle;
    QStringList m_notes;
    bool m_running = false;
};

} // namespace tavenor::exporting
