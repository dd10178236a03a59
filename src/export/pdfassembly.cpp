#include "pdfassembly.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <qpdf/Buffer.hh>
#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <malloc.h>
#include <set>
#include <string>
#include <utility>

namespace tavenor::exporting {

namespace {

// Page files copied into one batch file, and batch files merged into one of
// the next level: each step has at most this many files open.
constexpr size_t FilesPerBatch = 32;
constexpr size_t BatchesPerMerge = 32;

constexpr double FooterBaseline = 20;  // points above the page's lower edge
constexpr double FooterFontSize = 9;
constexpr double DigitWidth = 0.556; // of a Helvetica digit, per point of font size
const char *const FooterFont = "/TavenorFolio";

std::string localPath(const QString &path) { return QFile::encodeName(path).toStdString(); }

std::unique_ptr<QPDF> openPdf(const QString &path)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processFile(localPath(path).c_str());
    return pdf;
}

std::unique_ptr<QPDF> emptyPdf()
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->emptyPDF();
    return pdf;
}

// Batches are read back moments later: written plainly. The document packs
// its many small dictionaries into compressed object streams.
enum class Written { Batch, Document };

void writePdf(QPDF &pdf, const QString &path, Written what)
{
    // The writer keeps the name's pointer until it writes: the string must outlive it.
    const std::string file = localPath(path);
    QPDFWriter writer(pdf, file.c_str());
    writer.setObjectStreamMode(what == Written::Document ? qpdf_o_generate : qpdf_o_disable);
    writer.write();
}

// Appends every page of `from` to `to`; returns how many.
int copyPages(QPDF &from, QPDF &to)
{
    QPDFPageDocumentHelper target(to);
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(from).getAllPages();
    for (const QPDFPageObjectHelper &page : pages)
        target.addPage(page, false);
    return int(pages.size());
}

// Makes the objects reachable from `object` hold their stream data
// themselves (as stored: still compressed), so that the file they were
// copied from can be closed before the document is written.
void takeStreamData(QPDFObjectHandle object, std::set<QPDFObjGen> &seen)
{
    if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
        return;
    if (object.isStream()) {
        QPDFObjectHandle dict = object.getDict();
        const std::shared_ptr<Buffer> data = object.getRawStreamData();
        object.replaceStreamData(data, dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
        takeStreamData(dict, seen);
    } else if (object.isArray()) {
        for (QPDFObjectHandle item : object.aitems())
            takeStreamData(item, seen);
    } else if (object.isDictionary()) {
        for (auto [key, value] : object.ditems()) {
            // Links back to pages and the page tree lead to other pages.
            if (key != "/Parent" && key != "/P" && key != "/Dest")
                takeStreamData(value, seen);
        }
    }
}

// Appends every page of `from` to `to` so that `to` no longer needs `from`.
void copyPagesDetached(QPDF &from, QPDF &to, std::set<QPDFObjGen> &seen)
{
    const int copied = copyPages(from, to);
    const std::vector<QPDFObjectHandle> &pages = to.getAllPages();
    for (size_t i = pages.size() - size_t(copied); i < pages.size(); ++i) {
        QPDFObjectHandle page = pages[i];
        for (const char *key : {"/Contents", "/Resources", "/Annots"})
            takeStreamData(page.getKey(key), seen);
    }
}

// Draws the page number centred at the foot of `page`. The page's own
// drawing is wrapped in q/Q so that nothing it leaves set reaches the number.
void addFolio(QPDF &pdf, QPDFObjectHandle page, int number, QPDFObjectHandle font)
{
    QPDFPageObjectHelper helper(page);
    QPDFObjectHandle resources = helper.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Resources", resources);
    }
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) {
        fonts = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
    }
    fonts.replaceKey(FooterFont, font);

    const QPDFObjectHandle::Rectangle box = helper.getMediaBox().getArrayAsRectangle();
    const std::string digits = std::to_string(number);
    const double x = box.llx + (box.urx - box.llx - double(digits.size()) * DigitWidth * FooterFontSize) / 2;
    const std::string folio = "Q\nq 0 g BT " + std::string(FooterFont) + " " + std::to_string(FooterFontSize)
                              + " Tf " + std::to_string(x) + " " + std::to_string(box.lly + FooterBaseline)
                              + " Td (" + digits + ") Tj ET Q\n";
    helper.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    helper.addPageContents(QPDFObjectHandle::newStream(&pdf, folio), false);
}

