// Reader, writer and loader of the editor's documents.

#include "error.h"
#include "rtf.h"
#include "rtftestutil.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace rtftest;
namespace rtf = tavenor::rtf;

namespace {

// Checks reading, writing and loading of RTF on documents held in memory. The round trips build a
// document with a cursor, write it, read the bytes into a second document and compare the two as
// strings made by rawText and describe. The writer rows look for pieces of bytes in the output;
// the reader rows feed RTF literals and compare the text or the described format of single
// characters. The failure tests start from a document holding "kept" and check that the text
// survives the exception. Rows give their formats as property and value pairs.
QTextCharFormat charFormat(std::initializer_list<std::pair<int, QVariant>> props)
{
    QTextCharFormat f;
    // setProperty stores the value as it comes, so a row must give the type that Qt's getter
    // expects: an int for FontWeight, a QBrush for ForegroundBrush, a QStringList for
    // FontFamilies. With another type the getter can fall back to its default, and the row would
    // test a plain run.
    for (const auto &[key, value] : props)
        f.setProperty(key, value);
    return f;
}

} // namespace

// Qt Test runs the private slots as tests, except those ending in _data, which it calls first to
// fill the table for the test of the same name. The object has no fields, so no test depends on
// what another left behind.
class TestRtf : public QObject {
    Q_OBJECT

private slots:
    void roundTripAttributes_data();
    void roundTripAttributes();
    void roundTripParagraphs();
    void writerOutput_data();
    void writerOutput();
    void readerText_data();
    void readerText();
    void readerFormatting();
    void readerTables();
    void readerCodePages_data();
    void readerCodePages();
    void readerRejects_data();
    void readerRejects();
    void readerDeepNesting();
    void readerManyFonts();
    void loadPlainText_data();
    void loadPlainText();
    void loadFailure();
};

