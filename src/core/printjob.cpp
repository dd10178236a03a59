#include "printjob.h"

#include "documentcopy.h"
#include "error.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QLibrary>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <cups/cups.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace tavenor {

namespace {

// The CUPS library is opened on the first print, not at start: with what it
// brings along (GnuTLS, Avahi) it would cost every start a few
// milliseconds, and most starts print nothing.
struct CupsLibrary {
    decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&::cupsFreeDests) freeDests = nullptr;
    decltype(&::cupsLastErrorString) lastErrorString = nullptr;
    decltype(&::cupsCreateJob) createJob = nullptr;
    decltype(&::cupsStartDocument) startDocument = nullptr;
    decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&::cupsFinishDocument) finishDocument = nullptr;
    decltype(&::cupsCancelJob2) cancelJob = nullptr;
    QString failure; // why it could not be opened; empty: opened

    CupsLibrary()
    {
        QLibrary library(QStringLiteral("cups"), 2);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            failure = library.errorString();
            return;
        }
        const auto resolve = [&library, this](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            if (!function && failure.isEmpty())
                failure = QStringLiteral("%1: %2").arg(library.fileName(), QString::fromLatin1(name));
        };
        resolve(getNamedDest, "cupsGetNamedDest");
        resolve(freeDests, "cupsFreeDests");
        resolve(lastErrorString, "cupsLastErrorString");
        resolve(createJob, "cupsCreateJob");
        resolve(startDocument, "cupsStartDocument");
        resolve(writeRequestData, "cupsWriteRequestData");
        resolve(finishDocument, "cupsFinishDocument");
        resolve(cancelJob, "cupsCancelJob2");
    }
};

// Stays loaded for the rest of the run (QLibrary does not unload on destruction).
const CupsLibrary &cups()
{
    static const CupsLibrary library;
    if (!library.failure.isEmpty())
        throw Error(QStringLiteral("No se puede imprimir: falta la biblioteca de impresión CUPS (%1)")
                        .arg(library.failure));
    return library;
}

struct DestDeleter {
    void operator()(cups_dest_t *d) const { cups().freeDests(1, d); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

DestPtr defaultDestination()
{
    DestPtr dest(cups().getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest)
        throw Error(QStringLiteral("There is no default printer currently selected"));
    return dest;
}

QString cupsError()
{
    return QString::fromUtf8(cups().lastErrorString());
}

} // namespace

void PrintJob::requireDefaultPrinter()
{
    defaultDestination();
}

namespace {

// One job with one PDF document whose bytes `send` hands to `write` (false: stop).
void submit(const QString &title, const std::function<bool(const std::function<bool(const char *, size_t)> &)> &send)
{
    DestPtr dest = defaultDestination();
    const QByteArray jobTitle = title.left(PrintJob::MaxTitleLength).toUtf8();

    const CupsLibrary &lib = cups();
    const int job = lib.createJob(CUPS_HTTP_DEFAULT, dest->name, jobTitle.constData(),
                                  dest->num_options, dest->options);
    if (job == 0)
        throw Error(cupsError());

    const auto write = [&lib](const char *data, size_t size) {
        return lib.writeRequestData(CUPS_HTTP_DEFAULT, data, size) == HTTP_STATUS_CONTINUE;
    };
    const bool ok =
        lib.startDocument(CUPS_HTTP_DEFAULT, dest->name, job, jobTitle.constData(),
                          CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE
        && send(write)
        && lib.finishDocument(CUPS_HTTP_DEFAULT, dest->name) == IPP_STATUS_OK;
    if (!ok) {
        const QString message = cupsError();
        lib.cancelJob(CUPS_HTTP_DEFAULT, dest->name, job, 0);
        throw Error(message);
    }
}

} // namespace

void PrintJob::submitPdf(const QByteArray &pdf, const QString &title)
{
    submit(title, [&pdf](const auto &write) { return write(pdf.constData(), size_t(pdf.size())); });
}

void PrintJob::submitPdfFile(const QString &path, const QString &title)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file %1").arg(path));
    submit(title, [&file](const auto &write) {
        QByteArray block(64 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 got = file.read(block.data(), block.size());
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (!write(block.constData(), size_t(got)))
                return false;
        }
    });
}

QByteArray PrintJob::documentToPdf(const QTextDocument &document)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);

    // The text fills the whole page; the printer's own printable area is
    // applied where the job is printed. The copy is laid out in pages of
    // that size in the 96 dpi pixels its lengths (indents, tab stops) are
    // given in, without the 2 cm margins and page numbers that
    // QTextDocument::print would add, and drawn scaled to the writer.
    // Laid out for the writer itself (setPaintDevice), the fonts would take
    // its resolution but those lengths would not.
    std::unique_ptr<QTextDocument> copy = copyDocument(document);
    copy->setDocumentMargin(0);
    const QSizeF page = writer.pageLayout().paintRectPixels(96).size();
    copy->setPageSize(page);
    // Drawing shapes each line's text again. Keeping the glyphs from the
    // layout (QTextLayout::setCacheEnabled) would save about a sixth of the
    // time but hold some 35 bytes per character until the last page is
    // drawn: twice the memory of the document for its longest texts.
    const int pages = copy->pageCount();
    QAbstractTextDocumentLayout *layout = copy->documentLayout();

    QPainter painter(&writer);
    painter.scale(writer.width() / page.width(), writer.height() / page.height());
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own is black on paper whatever the
    // screen's palette says.
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        const QRectF view(QPointF(0, i * page.height()), page);
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        context.clip = view;
        layout->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    return pdf;
}

} // namespace tavenor
