/*
 * Runs a PDF export from the command line with its own event loop and turns the outcome into an
 * exit code. The outline and pages are loaded first and made into a plan, which a job then carries
 * out with a page view that is never shown. Signals only set a flag; a timer in the loop reads it
 * and cancels the job. Failures from loading and from the job itself end in the same handlers.
 */
#include "exportmode.h"

#include "courseexport.h"
#include "coursefiles.h"
#include "enginepages.h"
#include "error.h"
#include "exportplan.h"
#include "outlinestore.h"
#include "pagelist.h"
#include "pageview.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>

namespace tavenor {

namespace {

// Written by the signal handler and read by the timer in the event loop.
std::atomic<bool> interrupted{false};

// A signal handler may do very little safely, so it leaves the cancelling to the loop.
void noteInterrupt(int) { interrupted = true; }

void say(const QString &line) { std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr); }

// One line that is rewritten on a terminal; every tenth page and the last elsewhere.
void showProgress(int done, int total, const QString &next)
{
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    // Shows the page being worked on, not the number finished: with 9 of 10 done it says 10, and
    // the minimum keeps it at 10 when all are done. The title is added after the numbers are
    // filled in, so a "%1" in it stays as it is.
    const QString line = QStringLiteral("Página %1 de %2").arg(std::min(done + 1, total)).arg(total)
                         + (next.isEmpty() ? QString() : QStringLiteral(": ") + next.left(60));
    if (terminal) {
        // Goes back to the start of the line and clears it, so a shorter title leaves no remains
        // of a longer one.
        std::fputs(("\r\033[K" + line).toLocal8Bit().constData(), stderr);
        if (done == total)
            std::fputs("\n", stderr);
    } else if (done % 10 == 0 || done == total) {
        say(QStringLiteral("tavenor: ") + line);
    }
}

} // namespace

int exportFromCommandLine(const QString &target, bool hasChapter, const QString &chapter)
{
    try {
        const QString folder = QDir::currentPath();
        course::OutlineStore outline;
        course::openIndex(folder)(outline);
        course::PageList pages;
        course::loadPages(folder, pages);
        // Stays -1 when the whole course is exported.
        int root = -1;
        if (hasChapter) {
            root = exporting::findEntry(outline, chapter);
            if (root < 0)
                throw Error(QStringLiteral("el índice del curso no tiene ningún capítulo «%1»").arg(chapter));
        }
        exporting::ExportPlan plan = exporting::planExport(outline, pages, root);

        // The viewer is made for its engine and profile only: it is never shown.
        std::unique_ptr<PageView> view(createPageView(folder));
        // Declared outside the block because it is read after the job is gone.
        exporting::ExportResult result;
        {
            // The job gets its pages through the view, so it lives in an inner block and is
            // destroyed before it.
            exporting::CourseExport job(std::move(plan), target, exporting::enginePages(view.get()));
            QEventLoop loop;
            QObject::connect(&job, &exporting::CourseExport::progress, &job, &showProgress);
            QObject::connect(&job, &exporting::CourseExport::finished, &loop,
                             [&](const exporting::ExportResult &r) {
                                 result = r;
                                 loop.quit();
                             });
            std::signal(SIGINT, noteInterrupt);
            std::signal(SIGTERM, noteInterrupt);
            QTimer watch;
            // An interrupt is noticed within about 100 ms, and the loop still runs until the job
            // reports that it has finished.
            QObject::connect(&watch, &QTimer::timeout, &job, [&job] {
                if (interrupted)
                    job.cancel();
            });
            watch.start(100);
            // Started from inside the loop: a job that finished before exec() would call quit()
            // too early, and the loop would then never end.
            QTimer::singleShot(0, &job, &exporting::CourseExport::start);
            loop.exec();
        }
        for (const QString &note : std::as_const(result.notes))
            say(QStringLiteral("tavenor: ") + note);
        switch (result.status) {
        case exporting::ExportResult::Status::Done:
            say(QStringLiteral("tavenor: %1 escrito (%2 páginas)").arg(target).arg(result.pdfPages));
            return 0;
        case exporting::ExportResult::Status::Cancelled:
            say(QStringLiteral("tavenor: exportación interrumpida; no se ha escrito %1").arg(target));
            return 1;
        case exporting::ExportResult::Status::Failed:
            // Thrown so that it is reported by the handler below, like an error in loading.
            throw Error(result.error);
        }
    } catch (const Error &e) {
        say(QStringLiteral("tavenor: no se pudo exportar el PDF: %1").arg(e.message()));
    } catch (const std::exception &e) {
        say(QStringLiteral("tavenor: no se pudo exportar el PDF: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    return 1;
}

} // namespace tavenor
