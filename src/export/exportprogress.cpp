/*
 * Shows an export's progress without blocking the window. The constructor takes the bar's range
 * from the job's plan; each progress signal then moves the bar and rewrites the label. The time
 * left assumes the remaining pages take the average time so far.
 */
#include "exportprogress.h"

#include "courseexport.h"

#include <QPushButton>

#include <algorithm>

namespace tavenor::exporting {

namespace {

// Until this many pages are done the time left is not guessed.
constexpr int PagesBeforeEstimate = 3;

QString timeLeft(qint64 ms)
{
    // Both divisions round up: 59001 ms becomes 60 s, told as 1 min.
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return QStringLiteral("quedan unos %1 s").arg(std::max<qint64>(seconds, 1));
    return QStringLiteral("quedan unos %1 min").arg((seconds + 59) / 60);
}

} // namespace

QString ExportProgress::progressText(int done, int total, qint64 elapsedMs)
{
    const int shown = std::min(done + 1, total);
    QString text = QStringLiteral("Página %1 de %2").arg(shown).arg(total);
    // The threshold also rules out dividing by zero. 3 of 340 pages in 6000 ms leave 674 s, told
    // as 12 min.
    if (done >= PagesBeforeEstimate && done < total)
        text += QStringLiteral(", ") + timeLeft(elapsedMs * (total - done) / done);
    return text;
}

ExportProgress::ExportProgress(CourseExport *job, const QString &caption, QWidget *parent)
    : QProgressDialog(parent)
{
    setWindowTitle(caption);
    setAccessibleName(caption);
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumDuration(0);
    // Reaching the last page must not hide the dialog: finished() closes it.
    setAutoClose(false);
    setAutoReset(false);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setAccessibleName(QStringLiteral("Cancelar"));
    setCancelButton(cancel);
    const int total = int(job->plan().pages.size());
    setRange(0, total);
    update(0, total);
    m_clock.start();
    connect(job, &CourseExport::progress, this, [this](int done, int total, const QString &) { update(done, total); });
    connect(job, &CourseExport::finished, this, &QWidget::close);
    // Closing the dialog emits canceled too, so cancel() also runs after finished().
    connect(this, &QProgressDialog::canceled, job, &CourseExport::cancel);
}

void ExportProgress::update(int done, int total)
{
    setValue(done);
    // The constructor's first call precedes the clock's start, hence the 0.
    setLabelText(progressText(done, total, m_clock.isValid() ? m_clock.elapsed() : 0));
}

} // namespace tavenor::exporting
