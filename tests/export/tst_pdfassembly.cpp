// The document put together from many page files, beyond one batch: read back
// by qpdf's check and poppler's tools, its pages in order and numbered, its
// outline and the links between course pages leading to the right pages,
// whichever batch they are in; a target that cannot be written fails.
#include "error.h"
#include "pdfassembly.h"
#include "pdfreadback.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <qpdf/QPDFWriter.hh>

using namespace tavenor;
using namespace tavenor::exporting;
using namespace pdfreadback;

namespace {

// A page file as the page engine makes one: `pages` pages, each showing
// "MARK-<first + i>", the first also carrying the given links (URIs).
void writePageFile(const QString &path, int first, int pages, const QStringList &links = {})
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    for (int i = 0; i < pages; ++i) {
        const std::string content = "BT /F1 14 Tf 72 720 Td (MARK-" + std::to_string(first + i) + ") Tj ET";
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
        page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        if (i == 0 && !links.isEmpty()) {
            QPDFObjectHandle annots = QPDFObjectHandle::newArray();
            for (const QString &uri : links) {
                QPDFObjectHandle link = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] "
                                                                "/A << /S /URI >> >>");
                link.getKey("/A").replaceKey("/URI", QPDFObjectHandle::newString(uri.toStdString()));
                annots.appendItem(pdf.makeIndirectObject(link));
            }
            page.replaceKey("/Annots", annots);
        }
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    }
    const QByteArray file = QFile::encodeName(path);
    QPDFWriter writer(pdf, file.constData());
    writer.write();
}

// qpdf's structural check: "" when it finds nothing wrong, else what it says.
QString qpdfProblems(const QString &pdf)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    p.waitForFinished(60000);
    const QString said = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString() : said;
}

} // namespace

class PdfAssemblyTest : public QObject {
    Q_OBJECT

private slots:
    // 70 page files, some of two pages, in three batches: every page once in
    // order with its number at its foot; bookmarks point at their pages; a link
    // from the first batch to a page in the last, and back, leads there; one to
    // a page left out leads nowhere; a web link stays.
    void manyFilesReadBack()
    {
        QTemporaryDir work;
        const QString target = work.filePath(QStringLiteral("curso.pdf"));
        // Target key k: the page file k; its first document page is kept as it comes.
        PdfAssembly assembly(work.path(), target, [](const QString &address) {
            return address.startsWith(QLatin1String("tavenor://course/doc/f")) ? address.mid(22).toInt() : -1;
        });
        std::vector<int> firstPage;
        int mark = 0;
        for (int f = 0; f < 70; ++f) {
            const QString file = work.filePath(QStringLiteral("in-%1.pdf").arg(f));
            QStringList links;
            if (f == 1)
                links = {QStringLiteral("tavenor://course/doc/f65"), QStringLiteral("tavenor://course/otro.htm"),
                         QStringLiteral("https://example.org/")};
            if (f == 66)
                links = {QStringLiteral("tavenor://course/doc/f1")};
            const int pages = f % 3 == 0 ? 2 : 1;
            writePageFile(file, mark, pages, links);
            firstPage.push_back(assembly.pageCount());
            QCOMPARE(assembly.add(file), pages);
            QVERIFY(!QFileInfo::exists(file) || f % 32 != 31); // copied files go with their batch
            mark += pages;
        }
        DocumentFinish finish;
        finish.title = QStringLiteral("Curso «de prueba»");
        finish.bookmarks = {{QStringLiteral("Tema 1"), 0, firstPage[0]},
                            {QStringLiteral("Lección ñ"), 1, firstPage[1]},
                            {QStringLiteral("Sin página"), 1, -1},
                            {QStringLiteral("Tema 2"), 0, firstPage[65]},
                            {QStringLiteral("Última"), 2, firstPage[69]}};
        finish.pageOfTarget = [&](int key) { return key >= 0 && key < int(firstPage.size()) ? firstPage[size_t(key)] : -1; };
        assembly.finish(finish);

        QCOMPARE(qpdfProblems(target), QString());
        QCOMPARE(infoField(target, QStringLiteral("Pages")).toInt(), mark);
        QCOMPARE(infoField(target, QStringLiteral("Title")), finish.title);
        const QString text = textOf(target);
        qsizetype last = -1;
        for (int m = 0; m < mark; ++m) {
            const QString marker = QStringLiteral("MARK-%1\n").arg(m);
            QCOMPARE(text.count(marker), 1);
            QVERIFY2(text.indexOf(marker) > last, qPrintable(marker));
            last = text.indexOf(marker);
        }
        for (int n : {1, 33, mark}) {
            QStringList lines = textOf(target, n).split(QLatin1Char('\n'));
            lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
            QCOMPARE(lines.last().trimmed(), QString::number(n));
        }
        QCOMPARE(outlineOf(target),
                 (QStringList{QStringLiteral("0 Tema 1 -> 0"), QStringLiteral("1 Lección ñ -> %1").arg(firstPage[1]),
                              QStringLiteral("1 Sin página -> -1"), QStringLiteral("0 Tema 2 -> %1").arg(firstPage[65]),
                              QStringLiteral("1 Última -> %1").arg(firstPage[69])}));
        QCOMPARE(linksOf(target, firstPage[1]), (QStringList{QStringLiteral("https://example.org/"), QStringLiteral("none"),
                                                             QStringLiteral("page %1").arg(firstPage[65])}));
        QCOMPARE(linksOf(target, firstPage[66]), QStringList{QStringLiteral("page %1").arg(firstPage[1])});
        QCOMPARE(QDir(work.path()).entryList({QStringLiteral("lote-*")}, QDir::Files), QStringList());
    }

    // A disk that takes nothing: the document fails instead of seeming written.
    void fullDiskFails()
    {
        QTemporaryDir work;
        const QString file = work.filePath(QStringLiteral("in.pdf"));
        writePageFile(file, 0, 1);
        bool failed = false;
        try {
            PdfAssembly assembly(work.path(), QStringLiteral("/dev/full"), {});
            assembly.add(file);
            assembly.finish({});
        } catch (const Error &e) {
            failed = e.message().startsWith(QLatin1String("No se puede escribir"));
        }
        QVERIFY(failed);
    }
};

QTEST_GUILESS_MAIN(PdfAssemblyTest)
#include "tst_pdfassembly.moc"
