// The command line and the user's copy of the demo course, without a display.
#include "commandline.h"
#include "democourse.h"
#include "error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tavenor::CommandLine;
// Checks how an argument list becomes a CommandLine, and how a read-only installed course becomes
// a writable copy for the user. The parsing tests are table driven: each row gives the arguments
// and the fields expected back, and the action type is declared to Qt so that a column can hold
// it. The course tests build a small installed tree in one temporary folder shared by the whole
// class, and each copies to a target path of its own, so that none finds a copy made by another.
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

// Creates missing parent folders and replaces earlier contents. A failed QVERIFY returns from this
// helper only: the failure is recorded, but the calling test goes on.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker keeps a file that cannot be opened apart from an empty one, so a comparison with the
// expected bytes fails visibly.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // An installed course: read-only files in nested folders.
    QString installedCourse()
    {
        const QString root = dir.filePath(QStringLiteral("usr/share/tavenor/course"));
        write(root + QStringLiteral("/indices.dat"), "Uno\n\tDos\n");
        write(root + QStringLiteral("/doc/img/a.gif"), "GIF89a");
        // For an ordinary user, a copy that kept these modes would fail the isWritable() check in
        // firstUseMakesAWritableCopy().
        for (const QString &f : {QStringLiteral("/indices.dat"), QStringLiteral("/doc/img/a.gif")})
            QFile::setPermissions(root + f, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        return root;
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("text"); // a part of what is printed

        using A = CommandLine::Action;
        const QString t = QStringLiteral("/usr/bin/tavenor");
        QTest::newRow("no arguments") << QStringList{t} << A::Run << QString() << false << QString();
        QTest::newRow("folder") << QStringList{t, QStringLiteral("/srv/curso")} << A::Run
                                << QStringLiteral("/srv/curso") << false << QString();
        // A relative folder comes back as typed, space included; the parser does not make it
        // absolute.
        QTest::newRow("relative folder") << QStringList{t, QStringLiteral("curso 2")} << A::Run
                                         << QStringLiteral("curso 2") << false << QString();
        // After "--" an argument is a folder even if it starts with a dash, so "-raro" is not
        // reported as an unknown option.
        QTest::newRow("folder named like an option")
            << QStringList{t, QStringLiteral("--"), QStringLiteral("-raro")} << A::Run
            << QStringLiteral("-raro") << false << QString();
        QTest::newRow("demo") << QStringList{t, QStringLiteral("--demo")} << A::Run << QString() << true << QString();
        QTest::newRow("help") << QStringList{t, QStringLiteral("--help")} << A::Help << QString() << false
                              << QStringLiteral("Uso: tavenor [OPCIONES] [CARPETA]");
        QTest::newRow("-h") << QStringList{t, QStringLiteral("-h")} << A::Help << QString() << false
                            << QStringLiteral("--demo");
        // The folder given before --help is dropped: the result carries the help text and an empty
        // folder.
        QTest::newRow("help wins over a folder")
            << QStringList{t, QStringLiteral("x"), QStringLiteral("--help")} << A::Help << QString() << false
            << QStringLiteral("--version");
        QTest::newRow("version") << QStringList{t, QStringLiteral("--version")} << A::Version << QString()
                                 << false << QStringLiteral("tavenor " TAVENOR_VERSION "\n");
        // The printed name comes from the first argument without its folder: "./visor" gives
        // "visor".
        QTest::newRow("version under another name")
            << QStringList{QStringLiteral("./visor"), QStringLiteral("-v")} << A::Version << QString() << false
            << QStringLiteral("visor " TAVENOR_VERSION);
        QTest::newRow("unknown option") << QStringList{t, QStringLiteral("--bogus")} << A::Usage << QString()
                                        << false << QStringLiteral("opción desconocida: «--bogus»");
        QTest::newRow("two folders") << QStringList{t, QStringLiteral("a"), QStringLiteral("b")} << A::Usage
                                     << QString() << false << QStringLiteral("sólo se puede dar una carpeta de curso");
        // A usage error hands back none of what was parsed: demo is expected false here although
        // --demo was given.
        QTest::newRow("demo and folder") << QStringList{t, QStringLiteral("--demo"), QStringLiteral("a")}
                                         << A::Usage << QString() << false << QStringLiteral("se excluyen");
        // An empty argument is not the same as no argument: the first row runs without a folder,
        // while this one is refused.
        QTest::newRow("empty folder name") << QStringList{t, QString()} << A::Usage << QString() << false
                                           << QStringLiteral("está vacío");
        // The whole argument is quoted in the message, although -h and -v are both valid on their
        // own.
        QTest::newRow("short options are not run together")
            << QStringList{t, QStringLiteral("-hv")} << A::Usage << QString() << false << QStringLiteral("«-hv»");
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, folder);
        QFETCH(bool, demo);
        QFETCH(QString, text);
        const CommandLine line = CommandLine::parse(args);
        QCOMPARE(line.action, action);
        QCOMPARE(line.folder, folder);
        QCOMPARE(line.demo, demo);
        // Every string contains the empty one, so rows without an expected text accept whatever
        // was printed.
        QVERIFY2(line.text.contains(text), qPrintable(line.text));
        // Whatever the mistake, the message must point the user to --help.
        if (action == CommandLine::Action::Usage)
            QVERIFY2(line.text.contains(QStringLiteral("--help")), qPrintable(line.text));
    }

    void exportOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("exportPdf");
        QTest::addColumn<bool>("hasChapter");
        QTest::addColumn<QString>("chapter");
        QTest::addColumn<QString>("folder");

        using A = CommandLine::Action;
        const QString t = QStringLiteral("tavenor");
        const QString e = QStringLiteral("--export-pdf");
        const QString c = QStringLiteral("--chapter");
        QTest::newRow("whole course") << QStringList{t, e, QStringLiteral("a.pdf"), QStringLiteral("curso")} << A::Run
                                      << QStringLiteral("a.pdf") << false << QString() << QStringLiteral("curso");
        // Options and folder may come in any order; the chapter name keeps its space because it is
        // a single argument.
        QTest::newRow("chapter, folder first")
            << QStringList{t, QStringLiteral("curso"), c, QStringLiteral("Tema 1"), e, QStringLiteral("a.pdf")} << A::Run
            << QStringLiteral("a.pdf") << true << QStringLiteral("Tema 1") << QStringLiteral("curso");
        // The value is what follows the equals sign, so "--chapter=-x" gives the chapter "-x" even
        // though it starts with a dash.
        QTest::newRow("values after =") << QStringList{t, e + QStringLiteral("=b.pdf"), c + QStringLiteral("=-x")} << A::Run
                                        << QStringLiteral("b.pdf") << true << QStringLiteral("-x") << QString();
        // The argument after --export-pdf is taken as its value without a look at its form:
        // "--demo" becomes the file name and does not turn the demo on.
        QTest::newRow("a value that looks like an option") << QStringList{t, e, QStringLiteral("--demo")} << A::Run
                                                           << QStringLiteral("--demo") << false << QString() << QString();
        QTest::newRow("no value") << QStringList{t, e} << A::Usage << QString() << false << QString() << QString();
        QTest::newRow("empty file name") << QStringList{t, e, QString()} << A::Usage << QString() << false << QString() << QString();
        // A chapter only has meaning for an export. Without --export-pdf it is refused, and
        // hasChapter and chapter come back unset.
        QTest::newRow("chapter alone") << QStringList{t, c, QStringLiteral("Tema")} << A::Usage << QString() << false
                                       << QString() << QString();
    }

    void exportOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, exportPdf);
        QFETCH(bool, hasChapter);
        QFETCH(QString, chapter);
        QFETCH(QString, folder);
        const CommandLine line = CommandLine::parse(args);
        QCOMPARE(line.action, action);
        QCOMPARE(line.exportPdf, exportPdf);
        QCOMPARE(line.hasChapter, hasChapter);
        QCOMPARE(line.chapter, chapter);
        QCOMPARE(line.folder, folder);
        if (action == CommandLine::Action::Usage)
            QVERIFY2(line.text.contains(QStringLiteral("--help")), qPrintable(line.text));
    }

    void firstUseMakesAWritableCopy()
    {
        const QString installed = installedCourse();
        // None of the folders above the copy exist yet, so prepareDemoCourse() has to create the
        // whole path, as on a user's first start.
        const QString copy = dir.filePath(QStringLiteral("home/.local/share/tavenor/course"));
        QCOMPARE(tavenor::prepareDemoCourse(installed, copy), copy);
        QCOMPARE(read(copy + QStringLiteral("/indices.dat")), QByteArray("Uno\n\tDos\n"));
        QCOMPARE(read(copy + QStringLiteral("/doc/img/a.gif")), QByteArray("GIF89a"));
        // Equal contents are not enough: the copied files must also have lost the read-only modes
        // set by installedCourse().
        QVERIFY(QFileInfo(copy + QStringLiteral("/indices.dat")).isWritable());
        // The editor saves new files into the course folder.
        write(copy + QStringLiteral("/notas.rtf"), "{\\rtf1}");
        QCOMPARE(read(copy + QStringLiteral("/notas.rtf")), QByteArray("{\\rtf1}"));
        // Nothing but the copy is left beside it.
        QCOMPARE(QDir(QFileInfo(copy).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("course")});
    }

    void existingCopyIsNeverOverwritten()
    {
        const QString installed = installedCourse();
        const QString copy = dir.filePath(QStringLiteral("kept/course"));
        tavenor::prepareDemoCourse(installed, copy);
        // One change of each kind follows: a file edited in the copy, a file deleted from it, and
        // a file added to the installed course. A second call that refreshed, repaired or merged
        // the copy would undo at least one of them.
        write(copy + QStringLiteral("/indices.dat"), "Mio\n");
        QFile::remove(copy + QStringLiteral("/doc/img/a.gif"));
        write(installed + QStringLiteral("/nuevo.txt"), "x");

        tavenor::prepareDemoCourse(installed, copy);
        QCOMPARE(read(copy + QStringLiteral("/indices.dat")), QByteArray("Mio\n"));
        QVERIFY(!QFile::exists(copy + QStringLiteral("/doc/img/a.gif")));
        QVERIFY(!QFile::exists(copy + QStringLiteral("/nuevo.txt")));
    }

    void missingInstalledCourseFailsWithoutACopy()
    {
        const QString copy = dir.filePath(QStringLiteral("none/course"));
        try {
            tavenor::prepareDemoCourse(dir.filePath(QStringLiteral("nowhere")), copy);
            // Reached only if the call returns normally; QFAIL then ends the test.
            QFAIL("no error");
        } catch (const tavenor::Error &e) {
            // The message has to name the folder that was not found, so that the user can tell
            // which path is wrong.
            QVERIFY2(e.message().contains(QStringLiteral("nowhere")), qPrintable(e.message()));
        }
        // Not even an empty target may remain. An existing copy is left as it is, so a later start
        // could take the remains for the user's course.
        QVERIFY(!QFileInfo::exists(copy));
    }

    void placesFollowTheInstalledTreeAndXdg()
    {
        QCOMPARE(tavenor::installedDemoCourse(QStringLiteral("/usr/bin")), QStringLiteral("/usr/share/tavenor/course"));
        // The path is worked out from the program's folder, so a tree installed under another root
        // finds its own course: bin is replaced by share/tavenor/course and the prefix
        // /tmp/root/usr stays.
        QCOMPARE(tavenor::installedDemoCourse(QStringLiteral("/tmp/root/usr/bin")),
                 QStringLiteral("/tmp/root/usr/share/tavenor/course"));
        // Set before the call, which must follow the variable rather than the real home folder;
        // "tavenor/course" is added below it.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        QCOMPARE(tavenor::userDemoCourse(), dir.filePath(QStringLiteral("data/tavenor/course")));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
