// The real program under openbox, driven by real X input: the page's context
// menu and copying from the page, and notes in the editor when the main
// window is closed under it.
#include "program.h"
#include "xwindows.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace xwindows;

namespace {

// Every window of `pid` that is mapped, menus included.
QStringList visibleWindows(qint64 pid)
{
    return command(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--pid"), QString::number(pid), QStringLiteral("")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Where the window's client area lies on the screen (xdotool's own answer is
// off by the frame under openbox).
QPoint position(const QString &window)
{
    const QString info = command(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const auto x = QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(info);
    const auto y = QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(info);
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}

void mouse(QPoint at, const QStringList &then)
{
    // Without --sync, which would wait for ever were the pointer there already.
    command(QStringLiteral("xdotool"), QStringList{QStringLiteral("mousemove"), QString::number(at.x()),
                                                   QString::number(at.y())} + then);
}

void keys(const QStringList &names)
{
    command(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + names);
}

} // namespace

class ReaderInput : public QObject {
    Q_OBJECT

    QProcess wm;
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir course;
    std::vector<std::unique_ptr<Program>> started;

    // The program on the course, past the box that says the video is missing.
    Program *startReady()
    {
        auto p = std::make_unique<Program>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        e.insert(QStringLiteral("HOME"), home.path());
        e.remove(QStringLiteral("XDG_DATA_HOME"));
        e.remove(QStringLiteral("XDG_CACHE_HOME"));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p->setProcessEnvironment(e);
        p->setWorkingDirectory(course.path());
        p->start(QStringLiteral(TAVENOR_EXE), {});
        p->waitForStarted();
        started.push_back(std::move(p));
        Program *program = started.back().get();
        (void)QTest::qWaitFor([&] { // the test sees it when no main window is found
            for (const Window &box : windows(program->processId(), QStringLiteral("Tavenor")))
                pressKeys(box.id, {QStringLiteral("Return")});
            return !mainWindows(program->processId()).isEmpty();
        }, 60000);
        QTest::qWait(2000); // the first page renders
        return program;
    }

private slots:
    void initTestCase()
    {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const auto write = [this](const QString &name, const QByteArray &bytes) {
            QFile f(course.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        QVERIFY(QDir(course.path()).mkdir(QStringLiteral("doc")));
        write(QStringLiteral("indices.dat"), "Uno\r\n");
        write(QStringLiteral("paginas.txt"), "present.htm\r\n");
        write(QStringLiteral("doc/present.htm"),
              "<html><head><title>Inicio</title></head><body style='margin:0'>"
              "<p style='font-size:40px;margin:0'>Palabra</p><p>Resto de la página.</p></body></html>");
        wm.start(QStringLiteral("openbox"), {});
        QVERIFY(wm.waitForStarted());
        QTest::qWait(500);
    }

    void cleanupTestCase()
    {
        wm.terminate();
        wm.waitForFinished(5000);
    }

    void cleanup() { endAll(started); }

    // A right click in the page maps one menu window (PopupMenu1, never the
    // engine's own as well), and Escape takes it away. A word selected in the
    // page goes to the clipboard with Ctrl+C and with the menu's "&Copy".
    // Nothing makes a downloads folder, and the engine's data lies in the
    // program's one folder under each user folder.
    void pageMenuAndCopy()
    {
        // What an earlier version kept under the application's name.
        const QString earlier = home.filePath(QStringLiteral(".local/share/Tavenor/QtWebEngine/tavenor"));
        QVERIFY(QDir().mkpath(earlier));
        QFile marker(earlier + QStringLiteral("/Visited Links"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        Program *p = startReady();
        const QList<Window> main = mainWindows(p->processId());
        QVERIFY(!main.isEmpty());
        const QPoint word = position(main.first().id) + QPoint(193 + 40, 34 + 20);

        const qsizetype before = visibleWindows(p->processId()).size();
        mouse(word + QPoint(200, 100), {QStringLiteral("click"), QStringLiteral("3")});
        QTest::qWait(1500);
        QCOMPARE(visibleWindows(p->processId()).size(), before + 1);
        keys({QStringLiteral("Escape")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(p->processId()).size(), before, 5000);

        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("antes"));
        mouse(word, {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
        QTest::qWait(500);
        keys({QStringLiteral("ctrl+c")});
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("Palabra"), 5000);

        clipboard->setText(QStringLiteral("antes"));
        mouse(word, {QStringLiteral("click"), QStringLiteral("3")});
        QTest::qWait(1000);
        QCOMPARE(visibleWindows(p->processId()).size(), before + 1);
        keys({QStringLiteral("c")}); // "&Copy"
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("Palabra"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(p->processId()).size(), before, 5000);

        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Downloads"))));
        // One folder per purpose, one spelling: the earlier data moved over.
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral(".local/share/tavenor/QtWebEngine/tavenor/Visited Links"))));
        for (const char *folder : {".local/share", ".cache"})
            QCOMPARE(QDir(home.filePath(QLatin1String(folder))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("tavenor")});
    }

    void closeMainWindowUnderTheEditor_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Yes: saved, both closed") << "Return" << false << true;
        QTest::newRow("No: both closed") << "n" << false << false;
        QTest::newRow("Cancelar: both stay") << "Escape" << true << false;
    }

    // Notes typed in the editor, then the main window's close button: the
    // editor asks before anything closes.
    void closeMainWindowUnderTheEditor()
    {
        QFETCH(QString, answer);
        QFETCH(bool, stillOpen);
        QFETCH(bool, saved);
        const QString notes = course.filePath(QStringLiteral("Editor de texto"));
        QFile::remove(notes);
        Program *p = startReady();
        typeNotesAndCloseMainWindow(p, answer);
        const qint64 pid = p->processId();
        if (stillOpen) {
            QTest::qWait(1500);
            QVERIFY(windows(pid, QStringLiteral("Confirm")).isEmpty());
            QCOMPARE(windows(pid, QStringLiteral("Editor de texto")).size(), 1);
            QCOMPARE(mainWindows(pid).size(), 1);
        } else {
            QVERIFY(p->waitForFinished(20000));
            QCOMPARE(p->exitCodeIgnoringLeakCheckerCrash(), 0);
        }
        QFile file(notes);
        QCOMPARE(file.exists(), saved);
        if (saved) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("mis notas"));
        }
    }

    // A course that ships its notes file as a link to one of the reader's
    // own files: saving the notes replaces the link, never the file.
    void notesNeverWriteThroughTheCoursesLink()
    {
        const QString notes = course.filePath(QStringLiteral("Editor de texto"));
        QFile::remove(notes);
        const QString own = home.filePath(QStringLiteral(".bashrc"));
        QFile shell(own);
        QVERIFY(shell.open(QIODevice::WriteOnly));
        shell.write("echo hola\n");
        shell.close();
        QVERIFY(QFile::link(own, notes));
        Program *p = startReady();
        typeNotesAndCloseMainWindow(p, QStringLiteral("Return"));
        QVERIFY(p->waitForFinished(20000));
        QVERIFY(shell.open(QIODevice::ReadOnly));
        QCOMPARE(shell.readAll(), QByteArray("echo hola\n"));
        QVERIFY(!QFileInfo(notes).isSymLink());
        QFile file(notes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("mis notas"));
        QFile::remove(notes);
    }

private:
    // Opens the editor from the main window's menu, types into it, closes the
    // main window by its title bar's button and answers the editor's question.
    void typeNotesAndCloseMainWindow(Program *p, const QString &answer)
    {
        const qint64 pid = p->processId();
        const QList<Window> main = mainWindows(pid);
        QVERIFY(!main.isEmpty());
        pressKeys(main.first().id, {QStringLiteral("alt+e"), QStringLiteral("Return")});
        QList<Window> editor;
        QVERIFY(QTest::qWaitFor([&] { return !(editor = windows(pid, QStringLiteral("Editor de texto"))).isEmpty(); }, 20000));
        QTest::qWait(500);
        command(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                            QStringLiteral("mis notas")});
        QTest::qWait(300);

        // The close button at the right end of the main window's title bar.
        const QPoint client = position(main.first().id);
        mouse(client + QPoint(main.first().size.width() - 10, -10), {QStringLiteral("click"), QStringLiteral("1")});
        QList<Window> question;
        QVERIFY2(QTest::qWaitFor([&] { return !(question = windows(pid, QStringLiteral("Confirm"))).isEmpty(); }, 10000),
                 "the editor asks");
        QTest::qWait(300);
        pressKeys(question.first().id, {answer});
    }
};

QTEST_MAIN(ReaderInput)
#include "reader_input_e2e_test.moc"
