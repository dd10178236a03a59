// RTF exchanged with LibreOffice and AbiWord: their RTF read by us, and ours
// read by them. One sample document is produced in each program's own format
// (flat ODF for LibreOffice, AbiWord XML for AbiWord), converted, and compared
// run by run: text, font, size, colour, the four styles and the alignment.
// Each conversion runs the real program with a home and profile of its own;
// a test is skipped when its program is not installed.

#include "error.h"
#include "rtf.h"
#include "rtftestutil.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamReader>

namespace rtf = tavenor::rtf;

namespace {

// Sends one sample document through other word processors and compares what comes back with the
// original. The sample is a list of paragraphs made of runs; it becomes a document for our writer,
// or flat ODF or AbiWord XML as input for the programs. A test writes its input file, runs the
// converter through Tools, which returns an error text, and reads the result with our reader or
// with the small XML readers here. Both sides are then reduced to strings by brief(). The tests
// share one temporary directory, with a folder for each test inside it.
struct Run {
    QString text;
    QString family;
    // In points. It has no default, so a run has to state it.
    double size;
    QString colour; // "#rrggbb", or empty for automatic
    // The sample fills these by position, in the order bold, italic, underline, strike, fixed
    // pitch. The defaults let a run stop early, so a new field belongs at the end or the sample's
    // values shift.
    bool bold = false, italic = false, underline = false, strike = false;
    bool fixedPitch = false;
};
// The alignment goes to the block format, so it holds for the paragraph as a whole and no run
// carries it.
struct Para {
    Qt::Alignment alignment;
    QList<Run> runs;
};

// Qt's line break inside a paragraph. It must not become a new block, or the paragraphs compared
// line by line would no longer match.
const QString kLineBreak = QString(QChar(QChar::LineSeparator));

// The spaces between the styled words are plain runs of their own, so a style that spreads past
// its word changes the string. The second paragraph mixes Latin, Cyrillic and Japanese in one run,
// because word processors can keep separate fonts for the scripts. The last one has a tab, a line
// break and the four styles together.
QList<Para> sample()
{
    const QString serif = "Liberation Serif", sans = "Liberation Sans", mono = "Liberation Mono";
    return {
        {Qt::AlignHCenter,
         {{"Bold", serif, 12, {}, true},
          {" ", serif, 12, {}},
          {"Italic", serif, 12, {}, false, true},
          {" ", serif, 12, {}},
          {"Under", serif, 12, {}, false, false, true},
          {" ", serif, 12, {}},
          {"Strike", serif, 12, {}, false, false, false, true}}},
        {Qt::AlignRight,
         {{"Red mono 18", mono, 18, "#ff0000", false, false, false, false, true},
          {QString::fromUtf8(" café € Ж 日本"), sans, 10, "#0000ff"}}},
        {Qt::AlignLeft,
         {{"Tab\there" + kLineBreak + "line two", serif, 14, "#008000", true, true, true, true}}},
    };
}

void buildDocument(const QList<Para> &paras, QTextDocument &doc)
{
    doc.clear();
    QTextCursor c(&doc);
    bool first = true;
    for (const Para &p : paras) {
        QTextBlockFormat bf;
        bf.setAlignment(p.alignment);
        // A cleared document already has one empty block, so the first paragraph formats that one.
        // Inserting a block here would leave an empty paragraph in front.
        if (first)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf);
        first = false;
        for (const Run &r : p.runs) {
            QTextCharFormat f;
            f.setFontFamilies({r.family});
            f.setFontPointSize(r.size);
            // Without a colour the brush stays unset, which is what brief() recognises as
            // automatic.
            if (!r.colour.isEmpty())
                f.setForeground(QColor(r.colour));
            f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(r.italic);
            f.setFontUnderline(r.underline);
            f.setFontStrikeOut(r.strike);
            if (r.fixedPitch) {
                // The property and the flag are set together, as our reader does for a font with
                // pitch 1.
                f.setProperty(rtf::PitchProperty, 1);
                f.setFontFixedPitch(true);
            }
            c.insertText(r.text, f);
        }
    }
}

