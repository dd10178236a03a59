// The address resolver against a course folder with links in and out.
#include "courseaddress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tavenor;
using Kind = CoursePath::Kind;

class TestCourseAddress : public QObject {
    Q_OBJECT

    QTemporaryDir top; // holds the course folder and a secret beside it
    QString course;

    // Makes the parent folders as needed, so callers name only files. The default content is a
    // single byte because the tests look at where paths lead, not at what the files hold.
    void write(const QString &path, const QByteArray &bytes = "x")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    // Runs once before the tests, which share this tree.
    void initTestCase()
    {
        course = top.filePath(QStringLiteral("curso"));
        write(top.filePath(QStringLiteral("secreto.txt")));
        write(course + QStringLiteral("/doc/present.htm"));
        write(course + QStringLiteral("/doc/tema1/pagina.htm"));
        write(course + QStringLiteral("/doc/mixed.htm"));
        // With the next line, two names that differ only in case, so the file system has to tell
        // them apart.
        write(course + QStringLiteral("/doc/Both.htm"));
        write(course + QStringLiteral("/doc/both.htm"));
        write(course + QStringLiteral("/doc/a b.htm"));
        write(course + QStringLiteral("/doc/canción.htm"));
        // The percent sign is part of the name on disk. The "decoded once" row asks for %2541,
        // which becomes %41 and matches; decoding again would look for "A.htm".
        write(course + QStringLiteral("/doc/%41.htm"));
        write(course + QStringLiteral("/imagenes/a.png"));
        QVERIFY(QFile::link(top.filePath(QStringLiteral("secreto.txt")), course + QStringLiteral("/doc/fuera.txt")));
        // The target is the folder that contains the course, so even a link to a parent counts as
        // leading out.
        QVERIFY(QFile::link(top.path(), course + QStringLiteral("/doc/arriba")));
        QVERIFY(QFile::link(course + QStringLiteral("/imagenes"), course + QStringLiteral("/doc/img")));
        QVERIFY(QFile::link(course + QStringLiteral("/doc/nada.htm"), course + QStringLiteral("/doc/roto.htm")));
    }

    void resolves_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("relative"); // to the course folder, for File and Missing
        QTest::addColumn<bool>("caseInsensitive");

        auto row = [](const char *name, const char *path, Kind kind, const char *relative = "", bool ci = false) {
            QTest::newRow(name) << QString::fromUtf8(path) << int(kind) << QString::fromUtf8(relative) << ci;
        };
        row("page", "/doc/present.htm", Kind::File, "doc/present.htm");
        row("sub-folder", "/doc/tema1/pagina.htm", Kind::File, "doc/tema1/pagina.htm");
        row("backslash", "/doc/tema1\\pagina.htm", Kind::File, "doc/tema1/pagina.htm");
        // The escape is decoded before backslashes are taken as separators, so %5C divides folders
        // just as a plain backslash does.
        row("escaped backslash", "/doc/tema1%5Cpagina.htm", Kind::File, "doc/tema1/pagina.htm");
        // No file has this exact name, so the match is made without regard to case. The result
        // carries the name on disk and sets the flag.
        row("other case", "/doc/Mixed.HTM", Kind::File, "doc/mixed.htm", true);
        row("exact case first", "/doc/Both.htm", Kind::File, "doc/Both.htm");
        row("folder in other case", "/DOC/TEMA1/Pagina.htm", Kind::File, "doc/tema1/pagina.htm", true);
        row("escaped blank", "/doc/a%20b.htm", Kind::File, "doc/a b.htm");
        row("UTF-8 escape", "/doc/canci%C3%B3n.htm", Kind::File, "doc/canción.htm");
        // F3 alone is not valid UTF-8, so it is read as Windows-1252, where it is "ó"; the row
        // above reaches the same file with C3 B3.
        row("Windows-1252 escape", "/doc/canci%F3n.htm", Kind::File, "doc/canción.htm");
        row("decoded once", "/doc/%2541.htm", Kind::File, "doc/%41.htm");
        row("climbs out of doc, stays in", "/doc/../imagenes/a.png", Kind::File, "imagenes/a.png");
        row("link inside", "/doc/img/a.png", Kind::File, "imagenes/a.png");
        row("missing", "/doc/nada.htm", Kind::Missing, "doc/nada.htm");
        // The path reported is that of the link, not that of its absent target, doc/nada.htm.
        row("dangling link", "/doc/roto.htm", Kind::Missing, "doc/roto.htm");
        row("folder", "/doc", Kind::Directory, "doc");
        row("root", "/", Kind::Directory, "");
        row("dot-dot above root", "/../secreto.txt", Kind::Outside);
        row("dot-dot from doc", "/doc/../../secreto.txt", Kind::Outside);
        row("escaped slashes", "/doc/..%2f..%2fsecreto.txt", Kind::Outside);
        row("escaped dots", "/doc/%2e%2e/%2e%2e/secreto.txt", Kind::Outside);
        row("backslash dots", "/doc\\..\\..\\secreto.txt", Kind::Outside);
        row("link to a file outside", "/doc/fuera.txt", Kind::Outside);
        row("link to a folder outside", "/doc/arriba/secreto.txt", Kind::Outside);
        // Outside and not Missing: the answer is the same whether or not the name exists beyond
        // the link.
        row("missing behind a link outside", "/doc/arriba/nada.txt", Kind::Outside);
        // %00 decodes to a NUL, where a C path would end: the system would be asked for
        // present.htm although the address ends in .png.
        row("NUL", "/doc/present.htm%00.png", Kind::Outside);
    }

    void resolves()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(QString, relative);
        QFETCH(bool, caseInsensitive);

        const CourseAddressResolver resolver(course);
        const CoursePath result = resolver.resolve(path);
        QCOMPARE(int(result.kind), kind);
        if (result.kind == Kind::Outside)
            return;
        // Built on root() and not on course, so the comparison does not depend on how the resolver
        // writes its folder. An empty relative stands for the root itself, without a slash at the
        // end.
        const QString expected = relative.isEmpty() ? resolver.root() : resolver.root() + QLatin1Char('/') + relative;
        QCOMPARE(result.path, expected);
        QCOMPARE(result.caseInsensitive, caseInsensitive);
    }

    void specialFilesAreNeverFiles()
    {
        const QString fifo = course + QStringLiteral("/doc/tubo.htm");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The name ends in .htm like a page, but the kind follows from what is on disk.
        QCOMPARE(CourseAddressResolver(course).resolve(QStringLiteral("/doc/tubo.htm")).kind, Kind::Special);
    }

    void courseFolderThatDoesNotExist()
    {
        // With no folder there is nothing an address could be inside of, so even an ordinary one
        // is Outside rather than Missing.
        const CourseAddressResolver resolver(top.filePath(QStringLiteral("no-existe")));
        QCOMPARE(resolver.resolve(QStringLiteral("/doc/present.htm")).kind, Kind::Outside);
    }
};

QTEST_GUILESS_MAIN(TestCourseAddress)
#include "tst_courseaddress.moc"