// One formatted run between two plain paragraphs: writing and reading back
// keeps its text and every attribute, and the neighbours stay plain.
void TestRtf::roundTripAttributes_data()
{
    QTest::addColumn<QString>("text");
    // The column holds a QTextFormat, so the rows wrap their character formats and the test turns
    // them back with toCharFormat(). QFETCH has to name the same type as the column.
    QTest::addColumn<QTextFormat>("format");
    QTest::addColumn<int>("alignment");

    const int left = int(Qt::AlignLeft);
    // An empty format: describeFormat fills in the document's default family and size, so the row
    // checks that reading back adds nothing visible.
    QTest::newRow("plain") << "Hello" << QTextFormat(QTextCharFormat()) << left;
    QTest::newRow("font family")
        << "mono" << QTextFormat(charFormat({{QTextFormat::FontFamilies, QStringList{"Liberation Mono"}}}))
        << left;
    QTest::newRow("size 18") << "big" << QTextFormat(charFormat({{QTextFormat::FontPointSize, 18.0}})) << left;
    // RTF counts font sizes in half points, so 10.5 is the whole number 21 in the file and comes
    // back exact.
    QTest::newRow("size 10.5") << "half" << QTextFormat(charFormat({{QTextFormat::FontPointSize, 10.5}})) << left;
    QTest::newRow("colour")
        << "red" << QTextFormat(charFormat({{QTextFormat::ForegroundBrush, QBrush(QColor(0x12, 0x34, 0x56))}}))
        << left;
    // The charset is a property of its own beside the family and comes back as cs204 in the
    // description.
    QTest::newRow("charset cyrillic")
        << QString::fromUtf8("Привет") << QTextFormat(charFormat({{rtf::CharsetProperty, 204}})) << left;
    // The é has no place in the Greek code page, so it survives only if the writer does not rely
    // on the font's charset for it.
    QTest::newRow("charset greek")
        << QString::fromUtf8("αβγ é") << QTextFormat(charFormat({{rtf::CharsetProperty, 161}})) << left;
    // Both properties are needed: the reader sets the fixed pitch flag along with pitch 1, and
    // describeFormat prints the two separately, as p1 and as /fixed.
    QTest::newRow("pitch fixed")
        << "code" << QTextFormat(charFormat({{rtf::PitchProperty, 1}, {QTextFormat::FontFixedPitch, true}}))
        << left;
    QTest::newRow("pitch variable") << "prop" << QTextFormat(charFormat({{rtf::PitchProperty, 2}})) << left;
    QTest::newRow("bold") << "b" << QTextFormat(charFormat({{QTextFormat::FontWeight, int(QFont::Bold)}})) << left;
    QTest::newRow("italic") << "i" << QTextFormat(charFormat({{QTextFormat::FontItalic, true}})) << left;
    QTest::newRow("underline") << "u" << QTextFormat(charFormat({{QTextFormat::FontUnderline, true}})) << left;
    QTest::newRow("strike") << "s" << QTextFormat(charFormat({{QTextFormat::FontStrikeOut, true}})) << left;
    QTest::newRow("all styles")
        << "all"
        << QTextFormat(charFormat({{QTextFormat::FontWeight, int(QFont::Bold)},
                                   {QTextFormat::FontItalic, true},
                                   {QTextFormat::FontUnderline, true},
                                   {QTextFormat::FontStrikeOut, true}}))
        << left;
    // Many attributes together, with italic and strikeout left off so that a style leaking into
    // the run would show.
    QTest::newRow("everything")
        << QString::fromUtf8("Ωmega café")
        << QTextFormat(charFormat({{QTextFormat::FontFamilies, QStringList{"Liberation Serif"}},
                                   {QTextFormat::FontPointSize, 7.0},
                                   {QTextFormat::ForegroundBrush, QBrush(Qt::blue)},
                                   {rtf::CharsetProperty, 238},
                                   {rtf::PitchProperty, 2},
                                   {QTextFormat::FontWeight, int(QFont::Bold)},
                                   {QTextFormat::FontUnderline, true}}))
        << int(Qt::AlignHCenter);
    QTest::newRow("align right") << "r" << QTextFormat(QTextCharFormat()) << int(Qt::AlignRight);
    QTest::newRow("align centre") << "c" << QTextFormat(QTextCharFormat()) << int(Qt::AlignHCenter);
    QTest::newRow("align justify") << "j" << QTextFormat(QTextCharFormat()) << int(Qt::AlignJustify);
    // The last four characters are a backslash and the letters par. They have to come back as text
    // and not as a paragraph break.
    QTest::newRow("rtf specials") << "a\\b{c}d\\par" << QTextFormat(QTextCharFormat()) << left;
    // A line separator breaks the line inside one paragraph, so the block count must not grow.
    QTest::newRow("tab and line") << QString("a\tb") + QChar(QChar::LineSeparator) + "c"
                                  << QTextFormat(QTextCharFormat()) << left;
    QTest::newRow("windows-1252")
        << QString::fromUtf8("café € ‰ “q” ÿ\u00a0") << QTextFormat(QTextCharFormat()) << left;
    QTest::newRow("outside 1252")
        << QString::fromUtf8("Ж日本 ā1 ①2 -3") << QTextFormat(QTextCharFormat()) << left;
    QTest::newRow("surrogate pair") << QString::fromUtf8("x😀y") << QTextFormat(QTextCharFormat()) << left;
    // One space after a control word belongs to the word. A run that starts with spaces keeps both
    // of them only if the writer puts a delimiter of its own before them.
    QTest::newRow("leading spaces and digits")
        << "  12 x" << QTextFormat(charFormat({{QTextFormat::FontWeight, int(QFont::Bold)}})) << left;
    // A semicolon ends a font table entry, and braces and backslashes are RTF syntax, so the name
    // needs escaping just as the text does.
    QTest::newRow("font name with specials")
        << "n" << QTextFormat(charFormat({{QTextFormat::FontFamilies, QStringList{"A;B{c}\\é"}}})) << left;
}

