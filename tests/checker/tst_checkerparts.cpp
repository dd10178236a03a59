// The checker's pieces on their own: summary wording, the page-list shift,
// suggestions, encoding notes, the page scanner and the link rules.
#include "alignment.h"
#include "courseaddresses.h"
#include "encodingnotes.h"
#include "pagescan.h"
#include "report.h"
#include "suggestions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavenor;
using namespace tavenor::checker;

// Feeds the checker's pieces small inputs written into the tests and compares the results with
// expected text or numbers. Qt Test runs the private slots in order; a slot with a _data partner
// runs once per row of the table that the partner fills, and QFETCH finds a column by its name and
// type, so both must match addColumn. Problems and references are flattened to strings such as
// mixed-encoding@3 before comparison, so one QCOMPARE covers content, count and order, and a
// failure prints readable text. The slots share no state, and only the link test creates files.
class CheckerParts : public QObject {
    Q_OBJECT

private slots:
    // The row of ones fixes the singular of all five nouns. Zero takes the plural, so a rule
    // written as "more than one" would fail the none row.
    void summary_data()
    {
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<int>("notes");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plural") << 2 << 5 << 3 << 33 << 35
                                << QStringLiteral("2 errores, 5 avisos, 3 notas en 33 entradas y 35 páginas");
        QTest::newRow("singular") << 1 << 1 << 1 << 1 << 1
                                  << QStringLiteral("1 error, 1 aviso, 1 nota en 1 entrada y 1 página");
        QTest::newRow("none") << 0 << 0 << 0 << 0 << 0
                              << QStringLiteral("0 errores, 0 avisos, 0 notas en 0 entradas y 0 páginas");
    }

    void summary()
    {
        QFETCH(int, errors);
        QFETCH(int, warnings);
        QFETCH(int, notes);
        QFETCH(int, entries);
        QFETCH(int, pages);
        QFETCH(QString, expected);
        Report report;
        report.entries = entries;
        report.pages = pages;
        // Errors, warnings and notes have no counters to set: the summary derives them from the
        // severity of the listed problems. Entries and pages are plain numbers set above.
        for (int i = 0; i < errors; ++i)
            report.problems.push_back({Severity::Error, {}, QStringLiteral("a"), 0, {}, {}});
        for (int i = 0; i < warnings; ++i)
            report.problems.push_back({Severity::Warning, {}, QStringLiteral("a"), 0, {}, {}});
        for (int i = 0; i < notes; ++i)
            report.problems.push_back({Severity::Note, {}, QStringLiteral("a"), 0, {}, {}});
        QCOMPARE(report.summary(), expected);
        // The report text ends in a line break, so without trimmed() the last section would be
        // empty instead of the summary line.
        QCOMPARE(report.text().trimmed().section(QLatin1Char('\n'), -1), expected);
    }

    // The problems go in as note, error, warning and must come out as errors, warnings, notes. A
    // line number of 0 means no line, so doc/a.htm is printed without ":0", while paginas.txt gets
    // ":4".
    void textGroupsBySeverity()
    {
        Report report;
        report.problems.push_back({Severity::Note, QStringLiteral("n"), QStringLiteral("doc/a.htm"), 0, {}, QStringLiteral("nota")});
        report.problems.push_back({Severity::Error, QStringLiteral("e"), QStringLiteral("paginas.txt"), 4, {}, QStringLiteral("error")});
        report.problems.push_back({Severity::Warning, QStringLiteral("w"), QStringLiteral("doc/b.htm"), 7, {}, QStringLiteral("aviso")});
        report.sort();
        QCOMPARE(report.text(), QStringLiteral("Errores:\n  paginas.txt:4: error\n\nAvisos:\n  doc/b.htm:7: aviso\n\n"
                                               "Notas:\n  doc/a.htm: nota\n\n"
                                               "1 error, 1 aviso, 1 nota en 0 entradas y 0 páginas\n"));
    }

    // One problem must stay one line of the report: a raw line break in a file name would split
    // it, and a raw escape character could drive a terminal. Control characters become \x and two
    // lower-case hex digits, so LF followed by b reads \x0ab. The page name and the message are
    // both escaped.
    void controlCharactersAreEscaped()
    {
        const Problem p{Severity::Note, {}, QStringLiteral("doc/a\nb\x1b[2J.htm"), 3, {}, QStringLiteral("nota\r")};
        QCOMPARE(problemLine(p), QStringLiteral("doc/a\\x0ab\\x1b[2J.htm:3: nota\\x0d"));
    }

