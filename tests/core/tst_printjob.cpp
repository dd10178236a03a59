// A rich-text document as printed: the PDF that goes to the printer, read
// back with poppler's tools, and the copy the printing works on.
#include "documentcopy.h"
#include "printjob.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace tavenor;

namespace {

// A PDF written to a temporary folder, read back with poppler's tools.
struct PdfFile {
    // Declared before path, whose initialiser uses it: members are initialised in the order they
    // are declared. The folder and the files in it go away with the struct.
    QTemporaryDir dir;
    QString path;

    explicit PdfFile(const QByteArray &pdf) : path(dir.filePath(QStringLiteral("doc.pdf")))
    {
        // Local to the constructor, so the file is flushed and closed before run() starts a tool
        // that reads it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            qWarning("cannot write %s", qPrintable(path));
    }

    // What `tool` writes to its standard output; `tail` follows the name.
    QString run(const QString &tool, const QStringList &head,
                const QStringList &tail = {QStringLiteral("-")}) const
    {
        QProcess p;
        // The PDF's path goes between head and tail. The default tail "-" sends pdftotext's text
        // to standard output; pdfinfo and pdffonts print there anyway and are called with an empty
        // tail.
        p.start(tool, head + QStringList{path} + tail);
        // A tool that does not start, fails or takes over a minute gives a warning only; whatever
        // it printed is still returned, and the caller's checks judge that.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qWarning("%s failed: %s", qPrintable(tool), p.readAllStandardError().constData());
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The first page at `dpi`.
    QImage firstPage(int dpi) const
    {
        // Given without an extension: with -singlefile pdftoppm adds ".png" and no page number,
        // which is the name loaded below. If no image was written the result is null.
        const QString root = dir.filePath(QStringLiteral("page"));
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-singlefile"),
             QStringLiteral("-png")},
            {root});
        return QImage(root + QStringLiteral(".png"));
    }
};

int pageCount(const PdfFile &pdf)
{
    const QString info = pdf.run(QStringLiteral("pdfinfo"), {}, {});
    // Without a match the capture is empty and toInt() gives 0, so a failed pdfinfo counts as no
    // pages.
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
}

// Paragraphs "línea 0" ... "línea n-1".
void numberedLines(QTextDocument &doc, int n)
{
    QTextCursor c(&doc);
    for (int i = 0; i < n; ++i) {
        // A new document already holds one empty block, so a block is inserted only from the
        // second line on and n lines make n blocks.
        if (i)
            c.insertBlock();
        c.insertText(QStringLiteral("línea %1").arg(i));
    }
}

// Every block's format, list, and text runs with their formats.
QStringList describe(const QTextDocument &doc)
{
    QStringList lines;
    // properties() is a map sorted by key, so formats with the same properties give the same
    // string whatever order they were set in.
    const auto props = [](const QTextFormat &f) {
        QStringList out;
        const auto all = f.properties();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it.key() != QTextFormat::ObjectIndex) // numbered in each document
                out << QStringLiteral("%1=%2").arg(it.key()).arg(it.value().toString());
        return out.join(u' ');
    };
    // The walk over blocks goes through table cells too, but leaves no trace of the table itself;
    // copyKeepsTheDocument() compares the number of child frames for that.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        lines << QStringLiteral("block %1 list %2 | %3")
                     .arg(props(b.blockFormat()), b.textList() ? QStringLiteral("yes") : QString(), props(b.charFormat()));
        for (auto it = b.begin(); !it.atEnd(); ++it)
            lines << it.fragment().text() + QStringLiteral(" | ") + props(it.fragment().charFormat());
    }
    return lines;
}

} // namespace

class TestPrintJob : public QObject {
    Q_OBJECT

private slots:
    void everyLineOnceInOrder();
    void textFillsThePage();
    // Qt Test calls the slot ending in _data first and then the slot of the same name without it,
    // once for each row.
    void lengthsKeepTheirSize_data();
    void lengthsKeepTheirSize();
    void formatsReachThePage();
    void copyKeepsTheDocument_data();
    void copyKeepsTheDocument();
};