// The run stands between an x and a y inside the middle paragraph, so attributes that spill over
// either edge show up in the description, and so does an alignment that reaches the paragraphs
// around it.
void TestRtf::roundTripAttributes()
{
    QFETCH(QString, text);
    QFETCH(QTextFormat, format);
    QFETCH(int, alignment);

    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("before");
    QTextBlockFormat bf;
    bf.setAlignment(Qt::Alignment(alignment));
    c.insertBlock(bf);
    c.insertText("x");
    c.insertText(text, format.toCharFormat());
    // The empty format is passed on purpose: insertText without one would carry on with the format
    // of the run before the cursor.
    c.insertText("y", QTextCharFormat());
    // An empty block format, since insertBlock() without one would copy the alignment under test
    // to the last paragraph.
    c.insertBlock(QTextBlockFormat());
    c.insertText("after");

    const QByteArray bytes = rtf::write(doc);
    QTextDocument back;
    rtf::read(bytes, back);

    QCOMPARE(rawText(back), rawText(doc));
    // The mask leaves only the horizontal part, so vertical flags in the stored value cannot upset
    // the comparison.
    QCOMPARE(back.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::Alignment(alignment));
    QCOMPARE(describe(back), describe(doc));
    // The run itself, character by character.
    const int start = doc.findBlockByNumber(1).position() + 1;
    // Block 1 begins at position 7, after the six letters of "before" and the paragraph separator;
    // the x is there, so the run starts at 8. The loop counts UTF-16 units, as document positions
    // do.
    for (int i = 0; i < text.size(); ++i)
        QCOMPARE(describeFormat(formatAt(back, start + i), back), describeFormat(format.toCharFormat(), doc));
}

void TestRtf::roundTripParagraphs()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    red.setFontPointSize(20);
    c.insertText("one ");
    c.insertText("two", bold);
    c.insertText(" three", red);
    c.insertBlock();
    c.insertBlock(); // an empty paragraph in the middle
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    c.insertText("four", bold);
    // insertBlock() without a format copies the one before it, so this last empty paragraph is
    // right-aligned too, and describe() checks that an alignment without text is kept.
    c.insertBlock(); // and an empty one at the end

    QTextDocument back;
    rtf::read(rtf::write(doc), back);
    // The text paragraph, two empty ones, "four" and the empty last one make five. The reader
    // takes a final \par as the end of the last paragraph, so an empty last paragraph needs a mark
    // of its own to be counted.
    QCOMPARE(back.blockCount(), 5);
    QCOMPARE(describe(back), describe(doc));

    // Writing what was read gives the same bytes.
    QCOMPARE(rtf::write(back), rtf::write(doc));

    // An empty document stays one empty paragraph.
    QTextDocument empty;
    QTextDocument emptyBack;
    rtf::read(rtf::write(empty), emptyBack);
    // A QTextDocument has at least one block even when empty, so the right count here is 1 and not
    // 0.
    QCOMPARE(emptyBack.blockCount(), 1);
    QVERIFY(emptyBack.isEmpty());
}

void TestRtf::writerOutput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTextFormat>("format");
    // Pieces that must occur somewhere in the output. Their order in the list is not checked, so a
    // row that cares about order puts the neighbours into one piece.
    QTest::addColumn<QByteArrayList>("expected");

    // The piece with \fcharset0 stops before the font name, because the name comes from the
    // default font of the machine that runs the test.
    QTest::newRow("header") << "x" << QTextFormat(QTextCharFormat())
                            << QByteArrayList{"{\\rtf1\\ansi\\ansicpg1252\\deff0", "\\uc1", "{\\fonttbl{\\f0",
                                              "\\fcharset0\\fprq0 ", "{\\colortbl;", "\\par"};
    QTest::newRow("escapes") << "a\\b{c}" << QTextFormat(QTextCharFormat()) << QByteArrayList{"a\\\\b\\{c\\}"};
    // In Windows-1252 é is the byte e9 and € the byte 80.
    QTest::newRow("cp1252 as hex") << QString::fromUtf8("é€") << QTextFormat(QTextCharFormat())
                                   << QByteArrayList{"\\'e9\\'80"};
    QTest::newRow("unicode with fallback")
        << QString::fromUtf8("Жā😀") << QTextFormat(QTextCharFormat())
        << QByteArrayList{"\\u1046?\\u257a\\u-10179?\\u-8704?"};
    // The space after \line and \tab ends the control word. Without it the reader would see the
    // unknown words \lineb and \tabc.
    QTest::newRow("line and tab") << QString("a") + QChar(QChar::LineSeparator) + "b\tc"
                                  << QTextFormat(QTextCharFormat()) << QByteArrayList{"a\\line b\\tab c"};
    QTest::newRow("charset and pitch")
        << "x" << QTextFormat(charFormat({{QTextFormat::FontFamilies, QStringList{"Mono"}},
                                          {rtf::CharsetProperty, 204}, {rtf::PitchProperty, 1}}))
        << QByteArrayList{"\\fcharset204\\fprq1 Mono;}"};
    // Without a pitch property the fixed pitch flag alone must give \fprq1, the same rule that
    // describeFormat follows.
    QTest::newRow("fixed pitch hint") << "x" << QTextFormat(charFormat({{QTextFormat::FontFixedPitch, true}}))
                                      << QByteArrayList{"\\fprq1 "};
    QTest::newRow("non-ansi font writes unicode")
        << QString::fromUtf8("é") << QTextFormat(charFormat({{rtf::CharsetProperty, 204}}))
        << QByteArrayList{"\\u233e"};
    // The first entry of the colour table is empty and stands for the automatic colour, which
    // makes the first real colour number 1.
    QTest::newRow("colour table") << "x" << QTextFormat(charFormat({{QTextFormat::ForegroundBrush, QBrush(QColor(1, 2, 3))}}))
                                  << QByteArrayList{"{\\colortbl;\\red1\\green2\\blue3;}", "\\cf1 x"};
}