QPDFObjectHandle destination(const QPDFObjectHandle &page)
{
    return QPDFObjectHandle::newArray({page, QPDFObjectHandle::newName("/XYZ"), QPDFObjectHandle::newNull(),
                                       QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull()});
}

// Links to course pages lead inside the document, or nowhere when their page
// is not in it; links elsewhere stay as they are.
void makeLinksInternal(std::vector<QPDFObjectHandle> const &pages, const DocumentFinish &finish)
{
    for (QPDFObjectHandle page : pages) {
        QPDFObjectHandle annotations = page.getKey("/Annots");
        if (!annotations.isArray())
            continue;
        for (int i = 0; i < annotations.getArrayNItems(); ++i) {
            QPDFObjectHandle link = annotations.getArrayItem(i);
            if (!link.isDictionary() || !link.getKey("/Subtype").isNameAndEquals("/Link"))
                continue;
            QPDFObjectHandle action = link.getKey("/A");
            if (!action.isDictionary() || !action.getKey("/S").isNameAndEquals("/URI")
                || !action.getKey("/URI").isString())
                continue;
            const QString address = QString::fromStdString(action.getKey("/URI").getStringValue());
            if (QUrl(address).scheme() != QLatin1String("tavenor"))
                continue;
            const int target = finish.linkTarget ? finish.linkTarget(address) : -1;
            link.removeKey("/A");
            if (target >= 0 && size_t(target) < pages.size())
                link.replaceKey("/Dest", destination(pages[size_t(target)]));
        }
    }
}

QPDFObjectHandle text(const QString &value) { return QPDFObjectHandle::newUnicodeString(value.toStdString()); }

// The document's outline, shaped as the course's: every entry closed.
void addOutline(QPDF &pdf, std::vector<QPDFObjectHandle> const &pages, const DocumentFinish &finish)
{
    const auto &marks = finish.bookmarks;
    if (marks.empty())
        return;
    QPDFObjectHandle root = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    root.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    std::vector<QPDFObjectHandle> items;
    items.reserve(marks.size());
    std::vector<int> lastChild(marks.size() + 1, -1); // by parent + 1 (0: the root)
    std::vector<int> children(marks.size() + 1, 0);
    std::vector<int> path; // the item's ancestors, by depth
    for (size_t i = 0; i < marks.size(); ++i) {
        const int depth = std::clamp(marks[i].depth, 0, int(path.size()));
        path.resize(size_t(depth));
        const int parent = path.empty() ? -1 : path.back();
        QPDFObjectHandle parentItem = parent < 0 ? root : items[size_t(parent)];
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", text(marks[i].title));
        item.replaceKey("/Parent", parentItem);
        if (marks[i].pdfPage >= 0 && size_t(marks[i].pdfPage) < pages.size())
            item.replaceKey("/Dest", destination(pages[size_t(marks[i].pdfPage)]));
        const int previous = lastChild[size_t(parent + 1)];
        if (previous >= 0) {
            items[size_t(previous)].replaceKey("/Next", item);
            item.replaceKey("/Prev", items[size_t(previous)]);
        } else {
            parentItem.replaceKey("/First", item);
        }
        parentItem.replaceKey("/Last", item);
        lastChild[size_t(parent + 1)] = int(i);
        ++children[size_t(parent + 1)];
        items.push_back(item);
        path.push_back(int(i));
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (children[i + 1] > 0)
            items[i].replaceKey("/Count", QPDFObjectHandle::newInteger(-children[i + 1]));
    }
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(children[0]));
    pdf.getRoot().replaceKey("/Outlines", root);
    pdf.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