// The attributes both programs keep, one line per paragraph.
// `automatic` names the automatic colour: AbiWord has none and writes black.
QString brief(const QTextDocument &doc, const QString &automatic = QStringLiteral("auto"))
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line = rtftest::alignmentName(b.blockFormat().alignment()) + u':';
        QString last;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QString styles;
            // Medium is 500 and bold 700, so the styles come out the same as in
            // rtftest::describeFormat.
            if (f.fontWeight() > QFont::Medium) styles += u'B';
            if (f.fontItalic()) styles += u'I';
            if (f.fontUnderline()) styles += u'U';
            if (f.fontStrikeOut()) styles += u'S';
            // Unlike describeFormat this fills in no defaults. A document whose family or size was
            // not set shows an empty name or 0 and fails the comparison.
            const QString d = QStringLiteral("%1/%2/%3/%4")
                                  .arg(f.fontFamilies().toStringList().value(0))
                                  .arg(f.fontPointSize())
                                  .arg(f.foreground().style() == Qt::NoBrush ? automatic
                                                                             : f.foreground().color().name(),
                                       styles);
            // Fragments that differ only in what is left out here, such as the pitch, have equal
            // descriptions and join into one run.
            if (d != last)
                line += u'[' + d + u']';
            line += it.fragment().text();
            last = d;
        }
        out << line;
    }
    return out.join(u'\n');
}

// Produces &lt; &gt; &amp; and &quot;, which XML knows without a declaration.
QString xmlEscape(const QString &s) { return s.toHtmlEscaped(); }

// ---- LibreOffice flat ODF ----

QByteArray toFlatOdf(const QList<Para> &paras)
{
    QString fonts, styles, body;
    // A family is declared once, with the pitch of the first run that uses it.
    QStringList families;
    // Counters for the style names. Each paragraph and run gets an automatic style of its own, P1,
    // T1, T2 and so on, even when two have equal properties.
    int t = 0, p = 0;
    for (const Para &para : paras) {
        // Alignments other than centre and right become start, which covers the three that the
        // sample uses.
        const char *align = para.alignment == Qt::AlignHCenter ? "center"
                          : para.alignment == Qt::AlignRight   ? "end"
                                                               : "start";
        styles += QStringLiteral("<style:style style:name=\"P%1\" style:family=\"paragraph\">"
                                 "<style:paragraph-properties fo:text-align=\"%2\"/></style:style>\n")
                      .arg(++p).arg(QLatin1StringView(align));
        body += QStringLiteral("<text:p text:style-name=\"P%1\">").arg(p);
        for (const Run &r : para.runs) {
            if (!families.contains(r.family)) {
                families << r.family;
                fonts += QStringLiteral("<style:font-face style:name=\"%1\" svg:font-family=\"'%1'\" "
                                        "style:font-pitch=\"%2\"/>\n")
                             .arg(r.family, r.fixedPitch ? "fixed" : "variable");
            }
            // Weight, slant, underline and strike are written out even when off, so nothing is
            // left to the program's default style.
            QString props = QStringLiteral("style:font-name=\"%1\" fo:font-size=\"%2pt\" fo:font-weight=\"%3\" "
                                           "fo:font-style=\"%4\" style:text-underline-style=\"%5\" "
                                           "style:text-line-through-style=\"%6\"")
                                .arg(r.family).arg(r.size)
                                .arg(r.bold ? "bold" : "normal", r.italic ? "italic" : "normal",
                                     r.underline ? "solid" : "none", r.strike ? "solid" : "none");
            // The same font for Asian and complex scripts, so that every
            // character of the run has the run's attributes.
            for (const char *script : {"asian", "complex"}) {
                props += QStringLiteral(" style:font-name-%1=\"%2\" style:font-size-%1=\"%3pt\" "
                                        "style:font-weight-%1=\"%4\" style:font-style-%1=\"%5\"")
                             .arg(QLatin1StringView(script), r.family).arg(r.size)
                             .arg(r.bold ? "bold" : "normal", r.italic ? "italic" : "normal");
            }
            if (r.underline)
                props += " style:text-underline-width=\"auto\" style:text-underline-color=\"font-color\"";
            if (!r.colour.isEmpty())
                props += QStringLiteral(" fo:color=\"%1\"").arg(r.colour);
            // The counter goes up here, once for the run, and the span below uses the same number.
            // The style has to be made first.
            styles += QStringLiteral("<style:style style:name=\"T%1\" style:family=\"text\">"
                                     "<style:text-properties %2/></style:style>\n").arg(++t).arg(props);
            QString text;
            // ODF readers fold white space in plain text, so spaces, tabs and line breaks go out
            // as elements of their own. Other characters are escaped one by one; the halves of a
            // surrogate pair would still end up side by side.
            for (QChar ch : r.text) {
                if (ch == u' ') text += "<text:s/>";
                else if (ch == u'\t') text += "<text:tab/>";
                else if (ch == QChar::LineSeparator) text += "<text:line-break/>";
                else text += xmlEscape(QString(ch));
            }
            body += QStringLiteral("<text:span text:style-name=\"T%1\">%2</text:span>").arg(t).arg(text);
        }
        body += "</text:p>\n";
    }
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
               "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
               "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
               "<office:font-face-decls>%1</office:font-face-decls>\n"
               "<office:automatic-styles>%2</office:automatic-styles>\n"
               "<office:body><office:text>%3</office:text></office:body></office:document>\n")
        .arg(fonts, styles, body)
        .toUtf8();
}