// On failure the message shows the whole output beside the missing piece. The 7-bit check casts to
// uchar because a plain char may be signed, and a byte such as e9 would then be negative and pass.
void TestRtf::writerOutput()
{
    QFETCH(QString, text);
    QFETCH(QTextFormat, format);
    QFETCH(QByteArrayList, expected);
    QTextDocument doc;
    QTextCursor(&doc).insertText(text, format.toCharFormat());
    const QByteArray bytes = rtf::write(doc);
    for (const QByteArray &e : expected)
        QVERIFY2(bytes.contains(e), (e + " not in " + bytes).constData());
    // Everything written is 7-bit.
    for (char ch : bytes)
        QVERIFY(uchar(ch) < 0x80);
}

// What the reader makes of text, control words and destinations.
void TestRtf::readerText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    const QString ls = QString(QChar(QChar::LineSeparator));
    QTest::newRow("minimal") << QByteArray("{\\rtf1 Hello}") << "Hello";
    // The last \par ends paragraph b and does not open an empty one after it.
    QTest::newRow("par and trailing par") << QByteArray("{\\rtf1 a\\par b\\par}") << "a\nb";
    QTest::newRow("empty paragraphs") << QByteArray("{\\rtf1 a\\par\\par b}") << "a\n\nb";
    QTest::newRow("line and tab") << QByteArray("{\\rtf1 a\\line b\\tab c}") << "a" + ls + "b\tc";
    QTest::newRow("page ends a paragraph") << QByteArray("{\\rtf1 antes\\page despues}") << "antes\ndespues";
    // \sect breaks the paragraph, while \sectd must leave the text joined.
    QTest::newRow("sect ends a paragraph") << QByteArray("{\\rtf1 a\\sect b\\sectd c}") << "a\nbc";
    QTest::newRow("column ends a paragraph") << QByteArray("{\\rtf1 a\\column b}") << "a\nb";
    QTest::newRow("raw CR LF ignored") << QByteArray("{\\rtf1 a\r\nb\rc\nd}") << "abcd";
    QTest::newRow("backslash newline is par") << QByteArray("{\\rtf1 a\\\nb\\\rc}") << "a\nb\nc";
    // The first space ends \b and the second is text.
    QTest::newRow("delimiter space") << QByteArray("{\\rtf1\\b  two}") << " two";
    QTest::newRow("control symbols") << QByteArray("{\\rtf1 \\{\\}\\\\\\~\\_x}")
                                     << QString::fromUtf8("{}\\\u00a0\u2011x");
    QTest::newRow("named characters")
        << QByteArray("{\\rtf1 \\lquote a\\rquote \\ldblquote b\\rdblquote \\emdash\\endash\\bullet}")
        << QString::fromUtf8("‘a’“b”—–•");
    QTest::newRow("hex cp1252") << QByteArray("{\\rtf1\\ansi caf\\'e9 \\'80\\'85}") << QString::fromUtf8("café €…");
    QTest::newRow("raw high bytes") << QByteArray("{\\rtf1 caf\xe9}") << QString::fromUtf8("café");
    QTest::newRow("unicode") << QByteArray("{\\rtf1 \\u1046?\\u-10179?\\u-8704?x}") << QString::fromUtf8("Ж😀x");
    // Each \'xx counts as one fallback character, so both are skipped and the space after them
    // stays.
    QTest::newRow("uc2 skips two") << QByteArray("{\\rtf1\\uc2 \\u26085\\'93\\'fa x}") << QString::fromUtf8("日 x");
    QTest::newRow("uc0 skips none") << QByteArray("{\\rtf1\\uc0 \\u26085 x}") << QString::fromUtf8("日x");
    // A control word counts as one fallback item too, so this \par is swallowed and breaks
    // nothing.
    QTest::newRow("fallback control word") << QByteArray("{\\rtf1 \\u1046\\par x}") << QString::fromUtf8("Жx");
    // Three items are due to be skipped, but the group closes after the a. The rest of the count
    // is dropped there, and b and c stay.
    QTest::newRow("fallback stops at group") << QByteArray("{\\rtf1\\uc3 {\\u1046 a}bc}") << QString::fromUtf8("Жbc");
    // The inner group skips two, a and b. Outside it the count is 1 again, so only c goes and d
    // stays.
    QTest::newRow("uc is scoped") << QByteArray("{\\rtf1 {\\uc2 \\u1046 ab}\\u1046 cd}") << QString::fromUtf8("ЖЖd");
    QTest::newRow("unknown destination")
        << QByteArray("{\\rtf1 a{\\*\\unknown {nested} text\\par}b}") << "ab";
    // These groups are dropped without a \* mark as well. The \par inside the header must not
    // break the text, and the result inside the object goes with its object.
    QTest::newRow("ignorable destinations")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
                      "a{\\pict\\pngblip 89504e47}b{\\header H\\par}{\\footer F}c"
                      "{\\object{\\*\\objdata 0102}{\\result R}}d{\\footnote N}e}")
        << "abcde";
    QTest::newRow("escaped braces inside skipped group")
        << QByteArray("{\\rtf1 a{\\*\\x \\} \\{ {\\\\}}b}") << "ab";
    // The four bytes after the delimiter are two closing braces, an opening brace and an x. They
    // are data, and the next brace is the one that ends the group.
    QTest::newRow("bin data skipped")
        << QByteArray("{\\rtf1 a{\\*\\blob\\bin4 }}{x}b}") << "ab";
    QTest::newRow("bin in text") << QByteArray("{\\rtf1 a\\bin3 {{{b}") << "ab";
    QTest::newRow("field result kept")
        << QByteArray("{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} here}") << "see link here";
    QTest::newRow("hidden text") << QByteArray("{\\rtf1 a{\\v hidden}b\\v c\\v0 d}") << "abd";
    QTest::newRow("unknown words ignored") << QByteArray("{\\rtf1\\foo\\bar12 a\\baz-3 b}") << "ab";
    // Reading ends at the brace that closes the first group.
    QTest::newRow("text after document ignored") << QByteArray("{\\rtf1 a}b}c") << "a";
    // Only the outermost group may lack its closing brace; readerRejects has the inner ones.
    QTest::newRow("unclosed document accepted") << QByteArray("{\\rtf1 a\\par b") << "a\nb";
    // A cell ends in a tab and a row in a paragraph break, so the tab after the last cell stays
    // before the break.
    QTest::newRow("table cells") << QByteArray("{\\rtf1 \\trowd a\\cell b\\cell\\row c}") << "a\tb\t\nc";
    QTest::newRow("control characters dropped") << QByteArray("{\\rtf1 a\\u1?\\u13?b}") << "ab";
    QTest::newRow("paragraph separator") << QByteArray("{\\rtf1 a\\u8233?b}") << "a\nb";
}

