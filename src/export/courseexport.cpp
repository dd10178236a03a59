/*
 * Runs an export as a chain of event-driven steps. start() prepares the temporary folder, the
 * output file and the renderers, and renderMore() hands out pages. Each finished print arrives in
 * printed(), which parks the outcome in m_printedAhead until addPrinted() can append it in plan
 * order. Once the last page is in, releaseRenderers() leads to writeDocument(), which finishes the
 * PDF and renames it. Success, failure and cancelling all leave through end(), and m_running tells
 * late callbacks to do nothing.
 */
#include "courseexport.h"

#include "courseurls.h"
#include "error.h"
#include "pdfdocument.h"
#include "skippednote.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace tavenor::exporting {

namespace {

// A new document gets the mode the user's file mode mask allows, as any file they save.
void giveUsualMode(const QString &path)
{
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // file gets 0666 & ~022 = 0644, where a temporary file starts out readable by its owner alone.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

} // namespace

CourseExport::CourseExport(ExportPlan plan, QString target, PageRenderer::PageFactory makePage, QObject *parent)
    : QObject(parent)
    , m_plan(std::move(plan))
    , m_target(std::move(target))
    , m_makePage(std::move(makePage))
{
}

CourseExport::~CourseExport()
{
    // The pages out of sight go first: nothing they still report reaches a half-destroyed export.
    m_running = false;
    for (PageRenderer *renderer : m_renderers) {
        renderer->disconnect(this);
        delete renderer;
    }
}

void CourseExport::start()
{
    if (m_plan.pages.empty()) {
        fail(QStringLiteral("No hay ninguna página que exportar"));
        return;
    }
    m_work = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("tavenor-pdf-XXXXXX")));
    if (!m_work->isValid()) {
        fail(QStringLiteral("No se puede crear una carpeta temporal: %1").arg(m_work->errorString()));
        return;
    }
    // The document is written beside its place and renamed at the end, so
    // that nobody ever finds half of it under its name.
    const QFileInfo target(m_target);
    // Being in the target's own folder keeps the final rename within one file system, which
    // rename() requires.
    m_output = std::make_unique<QTemporaryFile>(
        target.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.part").arg(target.fileName())));
    if (!m_output->open()) {
        fail(QStringLiteral("No se puede escribir en %1: %2").arg(target.absolutePath(), m_output->errorString()));
        return;
    }
    // Only the reserved name is needed from here on; the file object still deletes the file when
    // it is destroyed.
    m_output->close();
    try {
        m_assembly = openPdfDocument(m_work->path(), m_output->fileName(), [this](const QString &address) {
            return m_plan.pageOf(ExportPlan::keyOf(address));
        });
    } catch (const Error &e) {
        fail(e.message());
        return;
    }
    const int renderers = int(std::min<size_t>(size_t(m_parallel), m_plan.pages.size()));
    for (int i = 0; i < renderers; ++i) {
        auto *renderer = new PageRenderer(m_makePage, m_limits, this);
        connect(renderer, &PageRenderer::finished, this,
                [this, renderer](bool ok, const QString &problem) { printed(renderer, ok, problem); });
        m_renderers.push_back(renderer);
    }
    // -1 marks a page that is not in the document yet; addPage() fills in the real position.
    m_firstPdfPage.assign(m_plan.pages.size(), -1);
    m_retried.assign(m_plan.pages.size(), false);
    m_running = true;
    emit progress(0, int(m_plan.pages.size()), m_plan.pages.front().name);
    renderMore();
}

QString CourseExport::piecePath(size_t page) const
{
    return QDir(m_work->path()).filePath(QStringLiteral("pagina-%1.pdf").arg(page));
}

// Every idle renderer takes the next page; the pages go into the document in
// their order whatever order they are printed in, so only a few wait at a time.
void CourseExport::renderMore()
{
    if (!m_running)
        return;
    constexpr size_t MaxAhead = 8;
    for (PageRenderer *renderer : m_renderers) {
        // The window is counted from the page the document waits for. With m_nextToAdd at 0, pages
        // 0 to 7 may be handed out, and page 8 waits until page 0 has been added.
        if (m_nextToPrint == m_plan.pages.size() || m_nextToPrint >= m_nextToAdd + MaxAhead)
            break;
        if (m_printing.count(renderer))
            continue;
        // Recorded before the call, because printed() ignores a renderer that has no entry here.
        m_printing[renderer] = m_nextToPrint;
        renderer->render(courseurls::toEngine(m_plan.pages[m_nextToPrint].address), piecePath(m_nextToPrint));
        ++m_nextToPrint;
    }
}