using Props = QHash<QString, QString>;

// Keys keep their prefix, such as fo:color, so the lookups depend on the prefixes that LibreOffice
// normally writes. An attribute already present is replaced.
void readProps(QXmlStreamReader &x, Props &into)
{
    for (const auto &a : x.attributes())
        into.insert(a.qualifiedName().toString(), a.value().toString());
}

// Touches only the attributes that the style names. That lets the caller apply several styles in
// turn to one format, a later one overriding an earlier one and leaving the rest as it was.
void applyOdfProps(const Props &p, const QHash<QString, QString> &fontFamilies, QTextCharFormat &f)
{
    // The style gives the name of a font-face declaration, which is looked up for the real family.
    // With no declaration the name itself is taken as the family.
    if (p.contains("style:font-name"))
        f.setFontFamilies({fontFamilies.value(p["style:font-name"], p["style:font-name"])});
    // A value such as 14pt loses its unit and becomes 14. The copy is needed because remove()
    // changes the string and the properties are const.
    if (p.contains("fo:font-size"))
        f.setFontPointSize(QString(p["fo:font-size"]).remove("pt").toDouble());
    if (p.contains("fo:color"))
        f.setForeground(QColor(p["fo:color"]));
    if (p.contains("fo:font-weight"))
        f.setFontWeight(p["fo:font-weight"] == "bold" ? QFont::Bold : QFont::Normal);
    if (p.contains("fo:font-style"))
        f.setFontItalic(p["fo:font-style"] == "italic");
    // Every line style but none counts as underlined, so a solid line is not required.
    if (p.contains("style:text-underline-style"))
        f.setFontUnderline(p["style:text-underline-style"] != "none");
    if (p.contains("style:text-line-through-style"))
        f.setFontStrikeOut(p["style:text-line-through-style"] != "none");
}