Error pdfError(const std::exception &e)
{
    return Error(QStringLiteral("No se pudo componer el PDF: %1").arg(QString::fromLocal8Bit(e.what())));
}

} // namespace

struct PdfAssembly::Pending {
    std::unique_ptr<QPDF> pdf;
    QString path;
};

PdfAssembly::PdfAssembly(QString workFolder)
    : m_work(std::move(workFolder))
{
}

PdfAssembly::~PdfAssembly() = default;

int PdfAssembly::add(const QString &pdfPath)
{
    try {
        auto pending = std::make_unique<Pending>();
        pending->pdf = openPdf(pdfPath);
        pending->path = pdfPath;
        const int pages = int(pending->pdf->getAllPages().size());
        m_pending.push_back(std::move(pending));
        m_pages += pages;
        if (m_pending.size() >= FilesPerBatch)
            flushPending();
        return pages;
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        throw pdfError(e);
    }
}

void PdfAssembly::flushPending()
{
    if (m_pending.empty())
        return;
    std::unique_ptr<QPDF> batch = emptyPdf();
    QPDFObjectHandle font = batch->makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    int number = m_pages;
    for (const auto &pending : m_pending)
        number -= int(pending->pdf->getAllPages().size());
    for (const auto &pending : m_pending) {
        const int copied = copyPages(*pending->pdf, *batch);
        const std::vector<QPDFObjectHandle> &pages = batch->getAllPages();
        for (size_t i = pages.size() - size_t(copied); i < pages.size(); ++i)
            addFolio(*batch, pages[i], ++number, font);
    }
    Batch made{QDir(m_work).filePath(QStringLiteral("lote-%1.pdf").arg(++m_files)), 0};
    writePdf(*batch, made.path, Written::Batch);
    for (const auto &pending : m_pending)
        QFile::remove(pending->path);
    m_pending.clear();
    m_batches.push_back(made);
    mergeFullLevels();
}

void PdfAssembly::mergeFullLevels()
{
    while (m_batches.size() >= BatchesPerMerge) {
        const auto first = m_batches.end() - BatchesPerMerge;
        const int level = first->level;
        if (!std::all_of(first, m_batches.end(), [level](const Batch &b) { return b.level == level; }))
            return;
        std::unique_ptr<QPDF> merged = emptyPdf();
        std::set<QPDFObjGen> seen;
        for (auto it = first; it != m_batches.end(); ++it)
            copyPagesDetached(*openPdf(it->path), *merged, seen);
        Batch made{QDir(m_work).filePath(QStringLiteral("lote-%1.pdf").arg(++m_files)), level + 1};
        writePdf(*merged, made.path, Written::Batch);
        for (auto it = first; it != m_batches.end(); ++it)
            QFile::remove(it->path);
        m_batches.erase(first, m_batches.end());
        m_batches.push_back(made);
    }
}

void PdfAssembly::write(const QString &target, const DocumentFinish &finish)
{
    try {
        flushPending();
        std::unique_ptr<QPDF> document = emptyPdf();
        std::set<QPDFObjGen> seen;
        for (const Batch &batch : m_batches) {
            copyPagesDetached(*openPdf(batch.path), *document, seen);
            // What the batch's reader held goes back to the system, not to a heap that keeps it.
            ::malloc_trim(0);
        }
        const std::vector<QPDFObjectHandle> pages = document->getAllPages();
        makeLinksInternal(pages, finish);
        addOutline(*document, pages, finish);
        QPDFObjectHandle info = document->makeIndirectObject(QPDFObjectHandle::newDictionary());
        if (!finish.title.isEmpty())
            info.replaceKey("/Title", text(finish.title));
        info.replaceKey("/Creator", text(QStringLiteral("Tavenor")));
        document->getTrailer().replaceKey("/Info", info);
        writePdf(*document, target, Written::Document);
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        throw pdfError(e);
    }
}

} // namespace tavenor::exporting
