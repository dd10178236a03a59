#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace tavenor {

// The program's one way to print: a finished PDF is handed to the system's
// default CUPS destination as one job. The title is cut to its first 31
// characters. Throws Error("There is no default printer currently selected")
// when there is no default destination; a failure after the job was created
// cancels the job so that nothing stays open.
class PrintJob {
public:
    static constexpr int MaxTitleLength = 31;

    // Throws the no-printer error when no default destination exists.
    static void requireDefaultPrinter();

    static void submitPdf(const QByteArray &pdf, const QString &title);
    // The same for a PDF file, read in blocks as it is sent.
    static void submitPdfFile(const QString &path, const QString &title);

    // Renders a rich-text document to PDF (vector, the default printer's
    // page size when known, else A4).
    static QByteArray documentToPdf(const QTextDocument &document);
};

} // namespace tavenor