void TestRtf::readerText()
{
    // The variable has the name of the namespace alias. In rtf::read the part before :: is looked
    // up among namespaces and types only, so both can be used in one call.
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    rtf::read(rtf, doc);
    QCOMPARE(rawText(doc), text);
}

void TestRtf::readerFormatting()
{
    // \deff1 makes Times New Roman the default font, to which \plain returns, at 12 points and
    // with no colour. The \falt group inside the font entry must not become part of its name.
    // \fs30 is 15 points.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fmodern\\fcharset0\\fprq1 Courier New;}"
        "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman{\\*\\falt Times};}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
        "\\pard\\qc A{\\b B{\\i C\\ul D}\\strike E}\\f0\\fs30\\cf2 F\\plain G\\par"
        "\\qr H\\pard I\\par"
        "{\\qj J\\par}K\\cf1\\ulw L\\ulnone\\b\\b0 M\\cf7 N}";
    QTextDocument doc;
    rtf::read(rtf, doc);
    QCOMPARE(rawText(doc), "ABCDEFG\nHI\nJ\nKLMN");

    // Each letter occurs once in the text, and a paragraph break is one character both in rawText
    // and in the document, so the index found is also the document position.
    const auto at = [&](QChar ch) {
        return describeFormat(formatAt(doc, rawText(doc).indexOf(ch)), doc);
    };
    QCOMPARE(at('A'), "Times New Roman/12/auto//cs0/p2");
    QCOMPARE(at('B'), "Times New Roman/12/auto/B/cs0/p2");
    QCOMPARE(at('C'), "Times New Roman/12/auto/BI/cs0/p2");
    QCOMPARE(at('D'), "Times New Roman/12/auto/BIU/cs0/p2");
    QCOMPARE(at('E'), "Times New Roman/12/auto/BS/cs0/p2");
    QCOMPARE(at('F'), "Courier New/15/#008000//cs0/p1/fixed");
    QCOMPARE(at('G'), "Times New Roman/12/auto//cs0/p2");
    QCOMPARE(at('L'), "Times New Roman/12/#ff0000/U/cs0/p2");
    QCOMPARE(at('M'), "Times New Roman/12/#ff0000//cs0/p2");
    QCOMPARE(at('N'), "Times New Roman/12/auto//cs0/p2"); // no colour 7
    // Position 5 is the F, whose font is declared \fmodern; the family class sets the style hint.
    QCOMPARE(formatAt(doc, 5).fontStyleHint(), QFont::TypeWriter);

    // The paragraph takes the alignment in effect at its mark: \qr then
    // \pard before the mark leaves the second paragraph left-aligned; a
    // group around the third keeps \qj for it only.
    QCOMPARE(alignmentName(doc.findBlockByNumber(0).blockFormat().alignment()), "centre");
    QCOMPARE(alignmentName(doc.findBlockByNumber(1).blockFormat().alignment()), "left");
    QCOMPARE(alignmentName(doc.findBlockByNumber(2).blockFormat().alignment()), "justify");
    // This paragraph has no \par and takes the alignment in effect at the end of the text. The \qj
    // ended with its group.
    QCOMPARE(alignmentName(doc.findBlockByNumber(3).blockFormat().alignment()), "left");
}

