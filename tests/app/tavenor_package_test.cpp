// The Debian package: made with cpack from this build, unpacked into a
// scratch root (dpkg -x), and the installed program started on the installed
// demo course and from its desktop entry.
#include "program.h"
#include "xwindows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace xwindows;

namespace {

struct Run {
    int exitCode = -1;
    QString out;
};

Run run(const QString &program, const QStringList &args, int timeout = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeout) || p.exitStatus() != QProcess::NormalExit)
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

} // namespace

class TavenorPackage : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;
    QTemporaryDir runtime;
    QString deb;
    QString root;
    std::vector<std::unique_ptr<Program>> started;

    QString installed(const QString &path) const { return root + QLatin1Char('/') + path; }

    Program *start(const QString &program, const QStringList &args, const QString &folder,
                    const QString &dataHome)
    {
        auto p = std::make_unique<Program>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        e.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p->setProcessEnvironment(e);
        p->setWorkingDirectory(folder);
        p->start(program, args);
        p->waitForStarted();
        started.push_back(std::move(p));
        return started.back().get();
    }

    void closeMainWindow(Program *p)
    {
        pressKeys(mainWindows(p->processId()).first().id, {QStringLiteral("alt+c")});
        QVERIFY(p->waitForFinished(15000));
        QCOMPARE(p->exitCodeIgnoringLeakCheckerCrash(), 0);
    }

