#include "courseexport.h"

#include "courseurls.h"
#include "error.h"
#include "pdfassembly.h"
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

CourseExport::~CourseExport() = default;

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
    m_output = std::make_unique<QTemporaryFile>(
        target.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.part").arg(target.fileName())));
    if (!m_output->open()) {
        fail(QStringLiteral("No se puede escribir en %1: %2").arg(target.absolutePath(), m_output->errorString()));
        return;
    }
    m_output->close();
    m_assembly = std::make_unique<PdfAssembly>(m_work->path());
    m_renderer = new PageRenderer(m_makePage, m_limits, this);
    connect(m_renderer, &PageRenderer::finished, this, &CourseExport::pageDone);
    m_firstPdfPage.assign(m_plan.pages.size(), -1);
    m_running = true;
    emit progress(0, int(m_plan.pages.size()), m_plan.pages.front().name);
    renderNext();
}

QString CourseExport::piecePath(size_t page) const
{
    return QDir(m_work->path()).filePath(QStringLiteral("pagina-%1.pdf").arg(page));
}

void CourseExport::renderNext()
{
    if (!m_running)
        return;
    if (m_next == m_plan.pages.size()) {
        writeDocument();
        return;
    }
    m_renderer->render(courseurls::toEngine(m_plan.pages[m_next].address), piecePath(m_next));
}

void CourseExport::pageDone(bool ok, const QString &problem)
{
    if (!m_running)
        return;
    const ExportPlan::Page &page = m_plan.pages[m_next];
    const QString path = piecePath(m_next);
    if (!ok || !QFileInfo(path).isFile()) {
        const QString why = ok ? QStringLiteral("el motor no produjo el PDF") : problem;
        m_notes.append(skippedNoteText(page.name, why));
        QFile::remove(path);
        if (!writeSkippedNote(path, page.name, why)) {
            fail(QStringLiteral("No se pudo exportar la página %1").arg(page.name));
            return;
        }
    } else if (m_next == 0) {
        m_firstTitle = m_renderer->lastTitle();
    }
    m_firstPdfPage[m_next] = m_assembly->pageCount();
    try {
        m_assembly->add(path);
    } catch (const Error &e) {
        fail(QStringLiteral("No se pudo exportar la página %1: %2").arg(page.name, e.message()));
        return;
    }
    ++m_next;
    const QString next = m_next < m_plan.pages.size() ? m_plan.pages[m_next].name : QString();
    emit progress(int(m_next), int(m_plan.pages.size()), next);
    // From the event loop: the engine's callbacks must not nest.
    QTimer::singleShot(0, this, &CourseExport::renderNext);
}

void CourseExport::writeDocument()
{
    DocumentFinish finish;
    finish.title = m_plan.title.isEmpty() ? m_firstTitle : m_plan.title;
    finish.bookmarks.reserve(m_plan.bookmarks.size());
    for (const ExportPlan::Bookmark &mark : m_plan.bookmarks)
        finish.bookmarks.push_back({mark.title, mark.depth, mark.page >= 0 ? m_firstPdfPage[size_t(mark.page)] : -1});
    finish.linkTarget = [this](const QString &address) {
        const int page = m_plan.pageOf(ExportPlan::keyOf(address));
        return page >= 0 ? m_firstPdfPage[size_t(page)] : -1;
    };
    try {
        m_assembly->write(m_output->fileName(), finish);
    } catch (const Error &e) {
        fail(e.message());
        return;
    }
    giveUsualMode(m_output->fileName());
    if (std::rename(QFile::encodeName(m_output->fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
        fail(QStringLiteral("No se puede escribir %1: %2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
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

void CourseExport::end(ExportResult::Status status, const QString &error)
{
    m_running = false;
    ExportResult result;
    result.status = status;
    result.error = error;
    result.notes = m_notes;
    result.pdfPages = status == ExportResult::Status::Done ? m_assembly->pageCount() : 0;
    // The page out of sight stops now; what was written so far goes.
    if (m_renderer) {
        m_renderer->disconnect(this);
        m_renderer->deleteLater();
        m_renderer = nullptr;
    }
    m_assembly.reset();
    m_output.reset();
    m_work.reset();
    emit finished(result);
}

} // namespace tavenor::exporting
