#include "pdfdocument.h"

#include "error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace tavenor::exporting {

namespace {

// Only folders fixed relative to the program itself are searched: never the
// current folder (a course's) or the library search path.
TavenorOpenPdfDocument loadModule()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList tried;
    for (const QString &folder : {programFolder.path(), programFolder.filePath(QStringLiteral(TAVENOR_PDF_MODULE_FROM_BIN))}) {
        const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(PdfModuleName));
        if (!QFileInfo(path).isFile()) {
            tried << path;
            continue;
        }
        QLibrary module(path); // stays loaded for the rest of the run
        auto open = reinterpret_cast<TavenorOpenPdfDocument>(module.resolve("tavenor_open_pdf_document"));
        if (!open)
            throw Error(QStringLiteral("No se puede cargar %1: %2").arg(path, module.errorString()));
        return open;
    }
    throw Error(QStringLiteral("Falta el módulo de exportación a PDF (%1)").arg(tried.join(QStringLiteral(", "))));
}

} // namespace

std::unique_ptr<PdfDocument> openPdfDocument(const QString &workFolder, const QString &target,
                                             PdfAssembly::LinkTarget linkTarget)
{
    static const TavenorOpenPdfDocument open = loadModule();
    return std::unique_ptr<PdfDocument>(open(workFolder, target, linkTarget));
}

} // namespace tavenor::exporting
