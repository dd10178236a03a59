#pragma once

#include "pdfassembly.h"

#include <memory>

namespace tavenor::exporting {

// The document an export writes, as the export sees it. It is put together
// by PdfAssembly, which the program loads with qpdf on the first export
// (pdfdocument.cpp): with the libraries qpdf brings along, linking it in
// would cost every start of the viewer a few milliseconds.
class PdfDocument {
public:
    virtual ~PdfDocument() = default;
    virtual int add(const QString &pdfPath) = 0;
    virtual int pageCount() const = 0;
    virtual void finish(const DocumentFinish &finish) = 0;
};

// Throws Error when the module cannot be loaded, or as PdfAssembly does.
std::unique_ptr<PdfDocument> openPdfDocument(const QString &workFolder, const QString &target,
                                             PdfAssembly::LinkTarget linkTarget);

// The module's file name, and where it is looked for: beside the program
// (a build tree), then where the package installs it.
inline constexpr char PdfModuleName[] = "tavenor-pdf.so";

} // namespace tavenor::exporting

// The module's one entry point.
extern "C" {
using TavenorOpenPdfDocument = tavenor::exporting::PdfDocument *(*)(const QString &workFolder, const QString &target,
                                                                      const tavenor::exporting::PdfAssembly::LinkTarget &linkTarget);
}