void TestRtf::readerTables()
{
    // Font entries without groups, a colour table whose first entry is a
    // real colour, and font names in the font's own code page.
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Arial;\\f1\\fcharset204 \\'cc\\'ee\\'e9;}"
        "{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
        "\\cf0 a\\f1\\cf1 b}";
    QTextDocument doc;
    rtf::read(rtf, doc);
    // The first entry is a real black here, so \cf0 gives #000000 and not the automatic colour.
    QCOMPARE(describeFormat(formatAt(doc, 0), doc), "Arial/12/#000000//cs0/p0");
    QCOMPARE(describeFormat(formatAt(doc, 1), doc), QString::fromUtf8("Мой/12/#0000ff//cs204/p0"));

    // East Asian characters take the font and size that \dbch\af and \afs
    // name (LibreOffice writes them so); other characters keep the run's.
    const QByteArray dbch = "{\\rtf1{\\fonttbl{\\f0 Latin;}{\\f1 Han;}}\\f0\\fs20\\dbch\\af1\\afs30\\loch x\\u26085?y"
                            "{\\plain z\\u26085?}}";
    // The same document is read into again, so the comparison below also shows that reading
    // replaces the old content.
    rtf::read(dbch, doc);
    QCOMPARE(rawText(doc), QString::fromUtf8("x日yz日"));
    QCOMPARE(describeFormat(formatAt(doc, 0), doc), "Latin/10/auto//cs0/p0");
    QCOMPARE(describeFormat(formatAt(doc, 1), doc), "Han/15/auto//cs0/p0");
    QCOMPARE(describeFormat(formatAt(doc, 2), doc), "Latin/10/auto//cs0/p0");
    // \plain clears the East Asian font and size as well: the second 日 is back in font 0 at 12
    // points.
    QCOMPARE(describeFormat(formatAt(doc, 4), doc), "Latin/12/auto//cs0/p0");
}