private slots:
    void initTestCase()
    {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString out = scratch.filePath(QStringLiteral("out"));
        const Run cpack = run(QStringLiteral("cpack"),
                              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out,
                               QStringLiteral("--config"), QStringLiteral(TAVENOR_BINARY_DIR "/CPackConfig.cmake")},
                              600000);
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.out));
        deb = out + QStringLiteral("/tavenor_" TAVENOR_VERSION "-1_amd64.deb");
        QVERIFY2(QFileInfo(deb).isFile(), qPrintable(cpack.out));
        root = scratch.filePath(QStringLiteral("root"));
        const Run unpack = run(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb, root});
        QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.out));
    }

    void cleanup() { endAll(started); }

    void installsUnderUsr_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"usr/share/applications/io.github.tavenor.Tavenor.desktop",
                                 "usr/share/metainfo/io.github.tavenor.Tavenor.metainfo.xml",
                                 "usr/share/icons/hicolor/16x16/apps/tavenor.png",
                                 "usr/share/icons/hicolor/32x32/apps/tavenor.png",
                                 "usr/share/icons/hicolor/48x48/apps/tavenor.png",
                                 "usr/share/icons/hicolor/128x128/apps/tavenor.png",
                                 "usr/share/man/man1/tavenor.1.gz",
                                 "usr/share/man/es/man1/tavenor.1.gz",
                                 "usr/share/doc/tavenor/copyright",
                                 "usr/share/doc/tavenor/changelog.Debian.gz",
                                 "usr/share/tavenor/course/indices.dat",
                                 "usr/share/tavenor/course/paginas.txt",
                                 "usr/share/tavenor/course/Present.avi",
                                 "usr/share/tavenor/course/doc/present.htm"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }

    void installsUnderUsr()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(installed(path)).isFile(), qPrintable(path));
    }

    void executablesAndNothingElse()
    {
        QStringList expected{QStringLiteral("tavenor")};
#ifdef TAVENOR_CHECK_EXE
        expected.append(QStringLiteral("tavenor-check"));
#endif
        QDir bin(installed(QStringLiteral("usr/bin")));
        QCOMPARE(bin.entryList(QDir::Files, QDir::Name), expected);
        for (const QString &exe : expected)
            QVERIFY(QFileInfo(bin.filePath(exe)).isExecutable());
        // Every file lies under /usr.
        const Run contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
        QCOMPARE(contents.exitCode, 0);
        for (const QString &line : contents.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString path = line.section(QLatin1Char(' '), -1);
            QVERIFY2(path == QLatin1String("./") || path.startsWith(QLatin1String("./usr/")), qPrintable(line));
            QVERIFY2(!path.startsWith(QLatin1String("./usr/local")), qPrintable(line));
        }
    }

    void dependsOnLinkedAndRunTimePackages_data()
    {
        QTest::addColumn<QString>("package");
        // from the binaries (dpkg-shlibdeps)
        for (const char *p : {"libc6", "libqt6core6", "libqt6webenginewidgets6", "libqt6multimedia6", "libjpeg62-turbo",
                              "libqpdf29" /* the export's module */})
            QTest::newRow(p) << QString::fromLatin1(p);
        // needed at run time without being linked
        for (const char *p : {"libqt6webenginecore6-bin" /* through shlibdeps */, "gstreamer1.0-plugins-good", "gstreamer1.0-libav",
                              "fonts-liberation2", "cups-client", "libcups2" /* opened on the first print */})
            QTest::newRow(p) << QString::fromLatin1(p);
    }

    void dependsOnLinkedAndRunTimePackages()
    {
        QFETCH(QString, package);
        const Run fields = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
        QCOMPARE(fields.exitCode, 0);
        QStringList names;
        for (const QString &alternatives : fields.out.split(QLatin1Char(',')))
            names.append(alternatives.trimmed().section(QLatin1Char(' '), 0, 0));
        QVERIFY2(names.contains(package), qPrintable(fields.out));
    }

    void packageFields()
    {
        const Run fields = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Package"),
                                                           QStringLiteral("Version"), QStringLiteral("Architecture")});
        QCOMPARE(fields.exitCode, 0);
        QCOMPARE(fields.out.trimmed().split(QLatin1Char('\n')),
                 (QStringList{QStringLiteral("Package: tavenor"), QStringLiteral("Version: " TAVENOR_VERSION "-1"),
                              QStringLiteral("Architecture: amd64")}));
    }

    void desktopMetadataValidates()
    {
        const QString metainfo = installed(QStringLiteral("usr/share/metainfo/io.github.tavenor.Tavenor.metainfo.xml"));
        const Run appstream = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        QVERIFY2(appstream.exitCode == 0, qPrintable(appstream.out));
        const QString entry = installed(QStringLiteral("usr/share/applications/io.github.tavenor.Tavenor.desktop"));
        const Run desktop = run(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(desktop.exitCode == 0 && desktop.out.isEmpty(), qPrintable(desktop.out));
        const Run man = run(QStringLiteral("man"), {QStringLiteral("-l"), installed(QStringLiteral("usr/share/man/man1/tavenor.1.gz"))});
        QVERIFY2(man.exitCode == 0 && man.out.contains(QStringLiteral("--demo")), qPrintable(man.out));
        const Run manEs = run(QStringLiteral("man"), {QStringLiteral("-l"), installed(QStringLiteral("usr/share/man/es/man1/tavenor.1.gz"))});
        QVERIFY2(manEs.exitCode == 0 && manEs.out.contains(QStringLiteral("curso de demostración")), qPrintable(manEs.out));
        // Spanish beside the English in the desktop entry and the metadata.
        QFile desktopFile(entry);
        QVERIFY(desktopFile.open(QIODevice::ReadOnly));
        QVERIFY(desktopFile.readAll().contains("Comment[es]="));
        QFile metainfoFile(metainfo);
        QVERIFY(metainfoFile.open(QIODevice::ReadOnly));
        QVERIFY(metainfoFile.readAll().contains("<summary xml:lang=\"es\">"));
    }

    // Debian's own checker finds no error in the package.
    void lintianFindsNoErrors()
    {
        const Run lintian = run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"), deb}, 300000);
        QVERIFY2(lintian.exitCode == 0 && !lintian.out.contains(QLatin1String("E: ")), qPrintable(lintian.out));
    }

    void installedProgramRunsInstalledCourse()
    {
        const QString course = installed(QStringLiteral("usr/share/tavenor/course"));
        Program *p = start(installed(QStringLiteral("usr/bin/tavenor")), {course}, scratch.path(),
                            scratch.filePath(QStringLiteral("data-unused")));
        QVERIFY2(passPresentation(p->processId()), "presentation, then the main window");
        QVERIFY(windows(p->processId(), QStringLiteral("Tavenor")).isEmpty()); // no error report
        QCOMPARE(currentFolder(p->processId()), QFileInfo(course).canonicalFilePath());
        closeMainWindow(p);
    }

    // The export's module is found where the package puts it, relative to the
    // installed program, and the installed course exports.
    void installedProgramExportsThroughItsModule()
    {
        QStringList modules;
        QDirIterator it(installed(QStringLiteral("usr/lib")), {QStringLiteral("tavenor-pdf.so")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            modules << it.next();
        QCOMPARE(modules.size(), 1);
        QVERIFY2(modules.first().endsWith(QLatin1String("/tavenor/tavenor-pdf.so")), qPrintable(modules.first()));

        const QString pdf = scratch.filePath(QStringLiteral("curso.pdf"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("export-home")));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(installed(QStringLiteral("usr/bin/tavenor")),
                {QStringLiteral("--export-pdf"), pdf, installed(QStringLiteral("usr/share/tavenor/course"))});
        QVERIFY(p.waitForFinished(180000));
        const QString out = QString::fromLocal8Bit(p.readAll());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(out));
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.read(5), QByteArray("%PDF-"));
    }

    void desktopEntryRunsAWritableCopyOfTheDemoCourse()
    {
        // The entry's command, as a desktop would run it: no Path, so from /.
        QSettings entry(installed(QStringLiteral("usr/share/applications/io.github.tavenor.Tavenor.desktop")),
                        QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QVERIFY(!entry.contains(QStringLiteral("Path")));
        QStringList command = entry.value(QStringLiteral("Exec")).toString().split(QLatin1Char(' '));
        QCOMPARE(command.takeFirst(), QStringLiteral("tavenor"));
        const QString exe = installed(QStringLiteral("usr/bin/tavenor"));
        const QString data = scratch.filePath(QStringLiteral("data"));
        const QString copy = data + QStringLiteral("/tavenor/course");

        Program *first = start(exe, command, QStringLiteral("/"), data);
        QVERIFY2(passPresentation(first->processId()), "presentation, then the main window");
        QCOMPARE(currentFolder(first->processId()), QFileInfo(copy).canonicalFilePath());
        QVERIFY(QFileInfo(copy + QStringLiteral("/indices.dat")).isWritable());
        QVERIFY(QFile::exists(copy + QStringLiteral("/doc/present.htm")));
        closeMainWindow(first);
        if (QTest::currentTestFailed())
            return;

        // The reader's changes stay: the copy is never made again.
        QFile outline(copy + QStringLiteral("/indices.dat"));
        QVERIFY(outline.open(QIODevice::Append));
        outline.write("Mis notas\n");
        outline.close();
        const QByteArray changed = [&] { QFile f(outline.fileName()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        Program *second = start(exe, command, QStringLiteral("/"), data);
        QVERIFY2(passPresentation(second->processId()), "presentation, then the main window");
        closeMainWindow(second);
        QFile again(outline.fileName());
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), changed);
    }
};

QTEST_GUILESS_MAIN(TavenorPackage)
#include "tavenor_package_test.moc"