// Reads what matters here of a flat ODF text document written by LibreOffice.
void readFlatOdf(const QByteArray &xml, QTextDocument &doc)
{
    // Everything is read in one pass: fonts and styles are collected first and looked up when the
    // text comes. This relies on the order of a flat ODF file, where the body stands after the
    // styles.
    QHash<QString, QString> fontFamilies; // font-face name -> family
    QHash<QString, Props> textProps, paraProps;
    Props defaults;
    QXmlStreamReader x(xml);
    // The style whose properties are being read. The property elements are children of the style
    // and do not repeat its name, so it is kept from the start tag.
    QString styleName;
    bool inDefault = false;
    doc.clear();
    QTextCursor c(&doc);
    bool firstPara = true;
    // A stack of formats: the paragraph's at the bottom, one more for each open span. It is empty
    // outside paragraphs, which is how text elsewhere in the file is told apart.
    QList<QTextCharFormat> formats;
    while (!x.atEnd()) {
        x.readNext();
        const QString n = x.qualifiedName().toString();
        if (x.isStartElement()) {
            if (n == "style:font-face") {
                // Family names with spaces come in single quotes, 'Liberation Serif' for one, and
                // the quotes are not part of the name.
                fontFamilies.insert(x.attributes().value("style:name").toString(),
                                    x.attributes().value("svg:font-family").toString().remove(u'\''));
            } else if (n == "style:default-style") {
                // Only the default style for paragraphs supplies the starting values for text.
                inDefault = x.attributes().value("style:family") == u"paragraph";
            } else if (n == "style:style") {
                styleName = x.attributes().value("style:name").toString();
            } else if (n == "style:text-properties") {
                readProps(x, inDefault ? defaults : textProps[styleName]);
            } else if (n == "style:paragraph-properties" && !inDefault) {
                readProps(x, paraProps[styleName]);
            } else if (n == "text:p" || n == "text:h") {
                const QString style = x.attributes().value("text:style-name").toString();
                QTextBlockFormat bf;
                const QString a = paraProps.value(style).value("fo:text-align");
                // Both end and right mean right alignment here. A missing value counts as left.
                bf.setAlignment(a == "center" ? Qt::AlignHCenter
                                : (a == "end" || a == "right") ? Qt::AlignRight
                                : a == "justify" ? Qt::AlignJustify : Qt::AlignLeft);
                if (firstPara)
                    c.setBlockFormat(bf);
                else
                    c.insertBlock(bf);
                firstPara = false;
                QTextCharFormat f;
                // The order matters: document defaults first, then the paragraph style's own text
                // properties on top. Parent styles are not followed.
                applyOdfProps(defaults, fontFamilies, f);
                applyOdfProps(textProps.value(style), fontFamilies, f);
                formats = {f};
            } else if (n == "text:span") {
                // A span starts from the format around it, so a nested span inherits what its own
                // style leaves out.
                QTextCharFormat f = formats.last();
                applyOdfProps(textProps.value(x.attributes().value("text:style-name").toString()), fontFamilies, f);
                formats << f;
            } else if (n == "text:s") {
                // The count is left out for a single space; toInt() then gives 0 and qMax turns it
                // into 1.
                c.insertText(QString(qMax(1, x.attributes().value("text:c").toInt()), u' '), formats.last());
            } else if (n == "text:tab") {
                c.insertText("\t", formats.last());
            } else if (n == "text:line-break") {
                c.insertText(kLineBreak, formats.last());
            }
        } else if (x.isEndElement()) {
            if (n == "style:default-style")
                inDefault = false;
            else if (n == "text:span")
                formats.removeLast();
            else if (n == "text:p" || n == "text:h")
                formats.clear();
        } else if (x.isCharacters() && !formats.isEmpty()) {
            // The stack is not empty, so this is text inside a paragraph. The line breaks and
            // indents between other elements of the file never get here.
            c.insertText(x.text().toString(), formats.last());
        }
    }
}

// ---- AbiWord XML ----

QByteArray toAbw(const QList<Para> &paras)
{
    QString body;
    for (const Para &para : paras) {
        const char *align = para.alignment == Qt::AlignHCenter ? "center"
                          : para.alignment == Qt::AlignRight   ? "right"
                                                               : "left";
        body += QStringLiteral("<p props=\"text-align:%1\">").arg(QLatin1StringView(align));
        for (const Run &r : para.runs) {
            // AbiWord has one property for both lines, with the names separated by a space, so a
            // run with both gives "underline line-through".
            QStringList deco;
            if (r.underline) deco << "underline";
            if (r.strike) deco << "line-through";
            QString props = QStringLiteral("font-family:%1; font-size:%2pt; font-weight:%3; font-style:%4; "
                                           "text-decoration:%5")
                                .arg(r.family).arg(r.size)
                                .arg(r.bold ? "bold" : "normal", r.italic ? "italic" : "normal",
                                     deco.isEmpty() ? QStringLiteral("none") : deco.join(u' '));
            // AbiWord writes colours without the number sign: #ff0000 goes out as ff0000.
            if (!r.colour.isEmpty())
                props += "; color:" + r.colour.mid(1);
            // Escaping comes before the line breaks are put in. The other way round the br tags
            // would be escaped and show up as text.
            body += QStringLiteral("<c props=\"%1\">%2</c>")
                        .arg(props, xmlEscape(r.text).replace(kLineBreak, "<br/>"));
        }
        body += "</p>\n";
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<abiword template=\"false\" xmlns=\"http://www.abisource.com/awml.dtd\" "
                          "version=\"3.0\" fileformat=\"1.1\">\n<section>\n%1</section>\n</abiword>\n")
        .arg(body)
        .toUtf8();
}

// Splits a list such as "font-size:18pt; color:ff0000" at the semicolons, and each item at its
// first colon. Items without a colon, or with nothing before it, are dropped; the spaces around
// names and values are trimmed.
Props parseAbwProps(const QString &s)
{
    Props p;
    for (const QString &item : s.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        if (colon > 0)
            p.insert(item.left(colon).trimmed(), item.mid(colon + 1).trimmed());
    }
    return p;
}

