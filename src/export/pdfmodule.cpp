// The module the program loads on its first export: PdfAssembly, and qpdf with it.
#include "pdfdocument.h"

namespace tavenor::exporting {
namespace {

// Passes each call straight on to the PdfAssembly it owns; errors thrown there reach the caller
// unchanged.
class AssembledDocument final : public PdfDocument {
public:
    AssembledDocument(const QString &workFolder, const QString &target, PdfAssembly::LinkTarget linkTarget)
        : m_assembly(workFolder, target, std::move(linkTarget))
    {
    }
    int add(const QString &pdfPath) override { return m_assembly.add(pdfPath); }
    int pageCount() const override { return m_assembly.pageCount(); }
    void finish(const DocumentFinish &finish) override { m_assembly.finish(finish); }

private:
    PdfAssembly m_assembly;
};

} // namespace
} // namespace tavenor::exporting

// loadModule() finds this function by its unmangled name and casts the result, so a change to the
// name or signature must also be made there and in TavenorOpenPdfDocument.
extern "C" Q_DECL_EXPORT tavenor::exporting::PdfDocument *
tavenor_open_pdf_document(const QString &workFolder, const QString &target,
                          const tavenor::exporting::PdfAssembly::LinkTarget &linkTarget)
{
    // Ownership passes to the caller: openPdfDocument() wraps the pointer in a unique_ptr.
    return new tavenor::exporting::AssembledDocument(workFolder, target, linkTarget);
}