    // The number is the zero-based place where the two lists stop agreeing. Take A B C D E against
    // a b x c d e: places 0 and 1 agree, place 2 holds x against C, so the answer is 2. Letter
    // case is ignored in the comparison.
    void misalignment_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("from");
        const QStringList abcde{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")};
        QTest::newRow("extra line in the middle")
            << abcde << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("c"),
                                    QStringLiteral("d"), QStringLiteral("e")} << 2;
        QTest::newRow("line missing in the middle")
            << abcde << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("e")} << 2;
        // All entries find their title at places 0 to 4 and one title is left over. The answer 5
        // is one past the last entry, so it is not a valid index into the entries.
        QTest::newRow("extra line at the end")
            << abcde << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                    QStringLiteral("e"), QStringLiteral("f")} << 5;
        QTest::newRow("extra line at the start")
            << abcde << QStringList{QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                    QStringLiteral("d"), QStringLiteral("e")} << 0;
        // The first entry has an accent and two blanks, its title neither, yet they must match one
        // place later. If they did not, the shift could not be seen from the first entry on.
        QTest::newRow("accents and blanks do not matter")
            << QStringList{QStringLiteral("Lección  uno"), QStringLiteral("Dos")}
            << QStringList{QStringLiteral("x"), QStringLiteral("leccion uno"), QStringLiteral("dos")} << 0;
        // A title may contain the entry's text instead of being equal to it. Copias, at place 2,
        // has no title, and "4. Discos" stands there, so the shift starts at 2.
        QTest::newRow("titles that hold the entry texts")
            << QStringList{QStringLiteral("Instalar"), QStringLiteral("La red"), QStringLiteral("Copias"),
                           QStringLiteral("Discos"), QStringLiteral("Fin")}
            << QStringList{QStringLiteral("1. Instalar el sistema"), QStringLiteral("2. La red"),
                           QStringLiteral("4. Discos"), QStringLiteral("5. Fin")} << 2;
        // With no agreement anywhere there is no shift to speak of. The answer is -1, since 0
        // already means a shift from the first entry on.
        QTest::newRow("no title agrees") << abcde << QStringList{QStringLiteral("p"), QStringLiteral("q")} << -1;
    }

    void misalignment()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, titles);
        QFETCH(int, from);
        QCOMPARE(misalignedFrom(entries, titles), from);
    }

    // The third argument is a limit, and a result above it says only "too far". From "a" to
    // "abcdef" takes five insertions, yet with limit 2 the answer is 3. Two neighbouring letters
    // that changed places count as one edit, where two substitutions would make 2.
    void distance()
    {
        QCOMPARE(Suggestions::distance(QStringLiteral("segundo"), QStringLiteral("segunda"), 2), 1);
        QCOMPARE(Suggestions::distance(QStringLiteral("intro"), QStringLiteral("itnro"), 2), 1); // a swap
        QCOMPARE(Suggestions::distance(QStringLiteral("abc"), QStringLiteral("xyz"), 2), 3);
        QCOMPARE(Suggestions::distance(QStringLiteral("a"), QStringLiteral("abcdef"), 2), 3);
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("suggested");
        // The wanted name has a capital, precomposed letter; the listed one has a small a followed
        // by a combining accent. They must match, and the suggestion comes back in the listed
        // spelling, which is the one that names the file.
        QTest::newRow("case and decomposed accent") << QStringLiteral("doc/PÁGINA.htm") << QStringLiteral("doc/pa\u0301gina.htm");
        QTest::newRow("backslash in a name") << QStringLiteral("doc/temas/uno.htm") << QStringLiteral("doc/temas\\uno.htm");
        QTest::newRow("one letter") << QStringLiteral("doc/leccion2.htm") << QStringLiteral("doc/leccion1.htm");
        QTest::newRow("html for htm") << QStringLiteral("doc/indice.html") << QStringLiteral("doc/indice.htm");
        // The same file name exists under doc, but a match in another folder is not offered.
        QTest::newRow("another folder is no help") << QStringLiteral("otra/leccion1.htm") << QString();
        QTest::newRow("far") << QStringLiteral("doc/zzzzzzzz.htm") << QString();
    }

    void suggestions()
    {
        QFETCH(QString, wanted);
        QFETCH(QString, suggested);
        // All rows search this one list, so a name added here can change the answer for a row that
        // expects another suggestion or none.
        const Suggestions s({QStringLiteral("doc/pa\u0301gina.htm"), QStringLiteral("doc/temas\\uno.htm"),
                             QStringLiteral("doc/leccion1.htm"), QStringLiteral("doc/indice.htm")});
        QCOMPARE(s.suggest(wanted), suggested);
    }

    // A file whose lines all fit one encoding gets no note. The line ends travel as an int and are
    // cast back in the test, so the enum needs no registration with the meta-type system.
    void encodingNotes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("ends");
        QTest::addColumn<QStringList>("expected"); // code@line
        QTest::newRow("all Windows-1252") << QByteArray("a\xF3\r\nb\xF1\r\n") << int(LineEnds::Outline) << QStringList();
        QTest::newRow("all UTF-8") << QByteArray("a\xC3\xB3\r\n") << int(LineEnds::Outline) << QStringList();
        QTest::newRow("mixed, LF ends the outline's lines")
            << QByteArray("a\xC3\xB3\nb\nc\xF3\n") << int(LineEnds::Outline) << QStringList{QStringLiteral("mixed-encoding@3")};
        QTest::newRow("mixed, a lone LF is no line end in the page list")
            << QByteArray("a\xC3\xB3\nb\r\nc\xF3\r\n") << int(LineEnds::PageList) << QStringList{QStringLiteral("mixed-encoding@2")};
        QTest::newRow("mixed, one UTF-8 line in a Windows-1252 file: the line shown garbled")
            << QByteArray("a\xF3\nb\xF1\nc\xC3\xB3\n") << int(LineEnds::Outline) << QStringList{QStringLiteral("mixed-encoding@3")};
        // The literal is split because a hex escape takes in all hex digits that follow: written
        // in one piece, \xBF and the letter a would be read as a single, too large value.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "a\r\n") << int(LineEnds::Outline)
                                         << QStringList{QStringLiteral("byte-order-mark@1")};
    }

    void encodingNotes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, ends);
        QFETCH(QStringList, expected);
        QStringList found;
        // The checker:: prefix is needed: inside this class the plain name finds the test slot,
        // which hides the function of the same name.
        for (const Problem &p : checker::encodingNotes(QStringLiteral("f"), bytes, LineEnds(ends)))
            found.append(p.code + QLatin1Char('@') + QString::number(p.line));
        QCOMPARE(found, expected);
    }

    void scanPage()
    {
        const QByteArray html = "<!DOCTYPE html>\n<html><head><title>  Una\n   p\xE1gina </title></head>\n"
                                "<body background=\"fondo.gif\"><a name=\"arriba\"></a>\n"
                                "<p id=\"p1\"><a href=\"otra.htm#s\">x</a>\n<img\n src=\"img/a.png\">\n"
                                "<iframe src=\"marco.htm\"></iframe><a>sin destino</a>\n"
                                "<a href=\"dos&amp;tres.htm\">e</a></p><div id=\"arriba\"></div></body></html>\n";
        const PageInfo page = checker::scanPage(QStringLiteral("doc/x.htm"), html);
        QCOMPARE(page.title, QStringLiteral("Una página")); // Windows-1252 page, blanks collapsed
        QCOMPARE(page.anchors, (QStringList{QStringLiteral("arriba"), QStringLiteral("p1")}));
        QStringList refs;
        for (const PageRef &r : page.refs)
            refs.append(QStringLiteral("%1:%2:%3").arg(int(r.kind)).arg(r.line).arg(r.url));
        // The first number is the reference kind as an integer: 0 for the links, 1 for the iframe,
        // 2 for both the img and the body background. Reordering the enum breaks these strings.
        // The entity in the last address is already decoded.
        QCOMPARE(refs, (QStringList{QStringLiteral("2:4:fondo.gif"), QStringLiteral("0:5:otra.htm#s"),
                                    QStringLiteral("2:7:img/a.png"), QStringLiteral("1:8:marco.htm"),
                                    QStringLiteral("0:9:dos&tres.htm")}));
    }

    // The byte that gives an accented a on the undeclared page above must follow the declaration
    // here, so the declared charset wins over the Windows-1252 reading.
    void scanPageDeclaredCharset()
    {
        // ISO-8859-7 (Greek): 0xE1 is alpha, not a-acute.
        const QByteArray html = "<meta charset=\"iso-8859-7\"><title>\xE1</title>";
        QCOMPARE(checker::scanPage(QStringLiteral("x"), html).title, QString(QChar(0x03B1)));
    }

    // The code of the note depends on the declaration. Without one, a stray line in a UTF-8 page
    // is mixed-encoding; in a page declared as UTF-8, it is undecodable-page. A byte-order mark
    // gives no note here, though encodingNotes reports one.
    void scanPageEncodingNotes_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QStringList>("notes"); // code@line
        QTest::newRow("undeclared, one Windows-1252 line among UTF-8")
            << QByteArray("<title>p\xC3\xA1gina</title>\n<p>a\n<p>\xE1\n") << QStringList{QStringLiteral("mixed-encoding@3")};
        QTest::newRow("declared UTF-8, a line that is not")
            << QByteArray("<meta charset=\"utf-8\"><title>p\xC3\xA1gina</title>\n<p>\xE1\n")
            << QStringList{QStringLiteral("undecodable-page@2")};
        QTest::newRow("all Windows-1252") << QByteArray("<title>p\xE1gina</title>\n<p>\xE1\n") << QStringList();
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<title>x</title>") << QStringList();
    }

    void scanPageEncodingNotes()
    {
        QFETCH(QByteArray, html);
        QFETCH(QStringList, notes);
        QStringList found;
        // The loop reads a data member of a temporary, and that keeps the whole page result alive
        // until the loop ends. A function returning a reference into the temporary would not have
        // this effect.
        for (const Problem &p : checker::scanPage(QStringLiteral("x"), html).notes)
            found.append(p.code + QLatin1Char('@') + QString::number(p.line));
        QCOMPARE(found, notes);
    }

    // Addresses are resolved from the page doc/sub/c.htm, in a course that holds doc/a.htm and
    // doc/sub/b.htm.
    void resolveRef_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected"); // kind of target, then what is there
        QTest::newRow("relative") << QStringLiteral("b.htm") << int(RefKind::Link) << QStringLiteral("course file doc/sub/b.htm");
        QTest::newRow("backslash") << QStringLiteral("..\\a.htm") << int(RefKind::Link) << QStringLiteral("course file doc/a.htm");
        QTest::newRow("mixed case") << QStringLiteral("B.HTM") << int(RefKind::Link) << QStringLiteral("course file doc/sub/b.htm case");
        QTest::newRow("escaped") << QStringLiteral("%62.htm?x=1#f") << int(RefKind::Link) << QStringLiteral("course file doc/sub/b.htm");
        // Two of the four steps up lead from doc/sub to the course root, and the others have no
        // effect, as usual in web addresses. What remains is a.htm in the root, where no such file
        // exists.
        QTest::newRow("dots stop at the root") << QStringLiteral("../../../../a.htm") << int(RefKind::Link)
                                               << QStringLiteral("course missing a.htm");
        // An escaped slash does not separate path steps while the dots are resolved, so the stop
        // at the root does not apply. Once decoded, three steps up from doc/sub lead above the
        // root, and the path must be caught as outside.
        QTest::newRow("escaped slash leaves") << QStringLiteral("..%2f..%2f..%2fa.htm") << int(RefKind::Link)
                                              << QStringLiteral("course outside");
        QTest::newRow("file address of the course") << QStringLiteral("file:///doc/a.htm") << int(RefKind::Link)
                                                    << QStringLiteral("course file doc/a.htm");
        // The address is the one from the row above; only the kind of reference differs. What a
        // link may open, an image may not load.
        QTest::newRow("file image refused") << QStringLiteral("file:///doc/a.htm") << int(RefKind::Image)
                                            << QStringLiteral("refused");
        QTest::newRow("web link") << QStringLiteral("https://example.com/") << int(RefKind::Link) << QStringLiteral("external");
        QTest::newRow("script") << QStringLiteral("javascript:void(0)") << int(RefKind::Link) << QStringLiteral("ignored");
        QTest::newRow("other scheme") << QStringLiteral("ftp://example.com/") << int(RefKind::Link) << QStringLiteral("refused");
    }

    void resolveRef()
    {
        QFETCH(QString, href);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("doc/sub")));
        for (const char *name : {"doc/a.htm", "doc/sub/b.htm"}) {
            QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
            // Opening for writing creates an empty file, which is enough, as only existence and
            // spelling count here. The file is closed when f goes out of scope at the end of the
            // turn.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const CourseAddresses addresses(dir.path());
        // The page sub/c.htm is not created: it serves only as the base address. Its name is given
        // relative to doc.
        const Target t = addresses.resolveRef(CourseAddresses::pageUrl(QStringLiteral("sub/c.htm")), href, RefKind(kind));
        QString found;
        switch (t.kind) {
        case Target::Kind::Ignored: found = QStringLiteral("ignored"); break;
        case Target::Kind::External: found = QStringLiteral("external"); break;
        case Target::Kind::Refused: found = QStringLiteral("refused"); break;
        case Target::Kind::Course:
            switch (t.path.kind) {
            case CoursePath::Kind::File: found = QStringLiteral("course file ") + addresses.relative(t.path.path); break;
            case CoursePath::Kind::Missing: found = QStringLiteral("course missing ") + addresses.relative(t.path.path); break;
            case CoursePath::Kind::Outside: found = QStringLiteral("course outside"); break;
            // No row expects this text, so a path of any further kind fails the comparison instead
            // of passing unnoticed.
            default: found = QStringLiteral("course other"); break;
            }
            if (t.path.caseInsensitive)
                found += QStringLiteral(" case");
        }
        QCOMPARE(found, expected);
    }
};

// These pieces need no window, so the test runs with a QCoreApplication and works without a
// display.
QTEST_GUILESS_MAIN(CheckerParts)
#include "tst_checkerparts.moc"