void TestRtf::readerCodePages_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::newRow("ansicpg1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}") << QString::fromUtf8("При");
    // One byte, two fonts: e1 is α in charset 161 and á in charset 0, whatever \ansicpg says.
    QTest::newRow("font charset over document")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset161 G;}}"
                      "\\f1\\'e1\\f0\\'e1}")
        << QString::fromUtf8("αá");
    // The text picks no font and there is no \deff, so font 0 applies by itself and its code page
    // decides.
    QTest::newRow("cpg of font") << QByteArray("{\\rtf1{\\fonttbl{\\f0\\cpg1250 A;}}\\'b9}") << QString::fromUtf8("ą");
    // Each \'xx gives one byte but a character needs two, so bytes have to be gathered before they
    // are decoded: 93 fa is 日 and 96 7b is 本.
    QTest::newRow("shift-jis pairs")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'93\\'fa\\'96\\'7b a}")
        << QString::fromUtf8("日本 a");
    // The byte b0 opens a pair that never comes. It turns into a replacement character and does
    // not swallow the space.
    QTest::newRow("broken double byte") << QByteArray("{\\rtf1\\ansicpg936 \\'b0 x}") << QString::fromUtf8("\ufffd x");
    QTest::newRow("mac") << QByteArray("{\\rtf1\\mac \\'8e}") << QString::fromUtf8("é");
    QTest::newRow("unknown code page is 1252") << QByteArray("{\\rtf1\\ansicpg99999 \\'e9}") << QString::fromUtf8("é");
}

void TestRtf::readerCodePages()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    rtf::read(rtf, doc);
    QCOMPARE(rawText(doc), text);
}

void TestRtf::readerRejects_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain text") << QByteArray("Hello {\\rtf1 world}");
    QTest::newRow("leading space") << QByteArray(" {\\rtf1 a}");
    QTest::newRow("not rtf group") << QByteArray("{\\rt a}");
    QTest::newRow("inner group unclosed") << QByteArray("{\\rtf1 a{\\b b");
    QTest::newRow("skipped group unclosed") << QByteArray("{\\rtf1 a{\\*\\x {b}");
    // \bin100 asks for more bytes than the data has left.
    QTest::newRow("bin past the end") << QByteArray("{\\rtf1 a\\bin100 xyz}");
}

void TestRtf::readerRejects()
{
    QFETCH(QByteArray, rtf);
    QTextDocument doc;
    // The text is there before the read, so a reader that cleared the document before it met the
    // error would be caught.
    QTextCursor(&doc).insertText("kept");
    QVERIFY_THROWS_EXCEPTION(tavenor::Error, rtf::read(rtf, doc));
    QCOMPARE(doc.toPlainText(), "kept");
}

void TestRtf::readerDeepNesting()
{
    // A million nested groups: read without recursion.
    constexpr int depth = 1'000'000;
    QByteArray rtf = "{\\rtf1 a";
    // Bold is set at the innermost level. x has it, and y, after a million closing braces, must be
    // back at normal weight.
    rtf += QByteArray(depth, '{') + "\\b x" + QByteArray(depth, '}') + "y}";
    QTextDocument doc;
    rtf::read(rtf, doc);
    QCOMPARE(rawText(doc), "axy");
    QCOMPARE(formatAt(doc, 1).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(doc, 2).fontWeight(), int(QFont::Normal));

    // Skipped destinations nest without limit.
    QByteArray skipped = "{\\rtf1 a{\\*\\x" + QByteArray(3 * depth, '{') + QByteArray(3 * depth, '}') + "}b}";
    rtf::read(skipped, doc);
    QCOMPARE(rawText(doc), "ab");

    // Beyond the limit the document is refused, not a crash.
    const QByteArray tooDeep = "{\\rtf1 " + QByteArray(2 * 1024 * 1024, '{');
    QVERIFY_THROWS_EXCEPTION(tavenor::Error, rtf::read(tooDeep, doc));
}

