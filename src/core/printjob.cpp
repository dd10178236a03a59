#include "printjob.h"

#include "error.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cups/cups.h>

#include <memory>

namespace tavenor {

namespace {

struct DestDeleter {
    void operator()(cups_dest_t *d) const { cupsFreeDests(1, d); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

DestPtr defaultDestination()
{
    DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest)
        throw Error(QStringLiteral("There is no default printer currently selected"));
    return dest;
}

QString cupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

void PrintJob::requireDefaultPrinter()
{
    defaultDestination();
}

void PrintJob::submitPdf(const QByteArray &pdf, const QString &title)
{
    DestPtr dest = defaultDestination();
    const QByteArray jobTitle = title.left(MaxTitleLength).toUtf8();

    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, jobTitle.constData(),
                                  dest->num_options, dest->options);
    if (job == 0)
        throw Error(cupsError());

    const bool ok =
        cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, jobTitle.constData(),
                          CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE
        && cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size()))
               == HTTP_STATUS_CONTINUE
        && cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) == IPP_STATUS_OK;
    if (!ok) {
        const QString message = cupsError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
        throw Error(message);
    }
}

QByteArray PrintJob::documentToPdf(const QTextDocument &document)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        // The text fills the whole page; the printer's own printable area
        // is applied where the job is printed. A document with a page size
        // of its own (in the 96 dpi units its layout uses) is scaled to the
        // page without the 2 cm margins and page numbers that
        // QTextDocument::print would otherwise add.
        std::unique_ptr<QTextDocument> copy(document.clone());
        copy->setDocumentMargin(0);
        copy->setPageSize(writer.pageLayout().paintRectPixels(96).size());
        copy->print(&writer);
    }
    return pdf;
}

} // namespace tavenor