void applyAbwProps(const Props &p, QTextCharFormat &f)
{
    if (p.contains("font-family")) f.setFontFamilies({p["font-family"]});
    if (p.contains("font-size")) f.setFontPointSize(QString(p["font-size"]).remove("pt").toDouble());
    // The number sign is put back for QColor. "transparent" is no hex colour, so the format keeps
    // the colour it had.
    if (p.contains("color") && p["color"] != "transparent") f.setForeground(QColor(u'#' + p["color"]));
    if (p.contains("font-weight")) f.setFontWeight(p["font-weight"] == "bold" ? QFont::Bold : QFont::Normal);
    if (p.contains("font-style")) f.setFontItalic(p["font-style"] == "italic");
    // One property decides both lines, so "underline" alone also turns off a strikeout inherited
    // from the paragraph.
    if (p.contains("text-decoration")) {
        f.setFontUnderline(p["text-decoration"].contains("underline"));
        f.setFontStrikeOut(p["text-decoration"].contains("line-through"));
    }
}

// Reads what matters here of an AbiWord document.
void readAbw(const QByteArray &xml, QTextDocument &doc)
{
    QXmlStreamReader x(xml);
    doc.clear();
    QTextCursor c(&doc);
    bool firstPara = true;
    // Works as in readFlatOdf: the paragraph's format at the bottom, one more for each open c
    // element, and empty outside paragraphs.
    QList<QTextCharFormat> formats;
    while (!x.atEnd()) {
        x.readNext();
        // The local name is enough here because the elements used carry no prefix.
        const QString n = x.name().toString();
        if (x.isStartElement()) {
            const Props props = parseAbwProps(x.attributes().value("props").toString());
            if (n == "p") {
                QTextBlockFormat bf;
                const QString a = props.value("text-align");
                bf.setAlignment(a == "center" ? Qt::AlignHCenter : a == "right" ? Qt::AlignRight
                                : a == "justify" ? Qt::AlignJustify : Qt::AlignLeft);
                if (firstPara)
                    c.setBlockFormat(bf);
                else
                    c.insertBlock(bf);
                firstPara = false;
                QTextCharFormat f;
                applyAbwProps(props, f);
                formats = {f};
            } else if (n == "c" && !formats.isEmpty()) {
                QTextCharFormat f = formats.last();
                applyAbwProps(props, f);
                formats << f;
            } else if (n == "br" && !formats.isEmpty()) {
                c.insertText(kLineBreak, formats.last());
            }
        } else if (x.isEndElement()) {
            if (n == "c")
                formats.removeLast();
            else if (n == "p")
                formats.clear();
        } else if (x.isCharacters() && !formats.isEmpty() && !x.isWhitespace()) {
            // Text with more than white space is taken anywhere inside a paragraph. White space
            // alone is taken only when a c element is open, so that the sample's runs of one space
            // survive while the layout of the file is left out.
            c.insertText(x.text().toString(), formats.last());
        } else if (x.isCharacters() && formats.size() > 1) {
            c.insertText(x.text().toString(), formats.last()); // spaces inside a run
        }
    }
}

// ---- running the programs ----

class Tools {
public:
    // Files go to `root`; every program gets one home (and profile) under
    // `homes`, shared by the conversions of one test run.
    Tools(const QString &homes, const QString &root) : m_homes(homes), m_root(root) { QDir().mkpath(root); }