void TestPrintJob::everyLineOnceInOrder()
{
    // Several pages: no line is lost or repeated where a page ends.
    QTextDocument doc;
    const int lines = 300;
    numberedLines(doc, lines);
    const PdfFile pdf(PrintJob::documentToPdf(doc));
    QVERIFY(pageCount(pdf) > 2);
    const QString text = pdf.run(QStringLiteral("pdftotext"), {});
    const QRegularExpression line(QStringLiteral("línea (\\d+)"));
    QList<int> printed;
    // Matches come in the order of the extracted text, so number i must stand at position i. The
    // size is compared first, which keeps at(i) in range.
    for (auto it = line.globalMatch(text); it.hasNext();)
        printed.append(it.next().captured(1).toInt());
    QCOMPARE(printed.size(), lines);
    for (int i = 0; i < lines; ++i)
        QCOMPARE(printed.at(i), i);
}

void TestPrintJob::textFillsThePage()
{
    // A4, the text from the page's top left corner and across its width:
    // no margins of the printing's own.
    QTextDocument doc;
    // Each of the 40 blanks becomes "palabra ", which makes one paragraph of 40 words, long enough
    // to wrap.
    QTextCursor(&doc).insertText(QString(40, QLatin1Char(' ')).replace(QLatin1String(" "), QLatin1String("palabra ")));
    const PdfFile pdf(PrintJob::documentToPdf(doc));
    const QString info = pdf.run(QStringLiteral("pdfinfo"), {}, {});
    QVERIFY2(info.contains(QLatin1String("595 x 842 pts (A4)")), qPrintable(info));
    const QString boxes = pdf.run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox")});
    // With -bbox each word comes with its box in points, measured from the top left corner of the
    // page. The optional minus admits a box that starts slightly beyond the edge.
    const QRegularExpression word(QStringLiteral("<word xMin=\"(-?[\\d.]+)\" yMin=\"(-?[\\d.]+)\" xMax=\"(-?[\\d.]+)\""));
    double left = 1e9, top = 1e9, right = 0;
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
        const auto m = it.next();
        left = std::min(left, m.captured(1).toDouble());
        top = std::min(top, m.captured(2).toDouble());
        right = std::max(right, m.captured(3).toDouble());
    }
    QCOMPARE(words, 40);
    QVERIFY2(left < 3 && top < 5, qPrintable(QStringLiteral("%1 %2").arg(left).arg(top)));
    // A line ends where the next word no longer fits, so up to about a word's width stays free at
    // its right. The 60 points allow for that: the widest line has to pass 535.
    QVERIFY2(right > 595 - 60, qPrintable(QString::number(right))); // the line wrapped at the edge
}

void TestPrintJob::lengthsKeepTheirSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("indent");
    QTest::addColumn<qreal>("left"); // of the last word, in points
    // Lengths in the document are 96 dpi pixels whatever the resolution
    // the page is printed at.
    QTest::newRow("indent of 96 px: an inch") << "sangría" << 96.0 << 72.0;
    // At 96 pixels to 72 points a pixel is 0.75 points: 80 px put the "b" at 60 points, as 96 px
    // put the indented word at 72.
    QTest::newRow("default tab stop, 80 px") << "a\tb" << 0.0 << 60.0;
}

void TestPrintJob::lengthsKeepTheirSize()
{
    QFETCH(QString, text);
    QFETCH(qreal, indent);
    QFETCH(qreal, left);
    QTextDocument doc;
    QTextBlockFormat format;
    format.setLeftMargin(indent);
    QTextCursor cursor(&doc);
    cursor.setBlockFormat(format);
    cursor.insertText(text);
    const PdfFile pdf(PrintJob::documentToPdf(doc));
    const QString boxes = pdf.run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox")});
    const QRegularExpression word(QStringLiteral("<word xMin=\"(-?[\\d.]+)\""));
    // The loop keeps the last match, which for "a\tb" is the "b" after the tab. If no word is
    // found, -1 is too far from either expected value to pass.
    double last = -1;
    for (auto it = word.globalMatch(boxes); it.hasNext();)
        last = it.next().captured(1).toDouble();
    QVERIFY2(qAbs(last - left) < 2, qPrintable(boxes));
}

