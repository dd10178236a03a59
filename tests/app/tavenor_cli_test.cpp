// The real program's command line: `tavenor FOLDER` changes into FOLDER and
// reads the course there; --help and --version answer without a display.
#include "program.h"
#include "xwindows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace xwindows;

class TavenorCommandLine : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    QTemporaryDir scratch; // holds the course and an empty folder to start from
    QString exe = QStringLiteral(TAVENOR_EXE);
    std::vector<std::unique_ptr<Program>> started;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return e;
    }

    Program *start(const QStringList &args, const QString &folder)
    {
        auto p = std::make_unique<Program>();
        p->setProcessEnvironment(environment());
        p->setWorkingDirectory(folder);
        p->start(exe, args);
        p->waitForStarted();
        started.push_back(std::move(p));
        return started.back().get();
    }

    QString emptyFolder() const { return scratch.filePath(QStringLiteral("empty")); }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(exe).isExecutable());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The demo course, with its video, in a folder whose name has a space.
        const QString course = scratch.filePath(QStringLiteral("mi curso"));
        QVERIFY(QDir().mkpath(course));
        QVERIFY(QDir().mkpath(emptyFolder()));
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral(TAVENOR_SOURCE_DIR "/course/."), course}), 0);
    }

    void cleanup() { endAll(started); }

    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("Uso: tavenor [OPCIONES] [CARPETA]") << QString();
        QTest::newRow("help, short") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("  --demo          abre el curso de demostración") << QString();
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QStringLiteral("tavenor " TAVENOR_VERSION) << QString();
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--nada")} << 2 << QString()
                                        << QStringLiteral("tavenor: opción desconocida: «--nada»\nPruebe «tavenor --help».\n");
        QTest::newRow("two folders") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 2 << QString() << QStringLiteral("sólo se puede dar una carpeta");
        QTest::newRow("demo and a folder") << QStringList{QStringLiteral("--demo"), QStringLiteral("a")} << 2 << QString() << QStringLiteral("se excluyen");
    }

    void answersWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess p;
        QProcessEnvironment e = environment();
        e.remove(QStringLiteral("DISPLAY")); // a GUI could not start
        p.setProcessEnvironment(e);
        p.start(exe, args);
        QVERIFY(p.waitForFinished(15000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        if (exitCode != 0)
            QVERIFY(stdOut.isEmpty());
    }

    void opensTheCourseInFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("startIn");
        QTest::newRow("absolute") << scratch.filePath(QStringLiteral("mi curso")) << emptyFolder();
        QTest::newRow("relative") << QStringLiteral("../mi curso") << emptyFolder();
        QTest::newRow("the current folder") << QStringLiteral(".") << scratch.filePath(QStringLiteral("mi curso"));
    }

    void opensTheCourseInFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, startIn);
        Program *p = start({folder}, startIn);
        // The video plays only when it is found in the current folder, so the
        // presentation shows that the program reads the course in FOLDER.
        QVERIFY2(passPresentation(p->processId()), "presentation, then the main window");
        QVERIFY(windows(p->processId(), QStringLiteral("Tavenor")).isEmpty()); // no error report
        QVERIFY(!p->errors().contains("indices.dat")); // no hint: a course was found
        QCOMPARE(currentFolder(p->processId()), QFileInfo(scratch.filePath(QStringLiteral("mi curso"))).canonicalFilePath());
        pressKeys(mainWindows(p->processId()).first().id, {QStringLiteral("alt+c")});
        QVERIFY(p->waitForFinished(15000));
        QCOMPARE(p->exitCodeIgnoringLeakCheckerCrash(), 0);
    }

    // Started without a folder where there is no course: one Spanish line
    // on standard error names the folder and says how to open a course;
    // the window then comes up as it always does.
    void hintOutsideACourse()
    {
        Program *p = start({}, emptyFolder());
        QVERIFY(QTest::qWaitFor([&] { return p->errors().contains("--demo"); }, 30000));
        const QString said = QString::fromUtf8(p->errors());
        const QStringList lines = said.split(QLatin1Char('\n')).filter(QStringLiteral("indices.dat"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first(), QStringLiteral("tavenor: la carpeta %1 no contiene un curso (no hay indices.dat); "
                                               "para abrir uno: tavenor CARPETA, o tavenor --demo para el de demostración")
                                    .arg(QFileInfo(emptyFolder()).canonicalFilePath()));
        QVERIFY(p->state() == QProcess::Running);
    }

    // `tavenor --export-pdf FILE [--chapter TEXT] [FOLDER]` needs no display:
    // it shows no window, says how far it got on standard error and ends
    // with 0, or 1 and a Spanish sentence without leaving a file.
    void exportsWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        const QString course = scratch.filePath(QStringLiteral("mi curso"));
        QTest::newRow("a chapter") << QStringList{QStringLiteral("--chapter"), QStringLiteral("Planetas rocosos")}
                                   << course << 0 << QStringLiteral("páginas)");
        QTest::newRow("the whole course") << QStringList{} << course << 0 << QStringLiteral("Página 1 de");
        QTest::newRow("no such chapter") << QStringList{QStringLiteral("--chapter=Ninguno")} << course << 1
                                         << QStringLiteral("tavenor: no se pudo exportar el PDF: el índice del curso no tiene ningún capítulo «Ninguno»");
        QTest::newRow("no such folder") << QStringList{} << scratch.filePath(QStringLiteral("no existe")) << 1
                                        << QStringLiteral("no existe");
        QTest::newRow("a folder without a course") << QStringList{} << emptyFolder() << 1
                                                   << QStringLiteral("Cannot open file indices.dat");
    }

    void exportsWithoutAWindow()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, folder);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QTemporaryDir out;
        const QString pdf = QStringLiteral("documento.pdf"); // relative to where the command is given
        Program p;
        QProcessEnvironment e = environment();
        e.remove(QStringLiteral("DISPLAY")); // no window could be shown
        e.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(out.path());
        p.start(exe, QStringList{QStringLiteral("--export-pdf"), pdf} + options + QStringList{folder});
        QVERIFY(p.waitForFinished(180000));
        QCOMPARE(p.exitCode(), exitCode);
        const QString said = QString::fromUtf8(p.errors());
        QVERIFY2(said.contains(err), qPrintable(said));
        QCOMPARE(QFileInfo::exists(out.filePath(pdf)), exitCode == 0);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), exitCode == 0 ? 1 : 0);
    }

    // The PDF assembly is a module the program loads from beside itself (or
    // the package's library folder): without it an export fails in words
    // and leaves nothing behind.
    void exportWithoutItsModuleFails()
    {
        QTemporaryDir alone;
        const QString copy = alone.filePath(QStringLiteral("tavenor"));
        QVERIFY(QFile::copy(exe, copy));
        QTemporaryDir out;
        Program p;
        QProcessEnvironment e = environment();
        e.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(out.path());
        p.start(copy, {QStringLiteral("--export-pdf"), QStringLiteral("documento.pdf"), scratch.filePath(QStringLiteral("mi curso"))});
        QVERIFY(p.waitForFinished(180000));
        QCOMPARE(p.exitCode(), 1);
        const QString said = QString::fromUtf8(p.errors());
        QVERIFY2(said.contains(QStringLiteral("Falta el módulo de exportación a PDF")), qPrintable(said));
        QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void missingFolderReportsAndExitsOne()
    {
        Program *p = start({scratch.filePath(QStringLiteral("no existe"))}, emptyFolder());
        QList<Window> box;
        QVERIFY(QTest::qWaitFor([&] {
            box = windows(p->processId(), QStringLiteral("Application Error"));
            return !box.isEmpty();
        }, 30000));
        QVERIFY(mainWindows(p->processId()).isEmpty());
        pressKeys(box.first().id, {QStringLiteral("Return")});
        QVERIFY(p->waitForFinished(15000));
        QCOMPARE(p->exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TavenorCommandLine)
#include "tavenor_cli_test.moc"