    // Runs `program` in its own home; returns the error, or empty on success.
    QString run(const QString &program, const QStringList &args)
    {
        const QString home = m_homes + "/home-" + program;
        QDir().mkpath(home);
        QProcess p;
        // Starts from a copy of the current environment, so that PATH and the rest stay, and
        // changes only the home directory.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_root);
        QStringList all = args;
        // LibreOffice takes its profile directory from this option, as a file URL. With a profile
        // of its own it does not hand the job to an instance already running for the user.
        if (program == "soffice")
            all.prepend("-env:UserInstallation=" + QUrl::fromLocalFile(home + "/profile").toString());
        p.start(program, all);
        // Three minutes, in milliseconds. The wait also fails when the program could not be
        // started at all, so that case returns the same text.
        if (!p.waitForFinished(180'000))
            return program + " did not finish";
        // A crash and a non-zero exit code are both failures; the program's error output goes into
        // the message for the test log.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return program + " failed: " + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }

    QString path(const QString &name) const { return m_root + u'/' + name; }

private:
    // The same for every test, so a program finds the home and profile of its earlier runs again.
    QString m_homes;
    // One test's own folder, used as the working directory and for input and output files.
    QString m_root;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as a failure, so a converter is not run on half a file.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives empty bytes, the same as an empty file. The callers notice it
// by the check or comparison that follows.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRtfInterop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void libreOfficeWritesRtfWeRead();
    void libreOfficeReadsOurRtf();
    void abiWordWritesRtfWeRead();
    void abiWordReadsOurRtf();
    void breaksFromOtherWriters_data();
    void breaksFromOtherWriters();

private:
    void requireTool(const char *name);
    QString expected(const QString &automatic = QStringLiteral("auto"));

    // Made with the test object and removed with it, unless initTestCase turns that off. Program
    // homes and the folders of the tests lie inside it.
    QTemporaryDir m_dir;
};

void TestRtfInterop::initTestCase()
{
    // A failure in initTestCase makes Qt Test leave out the other tests, which could not store
    // their files without the directory.
    QVERIFY(m_dir.isValid());
    // RTF_INTEROP_KEEP=1 keeps the converted files for a look.
    if (qEnvironmentVariableIsSet("RTF_INTEROP_KEEP")) {
        m_dir.setAutoRemove(false);
        qInfo("files kept in %s", qPrintable(m_dir.path()));
    }
}

void TestRtfInterop::requireTool(const char *name)
{
    if (QStandardPaths::findExecutable(name).isEmpty())
        QSKIP(qPrintable(QStringLiteral("%1 is not installed; RTF interoperability with it is not checked")
                             .arg(QLatin1StringView(name))));
}

QString TestRtfInterop::expected(const QString &automatic)
{
    // The expected string goes through the same brief() as the result, so a difference comes from
    // the conversion and not from two ways of describing.
    QTextDocument doc;
    buildDocument(sample(), doc);
    return brief(doc, automatic);
}

void TestRtfInterop::libreOfficeWritesRtfWeRead()
{
    requireTool("soffice");
    Tools tools(m_dir.path(), m_dir.path() + "/lo-writes");
    // soffice names its output after the input, so sample.fodt becomes sample.rtf in this folder.
    QDir().mkpath(tools.path("out"));
    QVERIFY(writeFile(tools.path("sample.fodt"), toFlatOdf(sample())));
    const QString error = tools.run("soffice", {"--headless", "--convert-to", "rtf", "--outdir",
                                                tools.path("out"), tools.path("sample.fodt")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray bytes = readFile(tools.path("out/sample.rtf"));
    // An exit code of zero does not prove that a file was written. A missing one reads as empty
    // bytes and is caught here, before the reader would throw.
    QVERIFY(bytes.startsWith("{\\rtf1"));

    QTextDocument doc;
    rtf::read(bytes, doc);
    // Compared as lists of paragraphs, so a failure points at the first paragraph that differs and
    // not at one long string.
    QCOMPARE(brief(doc).split(u'\n'), expected().split(u'\n'));
    // LibreOffice marks the monospaced font as fixed pitch.
    const QTextBlock second = doc.findBlockByNumber(1);
    // The first run of the second paragraph is "Red mono 18", the sample's one fixed pitch run.
    // brief() leaves the pitch out, so it is checked apart.
    QCOMPARE(second.begin().fragment().charFormat().property(rtf::PitchProperty).toInt(), 1);
    QVERIFY(second.begin().fragment().charFormat().fontFixedPitch());
}

void TestRtfInterop::libreOfficeReadsOurRtf()
{
    requireTool("soffice");
    Tools tools(m_dir.path(), m_dir.path() + "/lo-reads");
    QDir().mkpath(tools.path("out"));
    QTextDocument ours;
    buildDocument(sample(), ours);
    QVERIFY(writeFile(tools.path("ours.rtf"), rtf::write(ours)));
    const QString error = tools.run("soffice", {"--headless", "--convert-to", "fodt", "--outdir",
                                                tools.path("out"), tools.path("ours.rtf")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray fodt = readFile(tools.path("out/ours.fodt"));
    // Readable output is required first; an empty file would give an empty document and a less
    // clear failure below.
    QVERIFY(!fodt.isEmpty());

    QTextDocument theirs;
    readFlatOdf(fodt, theirs);
    QCOMPARE(brief(theirs).split(u'\n'), expected().split(u'\n'));
    // LibreOffice 7.4 takes no pitch from any RTF font table (\fprq is
    // ignored on import), so the pitch is not compared in this direction.
}

void TestRtfInterop::abiWordWritesRtfWeRead()
{
    requireTool("abiword");
    // No output folder is needed, as the -o option names the file itself.
    Tools tools(m_dir.path(), m_dir.path() + "/abi-writes");
    QVERIFY(writeFile(tools.path("sample.abw"), toAbw(sample())));
    const QString error = tools.run("abiword", {"--to=rtf", "-o", tools.path("sample.rtf"),
                                                tools.path("sample.abw")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTextDocument doc;
    rtf::read(readFile(tools.path("sample.rtf")), doc);
    // AbiWord ends the document with an empty paragraph of its own.
    QString text = brief(doc, "#000000");
    // The piece removed is six characters long, a line feed and "left:", and stands for an empty
    // left-aligned paragraph. The sample's last paragraph ends in text, so the loop cannot cut
    // into it.
    while (text.endsWith(QLatin1StringView("\nleft:")))
        text.chop(6);
    // The automatic colour is named #000000 on both sides, so a run matches whether AbiWord wrote
    // black or no colour.
    QCOMPARE(text.split(u'\n'), expected("#000000").split(u'\n'));
}

void TestRtfInterop::breaksFromOtherWriters_data()
{
    QTest::addColumn<QString>("program");
    // AbiWord writes a page break as \page in the text, LibreOffice as
    // \pagebb on the paragraph after it; both keep \line.
    QTest::newRow("AbiWord") << "abiword";
    QTest::newRow("LibreOffice") << "soffice";
}

// A page break and a line break, passed through the program's RTF writer:
// the text on either side of each stays apart.
void TestRtfInterop::breaksFromOtherWriters()
{
    QFETCH(QString, program);
    requireTool(qPrintable(program));
    Tools tools(m_dir.path(), m_dir.path() + "/breaks-" + program);
    QDir().mkpath(tools.path("out"));
    // Three paragraphs' worth of text: antes and despues are parted by a page break, otra and
    // linea by a line break within one paragraph.
    QVERIFY(writeFile(tools.path("in.rtf"), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 antes\\page despues\\par "
                                            "otra\\line linea\\par}"));
    // Both commands end in out/in.rtf, so the rest of the test is the same for the two. The
    // separate folder keeps the input, which has the same name, from being overwritten.
    const QString error = program == QLatin1String("abiword")
        ? tools.run("abiword", {"--to=rtf", "-o", tools.path("out/in.rtf"), tools.path("in.rtf")})
        : tools.run("soffice", {"--headless", "--convert-to", "rtf:Rich Text Format", "--outdir",
                                tools.path("out"), tools.path("in.rtf")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTextDocument doc;
    rtf::read(readFile(tools.path("out/in.rtf")), doc);
    // Empty paragraphs are left out, because a program may express the page break or the end of
    // the document with one. What counts is that the words do not run together.
    QStringList paragraphs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty())
            paragraphs << b.text();
    // The line break must still be a line separator inside the third paragraph, and not a fourth
    // paragraph.
    QCOMPARE(paragraphs, (QStringList{QStringLiteral("antes"), QStringLiteral("despues"),
                                      QStringLiteral("otra") + QChar(QChar::LineSeparator) + QStringLiteral("linea")}));
}

void TestRtfInterop::abiWordReadsOurRtf()
{
    requireTool("abiword");
    Tools tools(m_dir.path(), m_dir.path() + "/abi-reads");
    QTextDocument ours;
    buildDocument(sample(), ours);
    QVERIFY(writeFile(tools.path("ours.rtf"), rtf::write(ours)));
    const QString error = tools.run("abiword", {"--to=abw", "-o", tools.path("ours.abw"), tools.path("ours.rtf")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTextDocument theirs;
    readAbw(readFile(tools.path("ours.abw")), theirs);
    // Here the automatic colour is compared as automatic: our RTF sets no colour for those runs,
    // and the text must come back from AbiWord without one.
    QCOMPARE(brief(theirs).split(u'\n'), expected().split(u'\n'));
}

// Provides main() and the application object. The moc output goes after the class because the
// class is defined in this source file.
QTEST_MAIN(TestRtfInterop)
#include "tst_rtf_interop.moc"