void TestPrintJob::formatsReachThePage()
{
    // Fonts, styles and colours are printed as the document has them, and
    // text without a colour is black.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat red;
    red.setFontFamilies({QStringLiteral("Liberation Serif")});
    red.setFontWeight(QFont::Bold);
    red.setFontItalic(true);
    red.setFontPointSize(40);
    red.setForeground(Qt::red);
    c.insertText(QStringLiteral("rojo"), red);
    // Sets a size but no foreground: this is the run that has to come out black.
    QTextCharFormat plain;
    plain.setFontPointSize(40);
    c.insertText(QStringLiteral(" negro"), plain);
    const PdfFile pdf(PrintJob::documentToPdf(doc));

    const QString fonts = pdf.run(QStringLiteral("pdffonts"), {}, {});
    // The font's name carries family, weight and slant at once. It is searched for inside the
    // output because an embedded subset has a prefix before its name.
    QVERIFY2(fonts.contains(QLatin1String("LiberationSerif-BoldItalic")), qPrintable(fonts));

    // At 30 dpi an A4 page is only about 248 by 351 pixels, quick to scan, while 40 point letters
    // are still some 17 pixels high.
    const QImage page = pdf.firstPage(30);
    QVERIFY(!page.isNull());
    int reds = 0, blacks = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor p = page.pixelColor(x, y);
            // Each comparison adds 0 or 1. The thresholds leave room for edges blended with the
            // paper; white itself counts as neither, since its green and blue are too high for
            // red.
            reds += p.red() > 180 && p.green() < 90 && p.blue() < 90;
            blacks += p.red() < 60 && p.green() < 60 && p.blue() < 60;
        }
    }
    QVERIFY(reds > 10);
    QVERIFY(blacks > 10);
}

void TestPrintJob::copyKeepsTheDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("formatted paragraphs") << "paragraphs";
    QTest::newRow("list") << "list";
    QTest::newRow("table") << "table";
    QTest::newRow("image") << "image";
    QTest::newRow("empty") << "empty";
}

void TestPrintJob::copyKeepsTheDocument()
{
    QFETCH(QString, kind);
    QTextDocument doc;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(13);
    doc.setDefaultFont(font);
    // Like the font above, not Qt's default, so a copy that forgot to carry it over would differ.
    doc.setDocumentMargin(7);
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(12);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(0, 128, 0));
    QTextCharFormat mono;
    mono.setFontFamilies({QStringLiteral("Liberation Mono")});
    mono.setFontPointSize(9);
    // The "empty" row keeps the single empty block of a new document, but still has the font and
    // margin set above.
    if (kind != u"empty") {
        c.setBlockFormat(centred);
        c.insertText(QStringLiteral("uno "));
        c.insertText(QStringLiteral("dos"), bold);
        c.insertText(QStringLiteral("\ttres") + QChar(QChar::LineSeparator) + QStringLiteral("cuatro"), mono);
        // This block stays empty, so its character format belongs to no fragment; describe() sees
        // it only through the block's own charFormat().
        c.insertBlock(QTextBlockFormat(), mono);
        c.insertBlock();
        c.insertText(QStringLiteral("cinco"));
    }
    if (kind == u"list") {
        c.insertList(QTextListFormat::ListDisc);
        c.insertText(QStringLiteral("punto"));
    } else if (kind == u"table") {
        // Cells count from 0, so this is the last of the four; the other three stay empty and must
        // be copied as well.
        c.insertTable(2, 2)->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("celda"));
    } else if (kind == u"image") {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The text refers to the image by name only. The pixels are a resource of the document,
        // which the copy needs too.
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("azul.png")), image);
        c.insertImage(QStringLiteral("azul.png"));
    }

    const std::unique_ptr<QTextDocument> copy = copyDocument(doc);
    QCOMPARE(describe(*copy), describe(doc));
    QCOMPARE(copy->defaultFont(), doc.defaultFont());
    QCOMPARE(copy->documentMargin(), doc.documentMargin());
    QCOMPARE(copy->rootFrame()->childFrames().size(), doc.rootFrame()->childFrames().size());
    // Filling the copy must not leave steps that undo could take back.
    QCOMPARE(copy->isUndoAvailable(), false);
    const QUrl image(QStringLiteral("azul.png"));
    // In the rows without an image nothing was added under this name, and both sides are expected
    // to be null images.
    QCOMPARE(copy->resource(QTextDocument::ImageResource, image).value<QImage>(),
             doc.resource(QTextDocument::ImageResource, image).value<QImage>());
}

QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
