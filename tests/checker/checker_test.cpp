// The real tavenor-check, started as an author would, on fixture courses made
// here: a clean one, and copies of it with one fault each.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The path comes from the build as a string literal. It is also pasted into a shell command in
// progressBarOnlyOnATerminal().
const QString kExe = QStringLiteral(TAVENOR_CHECK_EXE);
// The macro has to be a string literal too, as it is joined with "/course" at compile time. The
// tests only read this folder; their changes go into temporary copies.
const QString kDemoCourse = QStringLiteral(TAVENOR_SOURCE_DIR "/course");

using Files = QMap<QString, QByteArray>;

// A small clean course: three entries, their pages, a first page, an image and
// the demo's presentation video.
Files cleanCourse()
{
    // QVERIFY cannot be used in a function that returns a value, so a missing video stops the
    // whole run through qFatal.
    QFile video(kDemoCourse + QStringLiteral("/Present.avi"));
    if (!video.open(QIODevice::ReadOnly))
        qFatal("the demo course's video is missing");
    // Many expected reports rest on details of this course. The outline has three entries, and
    // present.htm makes four pages. inicio.htm links to both other pages, so they stay reached
    // when a test takes them out of the page list. The anchor \"final\" is needed by one of those
    // links. \xF3 is an accented o in Windows-1252 and is not valid UTF-8 here, so the outline is
    // a Windows-1252 file.
    return {
        {QStringLiteral("indices.dat"), "Inicio\r\n\tPrimera lecci\xF3n\r\n\tSegunda\r\n"},
        {QStringLiteral("paginas.txt"), "inicio.htm\r\nprimera.htm\r\nsegunda.htm\r\n"},
        {QStringLiteral("doc/present.htm"),
         "<!DOCTYPE html>\n<html><head><title>Presentaci\xF3n</title></head>\n"
         "<body><p><a href=\"inicio.htm\">Empezar</a></p></body></html>\n"},
        {QStringLiteral("doc/inicio.htm"),
         "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Inicio</title></head>\n<body>\n"
         "<p><a href=\"primera.htm\">Primera</a></p>\n"
         "<p><a href=\"segunda.htm#final\">Final de la segunda</a></p>\n"
         "<p><img src=\"img/logo.png\" alt=\"logo\"></p>\n"
         "<p><a href=\"https://example.com/\">web</a> <a href=\"mailto:autor@example.com\">correo</a></p>\n"
         "</body></html>\n"},
        {QStringLiteral("doc/primera.htm"),
         "<html><head><title>Primera lecci\xF3n</title></head><body><p>Texto.</p></body></html>\n"},
        {QStringLiteral("doc/segunda.htm"),
         "<html><head><title>Segunda</title></head>\n<body><p>Texto.</p>\n<h2 id=\"final\">Final</h2></body></html>\n"},
        {QStringLiteral("doc/img/logo.png"), "not really a picture"},
        {QStringLiteral("Present.avi"), video.readAll()},
    };
}

// The demo's video with its codec's FourCC replaced by one nobody decodes.
QByteArray videoWithUnknownCodec()
{
    // Starting from the clean video keeps everything but the codec name intact, so the checker
    // gets as far as looking for a decoder.
    QByteArray avi = cleanCourse().value(QStringLiteral("Present.avi"));
    // The name may be stored in capitals or small letters, and more than once, so both spellings
    // are replaced wherever they turn up near the start.
    for (const QByteArray &fourcc : {QByteArrayLiteral("MJPG"), QByteArrayLiteral("mjpg")}) {
        qsizetype at = avi.indexOf(fourcc);
        // Stopping at 4096 bytes keeps the change to the beginning of the file and leaves matching
        // bytes further on alone. The replacement is also four bytes long, so no size or offset in
        // the file shifts.
        while (at >= 0 && at < 4096) {
            avi.replace(at, 4, "XXAN");
            at = avi.indexOf(fourcc, at + 4);
        }
    }
    return avi;
}

// The keys are paths relative to the folder, with forward slashes. Files already in the folder
// under other names stay, so each test starts from a fresh temporary folder.
void writeCourse(const QString &folder, const Files &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = folder + QLatin1Char('/') + it.key();
        // A key such as doc/img/logo.png needs doc/img first, because QFile does not create
        // folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(it.value()), it.value().size());
    }
}

