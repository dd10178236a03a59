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
#include <cstdio>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace tavenor::exporting {

namespace {

// Page files copied into one batch, which is then appended to the document:
// at most this many files are open, and the memory used is a batch's.
constexpr size_t FilesPerBatch = 32;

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

// A batch is read back at once and its streams are appended as they are:
// written plainly, its streams neither decoded nor compressed again.
void writeBatch(QPDF &pdf, const QString &path)
{
    // The writer keeps the name's pointer until it writes: the string must outlive it.
    const std::string file = localPath(path);
    QPDFWriter writer(pdf, file.c_str());
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setDecodeLevel(qpdf_dl_none);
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

// The name of the place in the document where link target `key` begins.
// Fixed width: the names' byte order, which a name tree is sorted by, is the keys' order.
std::string placeName(int key)
{
    char name[16];
    std::snprintf(name, sizeof name, "t%08d", key);
    return name;
}

// Links to course pages lead to the named place of their target, or nowhere
// when it has none; links elsewhere stay as they are. Returns the targets named.
std::vector<int> pointLinksAtPlaces(const std::vector<QPDFObjectHandle> &pages, const PdfAssembly::LinkTarget &target)
{
    std::vector<int> named;
    for (QPDFObjectHandle page : pages) {
        QPDFObjectHandle annotations = page.getKey("/Annots");
        if (!annotations.isArray())
            continue;
        for (QPDFObjectHandle link : annotations.aitems()) {
            if (!link.isDictionary() || !link.getKey("/Subtype").isNameAndEquals("/Link"))
                continue;
            QPDFObjectHandle action = link.getKey("/A");
            if (!action.isDictionary() || !action.getKey("/S").isNameAndEquals("/URI")
                || !action.getKey("/URI").isString())
                continue;
            const QString address = QString::fromStdString(action.getKey("/URI").getStringValue());
            if (QUrl(address).scheme() != QLatin1String("tavenor"))
                continue;
            const int key = target ? target(address) : -1;
            link.removeKey("/A");
            if (key >= 0) {
                link.replaceKey("/Dest", QPDFObjectHandle::newString(placeName(key)));
                named.push_back(key);
            }
        }
    }
    return named;
}

std::string text(const QString &value) { return QPDFObjectHandle::newUnicodeString(value.toStdString()).unparse(); }
std::string ref(int number) { return std::to_string(number) + " 0 R"; }
std::string destination(int pageObject) { return "[" + ref(pageObject) + " /XYZ null null null]"; }

// The syntax of `value`, whose references to other objects of its file are
// renumbered by `base`. qpdf writes every direct value but arrays and
// dictionaries, whose references it would write with their old numbers.
void appendValue(QPDFObjectHandle value, int base, std::string &out);

void appendEntries(QPDFObjectHandle dict, int base, std::string &out, const char *skipped = nullptr)
{
    for (auto [key, value] : dict.ditems()) {
        if (skipped && key == skipped)
            continue;
        out += QPDFObjectHandle::newName(key).unparse();
        out += ' ';
        appendValue(value, base, out);
        out += '\n';
    }
}

// The syntax of the object itself, direct or not.
void appendObject(QPDFObjectHandle value, int base, std::string &out)
{
    if (value.isArray()) {
        out += '[';
        for (QPDFObjectHandle item : value.aitems()) {
            appendValue(item, base, out);
            out += ' ';
        }
        out += ']';
    } else if (value.isDictionary()) {
        out += "<<";
        appendEntries(value, base, out);
        out += ">>";
    } else {
        out += value.unparse();
    }
}

void appendValue(QPDFObjectHandle value, int base, std::string &out)
{
    if (value.isIndirect())
        out += ref(base + value.getObjectID());
    else
        appendObject(value, base, out);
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

namespace {

constexpr int PageTreeRoot = 1;
constexpr int Catalogue = 2;
constexpr size_t NamesPerLeaf = 64;

QString workPath(const QString &folder, int number) { return QDir(folder).filePath(QStringLiteral("lote-%1.pdf").arg(number)); }

} // namespace

PdfAssembly::PdfAssembly(QString workFolder, const QString &target, LinkTarget linkTarget)
    : m_work(std::move(workFolder))
    , m_linkTarget(std::move(linkTarget))
    , m_out(target)
    , m_offsets(QDir(m_work).filePath(QStringLiteral("xref")))
{
    if (!m_out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("No se puede escribir %1: %2").arg(target, m_out.errorString()));
    if (!m_offsets.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw Error(QStringLiteral("No se puede escribir %1: %2").arg(m_offsets.fileName(), m_offsets.errorString()));
    // The second line's bytes above 127 tell that the file holds binary data.
    write("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
}

PdfAssembly::~PdfAssembly() = default;

void PdfAssembly::write(const std::string &bytes)
{
    if (m_out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw Error(QStringLiteral("No se puede escribir %1: %2").arg(m_out.fileName(), m_out.errorString()));
    m_written += qint64(bytes.size());
}

int PdfAssembly::reserveObject() { return m_nextObject++; }

// Objects from 3 on are written in the order of their numbers, so that their
// cross-reference entries go to the work file as they come (a number skipped
// is a free entry). The page tree's root and the catalogue come last.
void PdfAssembly::beginObject(int number)
{
    if (number >= m_offsetsDone)
        writeOffsetsUpTo(number);
    write(std::to_string(number) + " 0 obj\n");
}

void PdfAssembly::writeOffsetsUpTo(int number)
{
    std::string entries;
    for (; m_offsetsDone < number; ++m_offsetsDone)
        entries += "0000000000 65535 f \n";
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(m_written));
    entries += entry;
    ++m_offsetsDone;
    if (m_offsets.write(entries.data(), qint64(entries.size())) != qint64(entries.size()))
        throw Error(QStringLiteral("No se puede escribir %1: %2").arg(m_offsets.fileName(), m_offsets.errorString()));
}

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
    int number = int(m_pageObjects.size());
    for (const auto &pending : m_pending) {
        const int copied = copyPages(*pending->pdf, *batch);
        const std::vector<QPDFObjectHandle> &pages = batch->getAllPages();
        for (size_t i = pages.size() - size_t(copied); i < pages.size(); ++i)
            addFolio(*batch, pages[i], ++number, font);
    }
    for (int key : pointLinksAtPlaces(batch->getAllPages(), m_linkTarget)) {
        if (size_t(key) >= m_linkedTargets.size())
            m_linkedTargets.resize(size_t(key) + 1, false);
        m_linkedTargets[size_t(key)] = true;
    }
    const QString path = workPath(m_work, ++m_files);
    writeBatch(*batch, path);
    batch.reset();
    for (const auto &pending : m_pending)
        QFile::remove(pending->path);
    m_pending.clear();
    appendBatch(path);
    QFile::remove(path);
    // What the batch's readers held goes back to the system, not to a heap that keeps it.
    ::malloc_trim(0);
}

// Appends every object of the batch but its catalogue, its numbers moved
// past those of the document so far; the batch's page tree becomes a node
// under the document's.
void PdfAssembly::appendBatch(const QString &batchPath)
{
    std::unique_ptr<QPDF> batch = openPdf(batchPath);
    const int size = int(batch->getTrailer().getKey("/Size").getIntValueAsInt());
    const int base = m_nextObject - 1;
    m_nextObject = base + size;
    const QPDFObjGen catalogue = batch->getRoot().getObjGen();
    QPDFObjectHandle pageTree = batch->getRoot().getKey("/Pages");
    m_batchRoots.push_back(base + pageTree.getObjectID());
    for (const QPDFObjectHandle &page : batch->getAllPages())
        m_pageObjects.push_back(base + page.getObjectID());

    std::string body;
    for (int id = 1; id < size; ++id) {
        QPDFObjectHandle object = batch->getObjectByID(id, 0);
        if (object.getObjGen() == catalogue || object.isNull())
            continue;
        body.clear();
        if (object.isStream()) {
            const std::shared_ptr<Buffer> data = object.getRawStreamData();
            body += "<<";
            appendEntries(object.getDict(), base, body, "/Length");
            body += "/Length " + std::to_string(data->getSize()) + ">>\nstream\n";
            body.append(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
            body += "\nendstream";
        } else if (object.getObjGen() == pageTree.getObjGen()) {
            body += "<<";
            appendEntries(object, base, body, "/Parent");
            body += "/Parent " + ref(PageTreeRoot) + ">>";
        } else {
            appendObject(object, base, body);
        }
        beginObject(base + id);
        write(body);
        write("\nendobj\n");
    }
}

void PdfAssembly::finish(const DocumentFinish &finish)
{
    try {
        flushPending();
        auto pageObject = [this](int pdfPage) {
            return pdfPage >= 0 && size_t(pdfPage) < m_pageObjects.size() ? m_pageObjects[size_t(pdfPage)] : 0;
        };

        // The named places links lead to: a name tree, its leaves of a few dozen names each.
        std::vector<std::pair<std::string, int>> places; // name, page object
        for (size_t key = 0; key < m_linkedTargets.size(); ++key) {
            const int page = m_linkedTargets[key] && finish.pageOfTarget ? pageObject(finish.pageOfTarget(int(key))) : 0;
            if (page > 0)
                places.emplace_back(placeName(int(key)), page);
        }
        int names = 0;
        if (!places.empty()) {
            std::vector<int> leaves;
            for (size_t first = 0; first < places.size(); first += NamesPerLeaf) {
                const size_t last = std::min(places.size(), first + NamesPerLeaf) - 1;
                std::string leaf = "<</Limits [" + QPDFObjectHandle::newString(places[first].first).unparse() + " "
                                   + QPDFObjectHandle::newString(places[last].first).unparse() + "]\n/Names [";
                for (size_t i = first; i <= last; ++i)
                    leaf += QPDFObjectHandle::newString(places[i].first).unparse() + " " + destination(places[i].second) + "\n";
                leaves.push_back(reserveObject());
                beginObject(leaves.back());
                write(leaf + "]>>\nendobj\n");
            }
            std::string kids;
            for (int leaf : leaves)
                kids += ref(leaf) + " ";
            names = reserveObject();
            beginObject(names);
            write("<</Kids [" + kids + "]>>\nendobj\n");
        }

        // The outline, shaped as the course's: every entry closed.
        const auto &marks = finish.bookmarks;
        int outline = 0;
        if (!marks.empty()) {
            const size_t n = marks.size();
            std::vector<int> parent(n), prev(n, -1), next(n, -1), first(n + 1, -1), last(n + 1, -1), children(n + 1, 0);
            std::vector<int> path; // the entry's ancestors, by depth
            for (size_t i = 0; i < n; ++i) {
                const int depth = std::clamp(marks[i].depth, 0, int(path.size()));
                path.resize(size_t(depth));
                parent[i] = path.empty() ? -1 : path.back();
                const size_t slot = size_t(parent[i] + 1); // 0: the outline's root
                if (last[slot] >= 0) {
                    next[size_t(last[slot])] = int(i);
                    prev[i] = last[slot];
                } else {
                    first[slot] = int(i);
                }
                last[slot] = int(i);
                ++children[slot];
                path.push_back(int(i));
            }
            outline = reserveObject();
            const int firstItem = m_nextObject;
            m_nextObject += int(n);
            auto item = [firstItem](int i) { return ref(firstItem + i); };
            beginObject(outline);
            write("<</Type /Outlines /First " + item(first[0]) + " /Last " + item(last[0]) + " /Count "
                  + std::to_string(children[0]) + ">>\nendobj\n");
            for (size_t i = 0; i < n; ++i) {
                std::string entry = "<</Title " + text(marks[i].title) + "\n/Parent "
                                    + (parent[i] < 0 ? ref(outline) : item(parent[i]));
                if (const int page = pageObject(marks[i].pdfPage); page > 0)
                    entry += " /Dest " + destination(page);
                if (prev[i] >= 0)
                    entry += " /Prev " + item(prev[i]);
                if (next[i] >= 0)
                    entry += " /Next " + item(next[i]);
                if (children[i + 1] > 0)
                    entry += " /First " + item(first[i + 1]) + " /Last " + item(last[i + 1]) + " /Count "
                             + std::to_string(-children[i + 1]);
                beginObject(firstItem + int(i));
                write(entry + ">>\nendobj\n");
            }
        }

        const int info = reserveObject();
        beginObject(info);
        write("<<" + (finish.title.isEmpty() ? std::string() : "/Title " + text(finish.title) + " ")
              + "/Creator " + text(QStringLiteral("Tavenor")) + ">>\nendobj\n");

        const qint64 pageTreeAt = m_written;
        std::string kids;
        for (int node : m_batchRoots)
            kids += ref(node) + "\n";
        beginObject(PageTreeRoot);
        write("<</Type /Pages /Count " + std::to_string(m_pages) + " /Kids [" + kids + "]>>\nendobj\n");
        const qint64 catalogueAt = m_written;
        beginObject(Catalogue);
        std::string catalogue = "<</Type /Catalog /Pages " + ref(PageTreeRoot);
        if (outline > 0)
            catalogue += " /Outlines " + ref(outline) + " /PageMode /UseOutlines";
        if (names > 0)
            catalogue += " /Names <</Dests " + ref(names) + ">>";
        write(catalogue + ">>\nendobj\n");

        // The cross-reference table: the first three entries, then those kept in the work file.
        const qint64 xrefAt = m_written;
        char head[96];
        std::snprintf(head, sizeof head, "xref\n0 3\n0000000000 65535 f \n%010lld 00000 n \n%010lld 00000 n \n3 %d\n",
                      static_cast<long long>(pageTreeAt), static_cast<long long>(catalogueAt), m_offsetsDone - 3);
        write(head);
        if (!m_offsets.seek(0))
            throw Error(QStringLiteral("No se puede leer %1: %2").arg(m_offsets.fileName(), m_offsets.errorString()));
        while (!m_offsets.atEnd()) {
            const QByteArray chunk = m_offsets.read(1 << 16);
            if (chunk.isEmpty())
                throw Error(QStringLiteral("No se puede leer %1: %2").arg(m_offsets.fileName(), m_offsets.errorString()));
            write(chunk.toStdString());
        }
        write("trailer\n<</Size " + std::to_string(m_offsetsDone) + " /Root " + ref(Catalogue) + " /Info " + ref(info)
              + ">>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n");
        if (!m_out.flush() || ::fsync(m_out.handle()) != 0)
            throw Error(QStringLiteral("No se puede escribir %1: %2").arg(m_out.fileName(), m_out.errorString()));
        m_out.close();
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        throw pdfError(e);
    }
}

} // namespace tavenor::exporting