// 25,000 fonts, one run in each: every run keeps its own font, and a
// stand-in face, when given, is what the text is shown in.
void TestRtf::readerManyFonts()
{
    constexpr int count = 25000;
    QByteArray bytes = "{\\rtf1\\ansi{\\fonttbl";
    for (int i = 0; i < count; ++i)
        bytes += "{\\f" + QByteArray::number(i) + " Font" + QByteArray::number(i) + ";}";
    bytes += "}";
    for (int i = 0; i < count; ++i)
        bytes += "\\f" + QByteArray::number(i) + " ab ";
    bytes += "}";
    QTextDocument doc;
    // The third argument maps a font name to the face to show. An empty answer, given here for
    // Font7, keeps the font's own name as the face.
    rtf::read(bytes, doc, [](const QString &name, int) {
        return name == QLatin1String("Font7") ? QString() : QStringLiteral("Liberation Sans");
    });
    // The space after \f and its number is a delimiter, so a run adds three characters, "ab" and a
    // space. The 1 is the final paragraph separator that characterCount includes: 75,001 in all.
    QCOMPARE(doc.characterCount(), count * 3 + 1);
    for (int i : {0, 7, 12345, count - 1}) {
        const QTextCharFormat format = formatAt(doc, i * 3);
        QCOMPARE(format.property(rtf::FontNameKeyProperty).toString(), QStringLiteral("Font%1").arg(i));
        QCOMPARE(format.fontFamilies().toStringList().value(0),
                 i == 7 ? QStringLiteral("Font7") : QStringLiteral("Liberation Sans"));
    }
    // Written back under their own names.
    const QByteArray written = rtf::write(doc);
    QVERIFY(written.contains(" Font0;") && written.contains(" Font24999;"));
    QVERIFY(!written.contains("Liberation Sans"));
}

void TestRtf::loadPlainText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("rtf") << QByteArray("{\\rtf1 a\\par b}") << "a\nb";
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n\r\nthree") << "one\ntwo\n\nthree";
    // The final line feed leaves an empty last paragraph, unlike the final \par in RTF.
    QTest::newRow("LF") << QByteArray("one\ntwo\n\nthree\n") << "one\ntwo\n\nthree\n";
    QTest::newRow("CR") << QByteArray("one\rtwo\r\rthree") << "one\ntwo\n\nthree";
    // CR LF is one break, but LF followed by CR is two, hence the empty line before e.
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd\n\re") << "a\nb\nc\nd\n\ne";
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QString::fromUtf8("café €");
    QTest::newRow("utf-8 bom") << QByteArray("\xef\xbb\xbfx\xc3\xa9") << QString::fromUtf8("xé");
    // e9 followed by a space is not valid UTF-8, so the bytes are taken as Windows-1252, where 80
    // is € and 96 is an en dash.
    QTest::newRow("windows-1252") << QByteArray("caf\xe9 \x80\x96") << QString::fromUtf8("café €–");
    // The length is given because the data has zero bytes. The literal is split after \xfe, since
    // the a that follows is a hex digit and would be read as part of the escape.
    QTest::newRow("utf-16 bom") << QByteArray("\xff\xfe" "a\0\n\0\x16\x04", 8) << QString::fromUtf8("a\nЖ");
    // The reader refuses this one for its open inner group, and load then shows the source itself
    // as text.
    QTest::newRow("truncated rtf as text") << QByteArray("{\\rtf1 a{\\b b") << "{\\rtf1 a{\\b b";
    QTest::newRow("rtf-like braces") << QByteArray("{not rtf}") << "{not rtf}";
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestRtf::loadPlainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTextDocument doc;
    QTextCursor(&doc).insertText("old");
    rtf::load(bytes, doc);
    QCOMPARE(rawText(doc), text);
    // rawText joins blocks with line feeds, so a line feed left inside a block would look the same
    // there. The block count tells the two apart.
    QCOMPARE(doc.blockCount(), int(text.count(u'\n')) + 1);
}

void TestRtf::loadFailure()
{
    // Neither RTF nor text: binary bytes with NULs.
    const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTextDocument doc;
    QTextCursor(&doc).insertText("kept");
    try {
        rtf::load(binary, doc);
        // Reached when load does not throw. QFAIL records the failure and returns from the test,
        // so the last check is not run.
        QFAIL("no error");
    } catch (const tavenor::Error &e) {
        QCOMPARE(e.message(), "Failed to Load Stream");
    }
    QCOMPARE(doc.toPlainText(), "kept");
}

// Creates the application object that fonts need before the tests run. The moc file is included
// last because it needs the full class, which is defined in this source file.
QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