// The defaults stand for a run that timed out or crashed. The checker's own codes in these tests
// are 0, 1 and 2, so -1 makes a comparison with any of them fail.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The arguments go to the program without a shell, so they need no quoting. An empty workingFolder
// leaves the checker in the test's own current folder.
Run check(const QStringList &args, const QString &workingFolder = {})
{
    QProcess p;
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.start(kExe, args);
    Run run;
    // On a timeout or crash the untouched defaults are returned, and whatever was printed is
    // dropped.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    // Both streams are decoded as UTF-8, which the accents and «» in the expected texts depend on.
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// The problem lines of a report for people (indented under their heading).
QStringList problemLines(const QString &out)
{
    // Headings and the closing summary begin in the first column, so the two leading spaces are
    // what marks a problem. They are cut off: \"  Present.avi: x\" gives \"Present.avi: x\", the
    // form used in the test rows.
    QStringList lines;
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  ")))
            lines.append(line.mid(2));
    return lines;
}

QString lastLine(const QString &out)
{
    // Without trimming, the final line break would make the last section an empty string instead
    // of the summary.
    return out.trimmed().section(QLatin1Char('\n'), -1);
}

} // namespace

class CheckerTest : public QObject {
    Q_OBJECT

private slots:
    void cleanCourseHasNoProblem()
    {
        // The whole output is compared, so a clean course must print the summary and no headings.
        // The four pages are the three in the list and present.htm.
        QTemporaryDir dir;
        writeCourse(dir.path(), cleanCourse());
        const Run run = check({dir.path()});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("0 errores, 0 avisos, 0 notas en 3 entradas y 4 páginas\n"));
        QCOMPARE(run.err, QString()); // no progress bar when the output is not a terminal
    }

    void demoCourseIsClean()
    {
        const Run run = check({kDemoCourse});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(problemLines(run.out), QStringList());
        // Every line of the outline is an entry, every page of doc/ is checked.
        QFile outline(kDemoCourse + QStringLiteral("/indices.dat"));
        QVERIFY(outline.open(QIODevice::ReadOnly));
        // An entry is counted by its CRLF, so the demo outline has to end its last line with one
        // for this number to match the checker's.
        const qsizetype entries = outline.readAll().count("\r\n");
        // entryList() does not go down into subfolders, so the comparison holds as long as the
        // demo's pages lie directly in doc/.
        const qsizetype pages = QDir(kDemoCourse + QStringLiteral("/doc")).entryList({QStringLiteral("*.htm")}).size();
        QCOMPARE(lastLine(run.out), QStringLiteral("0 errores, 0 avisos, 0 notas en %1 entradas y %2 páginas")
                                        .arg(entries)
                                        .arg(pages));
    }

    // The first page is taken out so that the result is recognizable: one error and three pages
    // can come from this folder, while a clean summary would not show which folder was read.
    void defaultFolderIsTheCurrentOne()
    {
        QTemporaryDir dir;
        Files files = cleanCourse();
        files.remove(QStringLiteral("doc/present.htm"));
        writeCourse(dir.path(), files);
        const Run run = check({}, dir.path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(lastLine(run.out), QStringLiteral("1 error, 0 avisos, 0 notas en 3 entradas y 3 páginas"));
    }

    void oneFault_data()
    {
        // The line is compared whole, without its indentation, and the problem count includes it.
        // A fault that sets off a second message therefore needs a 2, and a stray extra message
        // fails the row. The exit code is 1 in the rows for errors and 0 in those for warnings and
        // notes.
        QTest::addColumn<Files>("changes");       // files written over the clean course ("" deletes)
        QTest::addColumn<QString>("line");        // the line the checker must print
        QTest::addColumn<int>("problems");        // how many problems in all
        QTest::addColumn<int>("exitCode");

        // A default-made QByteArray is null, and oneFault() takes null as the sign to remove the
        // file. An array made from a literal is not null, even when the literal is empty.
        const QByteArray none;
        // Errors.
        QTest::newRow("first page missing")
            << Files{{QStringLiteral("doc/present.htm"), none}}
            << QStringLiteral("doc/present.htm: falta la primera página del curso, «file:///doc/present.htm»")
            << 1 << 1;
        // The second problem belongs to presente.htm itself: no entry or link leads to it, the
        // same situation as suelta.htm further down.
        QTest::newRow("first page differs by more than case")
            << Files{{QStringLiteral("doc/present.htm"), none},
                     {QStringLiteral("doc/presente.htm"), cleanCourse().value(QStringLiteral("doc/present.htm"))}}
            << QStringLiteral("doc/present.htm: falta la primera página del curso, «file:///doc/present.htm»; "
                              "¿quería decir «doc/presente.htm»?")
            << 2 << 1;
        // Three tabs make level 3 directly below an entry of level 0. The quoted tail of the
        // message shows the title already decoded from Windows-1252.
        QTest::newRow("outline line too deep")
            << Files{{QStringLiteral("indices.dat"), "Inicio\r\n\t\t\tPrimera lecci\xF3n\r\n\tSegunda\r\n"}}
            << QStringLiteral("indices.dat:2: el visor rechaza esta línea y deja de cargar el índice: "
                              "Invalid level (3) for item \"Primera lección\"")
            << 1 << 1;
        // Three entries lose their page at once, yet one message is expected, not one for each
        // entry.
        QTest::newRow("page list missing")
            << Files{{QStringLiteral("paginas.txt"), none}}
            << QStringLiteral("paginas.txt: el visor no puede leer la lista de páginas: File not found")
            << 1 << 1;
        // One letter differs from segunda.htm, near enough for a suggestion. That page is still
        // linked from inicio.htm, so no note about an unreached page is added.
        QTest::newRow("page missing, nearby name")
            << Files{{QStringLiteral("paginas.txt"), "inicio.htm\r\nprimera.htm\r\nsegundo.htm\r\n"}}
            << QStringLiteral("paginas.txt:3: la página «segundo.htm» de la entrada «Segunda» lleva a "
                              "«doc/segundo.htm», que no existe; ¿quería decir «doc/segunda.htm»?")
            << 1 << 1;
        QTest::newRow("page missing, .html for .htm")
            << Files{{QStringLiteral("paginas.txt"), "inicio.htm\r\nprimera.html\r\nsegunda.htm\r\n"}}
            << QStringLiteral("paginas.txt:2: la página «primera.html» de la entrada «Primera lección» lleva a "
                              "«doc/primera.html», que no existe; ¿quería decir «doc/primera.htm»?")
            << 1 << 1;
        // The removed primera.htm is also linked from inicio.htm, so that page is rewritten
        // without the link, or a broken-link warning would be added. It keeps its link to
        // segunda.htm and the image. The new file's name holds one real backslash, an ordinary
        // character in a Linux file name, so it is not a file in a folder temas. Being unreached,
        // it accounts for the second problem.
        QTest::newRow("page missing, a backslash in the file's name")
            << Files{{QStringLiteral("paginas.txt"), "inicio.htm\r\ntemas/primera.htm\r\nsegunda.htm\r\n"},
                     {QStringLiteral("doc/primera.htm"), none},
                     {QStringLiteral("doc/temas\\primera.htm"), "<title>Primera lecci\xF3n</title>"},
                     {QStringLiteral("doc/inicio.htm"),
                      "<title>Inicio</title><a href=\"segunda.htm#final\">x</a><img src=\"img/logo.png\">"}}
            << QStringLiteral("paginas.txt:2: la página «temas/primera.htm» de la entrada «Primera lección» lleva a "
                              "«doc/temas/primera.htm», que no existe; ¿quería decir «doc/temas\\primera.htm»?")
            << 2 << 1;
        QTest::newRow("page list with LF line ends")
            << Files{{QStringLiteral("paginas.txt"), "inicio.htm\nprimera.htm\nsegunda.htm\n"}}
            << QStringLiteral("paginas.txt:1: la línea termina en LF sin CR, y el visor sólo corta las líneas de la "
                              "lista de páginas en CR: lee «inicio.htm» y lo que le sigue como un solo nombre de página")
            << 1 << 1; // told once: not as a length difference or pages nothing reaches as well
        // The blank line still counts as a line. The list keeps its three lines, so no difference
        // in length is reported, and Segunda keeps its own page.
        QTest::newRow("page list line empty")
            << Files{{QStringLiteral("paginas.txt"), "inicio.htm\r\n\r\nsegunda.htm\r\n"}}
            << QStringLiteral("paginas.txt:2: la línea está vacía: la entrada «Primera lección» no tiene página")
            << 1 << 1;
        // %2f decodes to a slash, which gives ../../primera.htm. Pages are looked up from doc/, so
        // the first step up reaches the course folder and the second leaves it.
        QTest::newRow("page name leaves the course")
            << Files{{QStringLiteral("paginas.txt"), "inicio.htm\r\n..%2f..%2fprimera.htm\r\nsegunda.htm\r\n"}}
            << QStringLiteral("paginas.txt:2: la página «..%2f..%2fprimera.htm» de la entrada «Primera lección» "
                              "sale de la carpeta del curso (el visor no abre nada fuera de ella)")
            << 1 << 1;

        // Warnings.
        QTest::newRow("page list one line longer")
            << Files{{QStringLiteral("paginas.txt"), "inicio.htm\r\nsuelta.htm\r\nprimera.htm\r\nsegunda.htm\r\n"},
                     {QStringLiteral("doc/suelta.htm"), "<title>Suelta</title>"}}
            << QStringLiteral("paginas.txt:2: el índice tiene 3 entradas y la lista de páginas 4 líneas: "
                              "desde esta línea las páginas no corresponden a sus entradas")
            << 1 << 0;
        QTest::newRow("page list one line short")
            << Files{{QStringLiteral("paginas.txt"), "inicio.htm\r\nsegunda.htm\r\n"}}
            << QStringLiteral("paginas.txt:2: el índice tiene 3 entradas y la lista de páginas 2 líneas: "
                              "desde esta línea las páginas no corresponden a sus entradas")
            << 1 << 0;
        // The same lengths as in the row before, 3 and 2, but here both lines still match their
        // entries. The message therefore points into the outline, at the first entry without a
        // page.
        QTest::newRow("page list short at its end")
            << Files{{QStringLiteral("paginas.txt"), "inicio.htm\r\nprimera.htm\r\n"}}
            << QStringLiteral("indices.dat:3: el índice tiene 3 entradas y la lista de páginas 2 líneas: "
                              "desde esta entrada no hay página")
            << 1 << 0;
        // The line number is that of the link: two line breaks come before it.
        QTest::newRow("link to a missing page")
            << Files{{QStringLiteral("doc/primera.htm"),
                      "<title>Primera lecci\xF3n</title>\n<p>\n<a href=\"tercera.htm\">Tercera</a>"}}
            << QStringLiteral("doc/primera.htm:3: el enlace «tercera.htm» lleva a «doc/tercera.htm», que no existe")
            << 1 << 0;
        // The report quotes the address as written but names the file it leads to: %C3%B3 is
        // decoded as UTF-8 and the query ?v=2 is left out.
        QTest::newRow("image missing, %-escape and query")
            << Files{{QStringLiteral("doc/primera.htm"),
                      "<title>Primera lecci\xF3n</title>\n<img src=\"img/fot%C3%B3.png?v=2\">"}}
            << QStringLiteral("doc/primera.htm:2: la imagen «img/fot%C3%B3.png?v=2» lleva a «doc/img/fotó.png», que no existe")
            << 1 << 0;
        QTest::newRow("anchor missing")
            << Files{{QStringLiteral("doc/primera.htm"),
                      "<title>Primera lecci\xF3n</title>\n<a href=\"segunda.htm#principio\">x</a>"}}
            << QStringLiteral("doc/primera.htm:2: el enlace «segunda.htm#principio» lleva a un ancla que "
                              "«doc/segunda.htm» no tiene")
            << 1 << 0;
        // A name attribute on an a element is an anchor just as an id is, so #arriba is found and
        // #abajo alone is reported.
        QTest::newRow("anchor missing in the page itself")
            << Files{{QStringLiteral("doc/primera.htm"),
                      "<title>Primera lecci\xF3n</title>\n<a name=\"arriba\"></a><a href=\"#arriba\">x</a>"
                      "\n<a href=\"#abajo\">y</a>"}}
            << QStringLiteral("doc/primera.htm:3: el enlace «#abajo» lleva a un ancla que «doc/primera.htm» no tiene")
            << 1 << 0;
        // The same escape as in the page list row above, but in a link it is a warning and leaves
        // the exit code at 0.
        QTest::newRow("link leaves the course")
            << Files{{QStringLiteral("doc/primera.htm"),
                      "<title>Primera lecci\xF3n</title>\n<a href=\"..%2f..%2fsecreto.txt\">x</a>"}}
            << QStringLiteral("doc/primera.htm:2: el enlace «..%2f..%2fsecreto.txt» sale de la carpeta del curso "
                              "(el visor no abre nada fuera de ella)")
            << 1 << 0;
        QTest::newRow("file link outside doc")
            << Files{{QStringLiteral("doc/primera.htm"),
                      "<title>Primera lecci\xF3n</title>\n<a href=\"file:///etc/passwd\">x</a>"
                      "<a href=\"file:///doc/segunda.htm\">y</a>"}}
            << QStringLiteral("doc/primera.htm:2: el visor no abre el enlace «file:///etc/passwd»: "
                              "sólo sigue direcciones del curso y de la web (http, https, mailto)")
            << 1 << 0;
        // A link to the web is fine, as the one in inicio.htm shows; it is loading an image from
        // there that the viewer refuses.
        QTest::newRow("image from the web")
            << Files{{QStringLiteral("doc/primera.htm"),
                      "<title>Primera lecci\xF3n</title>\n<img src=\"http://example.com/a.png\">"}}
            << QStringLiteral("doc/primera.htm:2: el visor no carga la imagen «http://example.com/a.png»: "
                              "sólo carga archivos del curso por direcciones relativas")
            << 1 << 0;
        // The title holds a single space, which counts as no title. The message concerns the whole
        // page and so has no line number.
        QTest::newRow("page without a title")
            << Files{{QStringLiteral("doc/primera.htm"), "<html><head><title> </title></head><body>x</body></html>"}}
            << QStringLiteral("doc/primera.htm: la página no tiene título: su impresión llevaría el nombre "
                              "«file:///doc/primera.htm»")
            << 1 << 0;
        QTest::newRow("video missing")
            << Files{{QStringLiteral("Present.avi"), none}}
            << QStringLiteral("Present.avi: falta el vídeo de presentación") << 1 << 0;
        // The video under the wrong name has the unknown codec on purpose. One problem in all
        // means that the checker reports the name and does not go on to examine that file.
        QTest::newRow("video named in another case")
            << Files{{QStringLiteral("Present.avi"), none}, {QStringLiteral("present.AVI"), videoWithUnknownCodec()}}
            << QStringLiteral("Present.avi: falta el vídeo de presentación (el visor no abre «present.AVI»: "
                              "el nombre debe ser «Present.avi» tal cual)")
            << 1 << 0;
        QTest::newRow("video not an AVI")
            << Files{{QStringLiteral("Present.avi"), "not a video at all"}}
            << QStringLiteral("Present.avi: no es un archivo AVI") << 1 << 0;
        // The name in the message is the four letters that videoWithUnknownCodec() wrote into the
        // file.
        QTest::newRow("video codec missing")
            << Files{{QStringLiteral("Present.avi"), videoWithUnknownCodec()}}
            << QStringLiteral("Present.avi: no se puede reproducir: falta el códec «XXAN»") << 1 << 0;

        // Notes.
        QTest::newRow("page no entry and no link reaches")
            << Files{{QStringLiteral("doc/suelta.htm"), "<title>Suelta</title>"}}
            << QStringLiteral("doc/suelta.htm: ninguna entrada ni enlace lleva a esta página") << 1 << 0;
        QTest::newRow("Windows-1252 line in a UTF-8 outline")
            << Files{{QStringLiteral("indices.dat"), "Inicio\r\n\tPrimera lecci\xF3n\r\n\tSegunda \xC2\xBA\r\n"}}
            << QStringLiteral("indices.dat:2: esta línea está en Windows-1252 y otras en UTF-8: todo el archivo "
                              "se lee entonces como Windows-1252")
            << 1 << 0;
        // The rest of the outline is proper UTF-8, so the mark is the one thing to report and the
        // encoding note of the row above does not appear.
        QTest::newRow("byte-order mark")
            << Files{{QStringLiteral("indices.dat"), "\xEF\xBB\xBFInicio\r\n\tPrimera lecci\xC3\xB3n\r\n\tSegunda\r\n"}}
            << QStringLiteral("indices.dat:1: el archivo empieza por una marca de orden de bytes (BOM)") << 1 << 0;
        // The link still finds its page, so this is not a missing page but a note about spelling.
        QTest::newRow("link found only without regard to case")
            << Files{{QStringLiteral("doc/primera.htm"),
                      "<title>Primera lecci\xF3n</title>\n<a href=\"Segunda.HTM\">x</a>"}}
            << QStringLiteral("doc/primera.htm:2: el enlace «Segunda.HTM» sólo encuentra «doc/segunda.htm» sin "
                              "distinguir mayúsculas de minúsculas (en un servidor web fallaría)")
            << 1 << 0;
        // The backslashes work as slashes here: the name goes up from doc/ and back into it,
        // ending at doc/Primera.htm. What remains to report is the capital letter, and neither the
        // backslashes nor the detour adds a problem.
        QTest::newRow("page name with backslash and mixed case")
            << Files{{QStringLiteral("paginas.txt"), "inicio.htm\r\n..\\doc\\Primera.htm\r\nsegunda.htm\r\n"}}
            << QStringLiteral("paginas.txt:2: la página «..\\doc\\Primera.htm» de la entrada «Primera lección» "
                              "sólo encuentra «doc/primera.htm» sin distinguir mayúsculas de minúsculas "
                              "(en un servidor web fallaría)")
            << 1 << 0;
    }

    void oneFault()
    {
        QFETCH(Files, changes);
        QFETCH(QString, line);
        QFETCH(int, problems);
        QFETCH(int, exitCode);

        QTemporaryDir dir;
        Files files = cleanCourse();
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            // isNull() and not isEmpty(), so that a row can still ask for an empty file.
            if (it.value().isNull())
                files.remove(it.key());
            else
                files.insert(it.key(), it.value());
        }
        writeCourse(dir.path(), files);

        const Run run = check({dir.path()});
        const QStringList lines = problemLines(run.out);
        // QVERIFY would just say that the line is absent; the printed report shows what the
        // checker wrote instead.
        if (!lines.contains(line))
            qWarning().noquote() << run.out;
        QVERIFY(lines.contains(line));
        // The exact count catches messages that the row does not name, which the search for one
        // line would let through.
        QCOMPARE(lines.size(), problems);
        QCOMPARE(run.exitCode, exitCode);
        // Rows that change the outline are exempt, since their entry count may differ: a rejected
        // line, for example, ends the loading early. In the other rows the outline is the clean
        // one and has to give three entries.
        QVERIFY(lastLine(run.out).contains(QLatin1String(" en 3 entradas y ")) || changes.contains(QStringLiteral("indices.dat")));
    }

    // What a manual's pages load: linked, @import-ed and inline style sheets
    // with the files they name; metadata links, which load nothing; and a
    // page stored in Latin-1 that says it is UTF-8.
    void whatPagesLoad()
    {
        QTemporaryDir dir;
        Files files = cleanCourse();
        files.insert(QStringLiteral("doc/primera.htm"),
                     "<html><head><title>Primera lecci\xF3n</title>\n"
                     "<link rel=\"canonical\" href=\"https://example.com/primera\">\n"
                     "<link rel=\"alternate license\" href=\"otra.htm\">\n"
                     "<link rel=\"stylesheet\" href=\"css/estilo.css\">\n"
                     "<style>\np { color: red }\nbody { background: url('img/falta.png') }\n</style>\n"
                     "</head><body><p>Texto.</p></body></html>\n");
        // Addresses in a style sheet start from its own folder, so ../img/logo.png is
        // doc/img/logo.png and exists. The url() in the comment must be skipped. An @import may
        // use url() or a bare string, and URL( in capitals with spaces inside the brackets counts
        // too.
        files.insert(QStringLiteral("doc/css/estilo.css"),
                     "/* url(comentario.png) */\n@import url(\"base.css\");\n@import 'falta.css';\n"
                     "h1 { background: url(../img/logo.png) }\nh2 { background: URL( \"fondo.png\" ) }\n");
        // This sheet is named nowhere but in the @import of estilo.css, so the report about
        // punto.gif shows that imports are followed and not merely checked for existence.
        files.insert(QStringLiteral("doc/css/base.css"), "li { list-style-image: url(punto.gif) }\n");
        files.insert(QStringLiteral("doc/segunda.htm"),
                     "<html><head><meta charset=\"utf-8\"><title>Segunda</title></head>\n<body><p>Texto.</p>\n"
                     "<p>Lecci\xF3n</p>\n<h2 id=\"final\">Final</h2></body></html>\n");
        writeCourse(dir.path(), files);

        const Run run = check({dir.path()});
        QStringList lines = problemLines(run.out);
        // Sorting frees the test from the order in which the checker visits files. The expected
        // list has to be kept in the same sorted order.
        lines.sort();
        const QStringList expected{
            QStringLiteral("doc/css/base.css:1: el archivo «punto.gif» lleva a «doc/css/punto.gif», que no existe"),
            QStringLiteral("doc/css/estilo.css:3: el archivo «falta.css» lleva a «doc/css/falta.css», que no existe"),
            QStringLiteral("doc/css/estilo.css:5: el archivo «fondo.png» lleva a «doc/css/fondo.png», que no existe"),
            QStringLiteral("doc/primera.htm:7: el archivo «img/falta.png» lleva a «doc/img/falta.png», que no existe"),
            QStringLiteral("doc/segunda.htm:3: la página dice estar en UTF-8, pero esta línea no lo está: el visor "
                           "la mostrará con caracteres sustituidos (\uFFFD)"),
        };
        if (lines != expected)
            qWarning().noquote() << run.out;
        // Comparing the whole list also proves the silent cases: the comment, the metadata links
        // and the image that exists would each show up as an extra line.
        QCOMPARE(lines, expected);
    }

    void specialFilesAreNeverRead()
    {
        // A FIFO named like a page would block a reader forever.
        QTemporaryDir dir;
        Files files = cleanCourse();
        // tubo.htm takes the place of primera.htm, which stays reached through the link in
        // inicio.htm.
        files.insert(QStringLiteral("paginas.txt"), "inicio.htm\r\ntubo.htm\r\nsegunda.htm\r\n");
        writeCourse(dir.path(), files);
        // The pipes are made after writeCourse() because they need its doc/ folder. tubo.htm is
        // named by an entry; otro.htm is named by nothing and must not be reported at all, not
        // even as an unreached page.
        QVERIFY(QProcess::execute(QStringLiteral("mkfifo"), {dir.path() + QStringLiteral("/doc/tubo.htm"),
                                                            dir.path() + QStringLiteral("/doc/otro.htm")}) == 0);
        // Should the checker open a pipe and block, check() gives up after 60 seconds and the exit
        // code stays -1.
        const Run run = check({dir.path()});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(problemLines(run.out),
                 (QStringList{QStringLiteral("paginas.txt:2: la página «tubo.htm» de la entrada «Primera lección» "
                                             "lleva a un archivo especial que el visor no lee")}));
    }

    void linksOutOfTheCourseAreNeverRead()
    {
        // A page of doc/ that is a link to a file outside the course is not
        // one of its pages; a link to it leaves the course.
        QTemporaryDir outside;
        // The outside folder has its own QTemporaryDir, so it exists as long as the link into it
        // does.
        QFile secret(outside.path() + QStringLiteral("/secreto.htm"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("<a href=\"nada.htm\">x</a>"); // would give an untitled-page warning and a broken link
        secret.close();
        QTemporaryDir dir;
        Files files = cleanCourse();
        files.insert(QStringLiteral("doc/primera.htm"), "<title>Primera lecci\xF3n</title>\n<a href=\"fuera.htm\">x</a>");
        writeCourse(dir.path(), files);
        // On Unix this makes a symbolic link: the name lies in doc/, but its target lies outside
        // the course.
        QVERIFY(QFile::link(secret.fileName(), dir.path() + QStringLiteral("/doc/fuera.htm")));

        const Run run = check({dir.path()});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(problemLines(run.out),
                 (QStringList{QStringLiteral("doc/primera.htm:2: el enlace «fuera.htm» sale de la carpeta del curso "
                                             "(el visor no abre nada fuera de ella)")}));
        // Still four pages: fuera.htm is not counted, although its name ends in .htm and it is
        // listed in doc/.
        QCOMPARE(lastLine(run.out), QStringLiteral("0 errores, 1 aviso, 0 notas en 3 entradas y 4 páginas"));
    }

    void jsonReport()
    {
        QTemporaryDir dir;
        Files files = cleanCourse();
        // The three changes give one problem of each severity: segundo.htm does not exist (error),
        // segunda.htm has no anchor \"nada\" (warning), and nothing leads to suelta.htm (note).
        files.insert(QStringLiteral("paginas.txt"), "inicio.htm\r\nprimera.htm\r\nsegundo.htm\r\n");
        files.insert(QStringLiteral("doc/primera.htm"),
                     "<title>Primera lecci\xF3n</title>\n<a href=\"segunda.htm#nada\">x</a>");
        files.insert(QStringLiteral("doc/suelta.htm"), "<title>Suelta</title>");
        writeCourse(dir.path(), files);

        const Run run = check({QStringLiteral("--json"), dir.path()});
        QCOMPARE(run.exitCode, 1);
        QJsonParseError error;
        // All of the standard output is parsed, so a heading or progress text printed next to the
        // JSON would fail here.
        const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject root = doc.object();
        QCOMPARE(root.value(QStringLiteral("entries")).toInt(), 3);
        // The four pages of the clean course and suelta.htm.
        QCOMPARE(root.value(QStringLiteral("pages")).toInt(), 5);
        // The report gives the folder with symbolic links resolved, so the expected path has to be
        // resolved too; a temporary folder may itself be reached through a link.
        QCOMPARE(root.value(QStringLiteral("folder")).toString(), QFileInfo(dir.path()).canonicalFilePath());
        const QJsonObject counts = root.value(QStringLiteral("counts")).toObject();
        QCOMPARE(counts.value(QStringLiteral("errors")).toInt(), 1);
        QCOMPARE(counts.value(QStringLiteral("warnings")).toInt(), 1);
        QCOMPARE(counts.value(QStringLiteral("notes")).toInt(), 1);
        // The same sentence as in the report for people. With a count of one each word is
        // singular: 1 error, 1 aviso, 1 nota.
        QCOMPARE(root.value(QStringLiteral("summary")).toString(),
                 QStringLiteral("1 error, 1 aviso, 1 nota en 3 entradas y 5 páginas"));

        const QJsonArray problems = root.value(QStringLiteral("problems")).toArray();
        QCOMPARE(problems.size(), 3);
        // The array is read by position, so the test also fixes the order: the error, then the
        // warning, then the note.
        const QJsonObject missing = problems.at(0).toObject();
        QCOMPARE(missing.value(QStringLiteral("severity")).toString(), QStringLiteral("error"));
        QCOMPARE(missing.value(QStringLiteral("code")).toString(), QStringLiteral("missing-page"));
        QCOMPARE(missing.value(QStringLiteral("file")).toString(), QStringLiteral("paginas.txt"));
        QCOMPARE(missing.value(QStringLiteral("line")).toInt(), 3);
        QCOMPARE(missing.value(QStringLiteral("link")).toString(), QStringLiteral("segundo.htm"));
        const QJsonObject anchor = problems.at(1).toObject();
        QCOMPARE(anchor.value(QStringLiteral("severity")).toString(), QStringLiteral("warning"));
        QCOMPARE(anchor.value(QStringLiteral("code")).toString(), QStringLiteral("missing-anchor"));
        QCOMPARE(anchor.value(QStringLiteral("file")).toString(), QStringLiteral("doc/primera.htm"));
        QCOMPARE(anchor.value(QStringLiteral("line")).toInt(), 2);
        QCOMPARE(anchor.value(QStringLiteral("link")).toString(), QStringLiteral("segunda.htm#nada"));
        const QJsonObject unreached = problems.at(2).toObject();
        QCOMPARE(unreached.value(QStringLiteral("severity")).toString(), QStringLiteral("note"));
        QCOMPARE(unreached.value(QStringLiteral("code")).toString(), QStringLiteral("unreached-page"));
        QCOMPARE(unreached.value(QStringLiteral("file")).toString(), QStringLiteral("doc/suelta.htm"));
        // A problem about a whole file leaves the key out. Reading it with toInt() would give 0
        // for an absent key as well as for a stored 0, so its absence is tested directly.
        QVERIFY(!unreached.contains(QStringLiteral("line")));
    }

    void folderThatCannotBeChecked_data()
    {
        // The word chooses how folderThatCannotBeChecked() prepares the target; the row names are
        // just for the test output.
        QTest::addColumn<QString>("what");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("a file") << QStringLiteral("file");
        QTest::newRow("empty: not a course") << QStringLiteral("empty");
        QTest::newRow("pages but no outline: not a course") << QStringLiteral("no outline");
    }

    void folderThatCannotBeChecked()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        // For \"missing\" this path is simply never created.
        QString target = dir.path() + QStringLiteral("/nada");
        if (what == QLatin1String("file")) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (what != QLatin1String("missing")) {
            // Both remaining cases get a doc folder, so having one is not enough to count as a
            // course; \"no outline\" adds a page list as well.
            QVERIFY(QDir().mkpath(target + QStringLiteral("/doc")));
            if (what == QLatin1String("no outline")) {
                QFile f(target + QStringLiteral("/paginas.txt"));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("present.htm\r\n");
            }
        }
        const Run run = check({target});
        // Code 2 means that nothing was checked, unlike 1, which reports errors found in a course.
        // The standard output stays empty, so a script never takes the message for a report.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(QStringLiteral("tavenor-check: no se puede revisar el curso: ")), qPrintable(run.err));
        QVERIFY(run.err.contains(target));
        if (what == QLatin1String("empty") || what == QLatin1String("no outline"))
            QVERIFY2(run.err.contains(QStringLiteral("no es un curso: no tiene indices.dat")), qPrintable(run.err));
    }

    void badArguments()
    {
        // The message is compared whole: it quotes the option as typed and points to --help on a
        // second line.
        const Run bogus = check({QStringLiteral("--bogus")});
        QCOMPARE(bogus.exitCode, 2);
        QCOMPARE(bogus.err, QStringLiteral("tavenor-check: opción desconocida: «--bogus»\nPruebe «tavenor-check --help».\n"));
        // Two folders are one too many. Neither has to exist, because the number of arguments
        // alone calls for code 2.
        QCOMPARE(check({QStringLiteral("a"), QStringLiteral("b")}).exitCode, 2);
    }

    void helpAndVersion()
    {
        // Help that was asked for is a success and goes to the standard output, whereas the
        // complaint about a bad option goes to the error stream.
        const Run help = check({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QLatin1String("--json")));
        QVERIFY(help.out.startsWith(QLatin1String("Uso: tavenor-check [OPCIONES] [CARPETA]\n")));
        // The spaces are part of the comparison, so realigning the option column means changing
        // this text too.
        QVERIFY(help.out.contains(QStringLiteral("  --no-video      no comprueba el vídeo de presentación\n")));
        const Run version = check({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QVERIFY2(version.out.startsWith(QLatin1String("tavenor-check ")), qPrintable(version.out));
    }

    void progressBarOnlyOnATerminal()
    {
        // script(1) gives the checker a terminal of its own.
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("script(1) is not installed");
        QTemporaryDir dir;
        writeCourse(dir.path(), cleanCourse());
        QProcess p;
        // The -c option takes one command line and hands it to a shell, so the two paths must not
        // hold spaces or characters special to a shell. -q drops the start and end messages of
        // script, -e passes on the exit code, and /dev/null takes the recording.
        p.start(QStringLiteral("script"), {QStringLiteral("-qec"), kExe + QStringLiteral(" --no-video ") + dir.path(),
                                           QStringLiteral("/dev/null")});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // ESC [ K erases from the cursor to the end of the line. The output is searched and not
        // compared whole, because the bar is mixed with the report and a terminal normally turns
        // each line feed into CR LF.
        QVERIFY2(out.contains(QLatin1String("\033[K")), qPrintable(out)); // the bar, wiped before the report
        QVERIFY2(out.contains(QStringLiteral("0 errores, 0 avisos, 0 notas en 3 entradas y 4 páginas")), qPrintable(out));
    }
};

// The guiless main makes a QCoreApplication, so the tests need no display; QProcess and the
// temporary folders do not need one either.
QTEST_GUILESS_MAIN(CheckerTest)
#include "checker_test.moc"