void CourseExport::printed(PageRenderer *renderer, bool ok, const QString &problem)
{
    const auto at = m_printing.find(renderer);
    if (!m_running || at == m_printing.end())
        return;
    const size_t page = at->second;
    m_printing.erase(at);
    // The same renderer tries again with the same output path. The mark in m_retried limits this
    // to one more attempt, after which the failure is treated like any other.
    if (!ok && renderer->lostRenderer() && !m_retried[page]) {
        // Another page's renderer was ended, and this page with it.
        m_retried[page] = true;
        m_printing[renderer] = page;
        renderer->render(courseurls::toEngine(m_plan.pages[page].address), piecePath(page));
        return;
    }
    // Kept for writeDocument(), which uses it when the plan has no title.
    if (page == 0 && ok)
        m_firstTitle = renderer->lastTitle();
    m_printedAhead[page] = {ok, problem};
    addPrinted();
    // From the event loop: the engine's callbacks must not nest.
    QTimer::singleShot(0, this, [this] {
        if (!m_running)
            return;
        if (m_nextToAdd == m_plan.pages.size())
            releaseRenderers();
        else
            renderMore();
    });
}

// Adds the unbroken row of outcomes that starts at m_nextToAdd. If pages 1 and 2 are printed
// before page 0, both wait, and the arrival of page 0 adds all three.
void CourseExport::addPrinted()
{
    for (auto next = m_printedAhead.find(m_nextToAdd); next != m_printedAhead.end();
         next = m_printedAhead.find(m_nextToAdd)) {
        // Copied, because the erase below destroys the stored outcome.
        const Printed outcome = next->second;
        m_printedAhead.erase(next);
        // On failure end() has already cleared the maps, so the loop must not go on.
        if (!addPage(m_nextToAdd, outcome))
            return;
        ++m_nextToAdd;
        const QString following = m_nextToAdd < m_plan.pages.size() ? m_plan.pages[m_nextToAdd].name : QString();
        emit progress(int(m_nextToAdd), int(m_plan.pages.size()), following);
    }
}

bool CourseExport::addPage(size_t index, const Printed &outcome)
{
    const ExportPlan::Page &page = m_plan.pages[index];
    const QString path = piecePath(index);
    // A renderer can report success and still leave no file. Either way a page with a note takes
    // the place of the missing one, so each plan page keeps a position that bookmarks and links
    // can point to.
    if (!outcome.ok || !QFileInfo(path).isFile()) {
        const QString why = outcome.ok ? QStringLiteral("el motor no produjo el PDF") : outcome.problem;
        m_notes.append(skippedNoteText(page.name, why));
        QFile::remove(path);
        if (!writeSkippedNote(path, page.name, why)) {
            fail(QStringLiteral("No se pudo exportar la página %1").arg(page.name));
            return false;
        }
    }
    // Taken before adding, the page count is the zero-based position of the page about to come: if
    // page 0 filled three PDF pages, page 1 starts at 3.
    m_firstPdfPage[index] = m_assembly->pageCount();
    try {
        m_assembly->add(path);
    } catch (const Error &e) {
        fail(QStringLiteral("No se pudo exportar la página %1: %2").arg(page.name, e.message()));
        return false;
    }
    return true;
}

// Runs from the event loop and not from a renderer's signal, so direct deletion is possible here.
// end() may be reached from such a signal and uses deleteLater() instead.
void CourseExport::releaseRenderers()
{
    for (PageRenderer *renderer : m_renderers)
        delete renderer;
    m_renderers.clear();
    writeDocument();
}

void CourseExport::writeDocument()
{
    DocumentFinish finish;
    finish.title = m_plan.title.isEmpty() ? m_firstTitle : m_plan.title;
    finish.bookmarks.reserve(m_plan.bookmarks.size());
    // Bookmarks hold plan pages and the PDF needs its own page positions; an entry without a page
    // stays at -1.
    for (const ExportPlan::Bookmark &mark : m_plan.bookmarks)
        finish.bookmarks.push_back({mark.title, mark.depth, mark.page >= 0 ? m_firstPdfPage[size_t(mark.page)] : -1});
    finish.pageOfTarget = [this](int page) { return m_firstPdfPage[size_t(page)]; };
    try {
        m_assembly->finish(finish);
    } catch (const Error &e) {
        fail(e.message());
        return;
    }
    giveUsualMode(m_output->fileName());
    if (std::rename(QFile::encodeName(m_output->fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
        fail(QStringLiteral("No se puede escribir %1: %2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // The file now belongs to the target name. On the failure paths above, automatic removal is
    // still on and takes the partial file away.
    m_output->setAutoRemove(false);
    end(ExportResult::Status::Done);
}

void CourseExport::cancel()
{
    if (m_running)
        end(ExportResult::Status::Cancelled);
}

void CourseExport::fail(const QString &error)
{
    end(ExportResult::Status::Failed, error);
}

// start() can fail before m_running is set, so this does not test it. The page count is read
// before the assembly is released, and finished() is emitted last, when the temporary files are
// gone.
void CourseExport::end(ExportResult::Status status, const QString &error)
{
    m_running = false;
    ExportResult result;
    result.status = status;
    result.error = error;
    result.notes = m_notes;
    result.pdfPages = status == ExportResult::Status::Done ? m_assembly->pageCount() : 0;
    // The pages out of sight stop now; what was written so far goes.
    for (PageRenderer *renderer : m_renderers) {
        renderer->disconnect(this);
        renderer->deleteLater();
    }
    m_renderers.clear();
    m_printing.clear();
    m_printedAhead.clear();
    m_assembly.reset();
    m_output.reset();
    m_work.reset();
    emit finished(result);
}

} // namespace tavenor::exporting
