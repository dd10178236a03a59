// The editor's commands through the real window: files, errors, format state.
#include "editortestsupport.h"
#include "fonts.h"
#include "rtf/rtf.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <QProcess>
#include <QScopeGuard>

#include <csignal>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tavenor;
using tavenor::test::EditorFixture;
using Answer = TForm3::Answer;

namespace {

// A file that cannot be opened reads as empty bytes, the same as an empty file. A check against
// empty content therefore does not prove that the file exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open is recorded as a test failure, but QVERIFY returns only from this helper and the
// calling test runs on. The bytes are flushed when f goes out of scope, so the file is complete
// once the call returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The text of an editor file as the editor would read it back.
QString textOf(const QString &path)
{
    QTextDocument doc;
    rtf::load(readAll(path), doc);
    return doc.toPlainText();
}

// Puts "plain BOLD italic\nsecond" with BOLD bold and italic italic into the editor.
void formattedText(EditorFixture &f)
{
    // Positions the tests rely on: "plain" 0 to 4, BOLD 6 to 9, "italic" 11 to 16, the line break
    // 17, "second" 18 to 23. Changing this string shifts the numbers used in many tests below.
    f.edit()->setPlainText(QStringLiteral("plain BOLD italic\nsecond"));
    QTextCursor c(f.edit()->document());
    c.setPosition(6);
    c.setPosition(10, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Merging sets just the weight and leaves every other property unset. Name, size and colour
    // thus still come from the editor's defaults, which the font tests depend on.
    c.mergeCharFormat(bold);
    c.setPosition(11);
    c.setPosition(17, QTextCursor::KeepAnchor);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    c.mergeCharFormat(italic);
}

// Style bits shown by the character at `position`.
int styleAt(EditorFixture &f, int position)
{
    // Reading a style moves the editor's selection to that one character. A caller that needs its
    // own selection afterwards must select again.
    f.select(position, position + 1);
    return f.window->selectionAttributes().style;
}

// Makes writes beyond `bytes` fail in this process, as on a full disk.
struct FileSizeLimit {
    // The limits in force before the change, both soft and hard, kept so that the destructor can
    // put them back.
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write call fails with an error instead, and the editor can report it. The
        // signal stays ignored after the object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        // Lowers the soft limit alone. The hard limit stays as it was, because a process without
        // privileges could not raise it again and the destructor would fail to restore the old
        // value.
        rlimit limit{bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit covers every file this process writes, not just the note, so the object should
    // live no longer than the save it is meant to disturb.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
};

} // namespace

// Drives the editor window's commands and checks the text, the files, the messages and the state
// of buttons and menu items. Qt Test runs the private slots in the order declared, and a slot
// ending in _data supplies the rows for the slot it is named after. Handlers are also called
// directly: Action1 is New, Action2 Open, Action3 Save, Action4 Save As, Action8 Undo, Action11
// the font command and Action12 alignment. Tests build their own windows, so they share just
// m_startDir.
class TestEditorCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void newCommand_data();
    void newCommand();
    void newKeepsTextWhenSaveFails();
    void closingKeepsTextWhenSaveFails();
    void savedOrNewTextClosesWithoutAsking();
    void undoAfterNew();
    void saveOpenRoundTrip();
    void freshSaveWritesToStartFolder();
    void openPlainText();
    void openErrors_data();
    void openErrors();
    void saveErrors_data();
    void saveErrors();
    void fontsNotInstalledKeepTheirNames();
    void saveInPlaceWhenFolderTakesNoNewFile_data();
    void saveInPlaceWhenFolderTakesNoNewFile();
    void saveNeverFollowsLinks_data();
    void saveNeverFollowsLinks();
    void realDialogsFollowLastFolder();
    void printWithoutPrinter();
    void printSubmitsWholeDocument();
    void fontCommand_data();
    void fontCommand();
    void alignment_data();
    void alignment();
    void styleToggleChangesOnlyItsBit_data();
    void styleToggleChangesOnlyItsBit();
    void togglesWithoutSelection();
    void formatStateFollowsCaret();

private:
    // The process's current folder before any test ran. Later tests compare against it to show
    // that saving and the file dialogs leave the current folder alone.
    QString m_startDir;
};

// Qt Test calls this once before the first test, so the font substitutes are in place before any
// window of these tests is built.
void TestEditorCommands::initTestCase()
{
    installFontSubstitutes();
    m_startDir = QDir::currentPath();
}

void TestEditorCommands::newCommand_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    // The answer travels as an int, which a test column can hold without registering the enum, and
    // is cast back before use. Closing the box counts as No: the text is emptied and the file is
    // left alone.
    QTest::newRow("Yes") << int(Answer::Yes) << true;
    QTest::newRow("No") << int(Answer::No) << false;
    QTest::newRow("box closed") << int(Answer::None) << false;
}

void TestEditorCommands::newCommand()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    EditorFixture f;
    f.edit()->setPlainText(QStringLiteral("viejo"));
    f.saveName = f.path(QStringLiteral("notas.rtf"));
    // The first Save As puts "viejo" in the file and gives the document its name. A later "nuevo"
    // in that file can then only come from answering Yes to New.
    f.run(&TForm3::Action4Execute);
    f.edit()->setPlainText(QStringLiteral("nuevo"));

    f.answer = Answer(answer);
    f.button("ToolButton6")->click();
    QCOMPARE(f.questions, 1);
    QCOMPARE(f.text(), QString());
    // New empties the text but keeps the file name in the title. That is why the Save further down
    // goes to the same file without a dialog.
    QCOMPARE(f.window->windowTitle(), f.path(QStringLiteral("notas.rtf")));
    QCOMPARE(textOf(f.path(QStringLiteral("notas.rtf"))), saved ? QStringLiteral("nuevo") : QStringLiteral("viejo"));
    QVERIFY(f.reports.isEmpty());

    // The question is asked again even though nothing changed; a Save after
    // New writes the emptied document over the named file.
    f.action("Nuevo1")->trigger();
    // The answer set above is still in force for this second question, so in the Yes row this New
    // saves as well.
    QCOMPARE(f.questions, 2);
    f.action("Salvar1")->trigger();
    QCOMPARE(textOf(f.path(QStringLiteral("notas.rtf"))), QString());
}

void TestEditorCommands::newKeepsTextWhenSaveFails()
{
    EditorFixture f;
    f.edit()->setPlainText(QStringLiteral("texto"));
    // The parent folder does not exist, so the file cannot be created whoever runs the test.
    const QString target = f.path(QStringLiteral("no-such-folder/notas.rtf"));
    f.saveName = target;
    f.run(&TForm3::Action4Execute);
    QCOMPARE(f.reports, QStringList{QStringLiteral("Cannot create file %1.").arg(target)});

    // The failed Save As has already named the document, so answering Yes tries the same path
    // again and adds a second report. New must give up at that point, before it clears the text.
    f.answer = Answer::Yes;
    f.button("ToolButton6")->click();
    QCOMPARE(f.reports.size(), 2);
    QCOMPARE(f.reports.last(), QStringLiteral("Cannot create file %1.").arg(target));
    QCOMPARE(f.text(), QStringLiteral("texto"));
}

// Closing with unsaved text, answered Yes, where the file cannot be written:
// the error is shown and the window stays open with its text.
void TestEditorCommands::closingKeepsTextWhenSaveFails()
{
    EditorFixture f;
    f.showAndFocus();
    // insertPlainText edits the document as typing would and marks it modified. setPlainText would
    // replace the content and leave it unmodified, so closing would have nothing to ask about.
    f.edit()->insertPlainText(QStringLiteral("texto")); // typed: unsaved
    const QString target = f.path(QStringLiteral("no-such-folder/notas.rtf"));
    // The title doubles as the document's file name. Setting it directly points the save at the
    // missing folder without going through a dialog.
    f.window->setWindowTitle(target);
    f.closingAnswer = Answer::Yes;
    // QWidget::close returns false when the window refuses the close event, which is how the test
    // learns that the window stayed open.
    QVERIFY(!f.window->close());
    QCOMPARE(f.closingQuestions, 1);
    QCOMPARE(f.reports, QStringList{QStringLiteral("Cannot create file %1.").arg(target)});
    // The pointer is tested first, so a window that was destroyed after all fails the check
    // instead of being dereferenced.
    QVERIFY(f.window && f.window->isVisible());
    QCOMPARE(f.text(), QStringLiteral("texto"));
}

// What was saved, opened or emptied by New has nothing to lose: the window
// closes without a question; a change after a save asks again.
void TestEditorCommands::savedOrNewTextClosesWithoutAsking()
{
    EditorFixture f;
    f.showAndFocus();
    f.edit()->setPlainText(QStringLiteral("texto"));
    // The window has no file yet, but Save asks nothing: it writes under the default name in the
    // start folder. After it, the text counts as saved.
    f.run(&TForm3::Action3Execute);
    QVERIFY(f.reports.isEmpty());
    f.edit()->insertPlainText(QStringLiteral(" más"));
    f.closingAnswer = Answer::Stay;
    QVERIFY(!f.window->close());
    QCOMPARE(f.closingQuestions, 1);

    f.run(&TForm3::Action1Execute); // New, answered No: emptied
    // The edit made after the save is still not on disk, but New has dropped it, so the window
    // closes. The count staying at 1 shows that no second question was asked.
    QVERIFY(f.window->close());
    QCOMPARE(f.closingQuestions, 1);
}

void TestEditorCommands::undoAfterNew()
{
    EditorFixture f;
    formattedText(f);
    // New has to empty the document through an undoable edit. Clearing it with setPlainText or
    // clear would wipe the undo history, and the single Undo below would have nothing to restore.
    f.run(&TForm3::Action1Execute);
    QCOMPARE(f.text(), QString());
    f.button("ToolButton15")->click();
    QCOMPARE(f.text(), QStringLiteral("plain BOLD italic\nsecond"));
    // Position 7 is inside BOLD and 12 inside "italic", so Undo is shown to bring back the
    // formatting along with the text.
    QCOMPARE(styleAt(f, 7), int(TextAttributes::Bold));
    QCOMPARE(styleAt(f, 12), int(TextAttributes::Italic));
}

void TestEditorCommands::saveOpenRoundTrip()
{
    EditorFixture f;
    formattedText(f);
    // Position 20 lies in "second" (18 to 23), so the alignment goes to the second paragraph
    // alone. The command is then called with the button as its sender, which is what tells it to
    // centre.
    f.moveTo(20);
    f.window->Action12Execute(f.button("ToolButton25")); // centre "second"
    // A name ending in .txt still receives RTF, and no extension is added.
    f.saveName = f.path(QStringLiteral("notas.txt"));
    f.button("ToolButton10")->click();
    // A window that has not been given a file proposes its default title as the name, and the
    // dialog is asked to start in the fixture's folder.
    QCOMPARE(f.proposedName, QStringLiteral("Editor de texto"));
    QCOMPARE(f.askedFolder, f.folder.path());
    QCOMPARE(f.window->windowTitle(), f.path(QStringLiteral("notas.txt")));
    QVERIFY(readAll(f.path(QStringLiteral("notas.txt"))).startsWith("{\\rtf1"));
    QVERIFY(f.reports.isEmpty());

    // A second window reads the file back, so what is checked below can only have come from the
    // disk and not from the state of the first window.
    EditorFixture g;
    g.edit()->setPlainText(QStringLiteral("se pierde"));
    g.openName = f.path(QStringLiteral("notas.txt"));
    g.button("ToolButton8")->click();
    QVERIFY(g.reports.isEmpty());
    QCOMPARE(g.window->windowTitle(), f.path(QStringLiteral("notas.txt")));
    QCOMPARE(g.text(), QStringLiteral("plain BOLD italic\nsecond"));
    QCOMPARE(styleAt(g, 2), 0);
    QCOMPARE(styleAt(g, 7), int(TextAttributes::Bold));
    QCOMPARE(styleAt(g, 12), int(TextAttributes::Italic));
    // The mask drops the vertical flags, leaving the horizontal alignment as the only thing
    // compared.
    QCOMPARE(g.edit()->document()->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    // Undo does not bring back the text the file replaced.
    g.run(&TForm3::Action8Execute);
    QCOMPARE(g.text(), QStringLiteral("plain BOLD italic\nsecond"));

    // Save As proposes the document's name; Save writes to it without asking.
    g.edit()->setPlainText(QStringLiteral("cambiado"));
    // With no name to give, the dialog counts as cancelled. The proposed name is still recorded,
    // and the file must keep its old text until Save is triggered.
    g.saveName.clear();
    g.run(&TForm3::Action4Execute);
    QCOMPARE(g.proposedName, f.path(QStringLiteral("notas.txt")));
    QCOMPARE(textOf(f.path(QStringLiteral("notas.txt"))), QStringLiteral("plain BOLD italic\nsecond"));
    g.action("Salvar1")->trigger();
    QCOMPARE(textOf(f.path(QStringLiteral("notas.txt"))), QStringLiteral("cambiado"));
}

void TestEditorCommands::freshSaveWritesToStartFolder()
{
    EditorFixture f;
    // A file of the default name is already there, so the test also shows that Save replaces it
    // without a question or an error.
    writeFile(f.path(QStringLiteral("Editor de texto")), "anterior");
    f.edit()->setPlainText(QStringLiteral("primera nota"));
    f.button("ToolButton9")->click();
    QVERIFY(f.reports.isEmpty());
    const QString saved = f.path(QStringLiteral("Editor de texto"));
    QVERIFY(readAll(saved).startsWith("{\\rtf1"));
    QCOMPARE(textOf(saved), QStringLiteral("primera nota"));
    // The note must reach the start folder by its full path, not by switching the current folder.
    // The next check makes sure that no copy landed in the current folder either.
    QCOMPARE(QDir::currentPath(), m_startDir);
    QVERIFY(!QFile::exists(QDir(m_startDir).filePath(QStringLiteral("Editor de texto"))));
}

void TestEditorCommands::openPlainText()
{
    EditorFixture f;
    // The three line ends are LF, CR and CRLF, giving four paragraphs. If CRLF were taken as two
    // breaks, an empty paragraph would appear and the count would be 5.
    writeFile(f.path(QStringLiteral("plano.txt")), "uno\ndos\rtres\r\ncuatro");
    f.openName = f.path(QStringLiteral("plano.txt"));
    f.run(&TForm3::Action2Execute);
    QVERIFY(f.reports.isEmpty());
    QCOMPARE(f.edit()->document()->blockCount(), 4);
    QCOMPARE(f.text(), QStringLiteral("uno\ndos\ntres\ncuatro"));
}

void TestEditorCommands::openErrors_data()
{
    // A name is taken relative to the fixture's folder unless it is an absolute path, which is
    // then used as it stands.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // %1: the chosen path
    QTest::newRow("missing") << "missing.rtf" << "Cannot open file %1.";
    QTest::newRow("folder") << "sub" << "Cannot open file %1.";
    // Reading this file fails with an I/O error from its first byte.
    QTest::newRow("read error") << "/proc/self/mem" << "Failed to Load Stream.";
    // Neither RTF nor text: a NUL byte outside UTF-16.
    QTest::newRow("binary") << "binary.dat" << "Failed to Load Stream.";
    // Not regular files: read at once as nothing, never waited on.
    QTest::newRow("named pipe") << "pipe.rtf" << "Cannot open file %1.";
    // /dev/zero never reaches an end, so an Open that followed the link and read on until the end
    // would not return.
    QTest::newRow("link to a device") << "zero.rtf" << "Cannot open file %1.";
    QTest::newRow("larger than 32 MiB") << "huge.rtf" << "El documento es demasiado grande (%1)";
    // Too long to lay out: refused at once, read as RTF or as text.
    const QString tooLong = rtf::tooLongParagraphMessage() + QLatin1Char('.');
    // The size limit on files is not what stops this one: 2 MiB is well below 32 MiB. The length
    // of the single paragraph is.
    QTest::newRow("one paragraph of 2 MiB") << "parrafo.rtf" << tooLong;
    QTest::newRow("nested groups shown as text") << "grupos.rtf" << tooLong;
    // The file repeats a line of 6 characters, line break included, 700,000 times. That makes
    // 4,200,000 characters, above the limit, although every paragraph is short.
    QTest::newRow("over 4,000,000 characters") << "largo.txt" << rtf::tooLongDocumentMessage() + QLatin1Char('.');
}

// Every row creates all the files and opens just the one it names. Whatever the reason for the
// refusal, there must be exactly one report, and the text and title must stay as they were.
void TestEditorCommands::openErrors()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    EditorFixture f;
    QDir(f.folder.path()).mkdir(QStringLiteral("sub"));
    // The length is passed because the data contains NUL bytes. Without it the array would end at
    // the first NUL, after 8 of the 16 bytes, and nothing binary of that kind would be left to
    // refuse.
    writeFile(f.path(QStringLiteral("binary.dat")), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // A plain blocking open of a pipe for reading waits until some process opens it for writing.
    // Nobody does here, so an Open that tried it would hang the test.
    QCOMPARE(mkfifo(QFile::encodeName(f.path(QStringLiteral("pipe.rtf"))).constData(), 0600), 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), f.path(QStringLiteral("zero.rtf"))));
    {
        QFile huge(f.path(QStringLiteral("huge.rtf")));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.write("{\\rtf1 ") == 7);
        // One byte above the limit is the smallest size that must be refused. The 7 bytes written
        // first make the file start like RTF, so its size is the reason for the refusal.
        QVERIFY(huge.resize(TForm3::MaxDocumentBytes + 1)); // sparse: costs no disk
    }
    writeFile(f.path(QStringLiteral("parrafo.rtf")), "{\\rtf1 " + QByteArray(2 * 1024 * 1024, 'a') + "}");
    // 1,100,000 groups are opened and none is closed, so the file is not well-formed RTF.
    writeFile(f.path(QStringLiteral("grupos.rtf")), "{\\rtf1 " + QByteArray(1100000, '{'));
    writeFile(f.path(QStringLiteral("largo.txt")), QByteArray("linea\n").repeated(700000));
    f.edit()->setPlainText(QStringLiteral("se queda"));
    // absoluteFilePath returns an absolute argument unchanged, so /proc/self/mem stays itself
    // while the other names land in the fixture's folder.
    f.openName = QDir(f.folder.path()).absoluteFilePath(name);
    f.run(&TForm3::Action2Execute);
    // arg is applied only where the message has a place for the path, because QString::arg prints
    // a warning when there is none.
    QCOMPARE(f.reports, QStringList{message.contains(QLatin1String("%1")) ? message.arg(f.openName) : message});
    QCOMPARE(f.text(), QStringLiteral("se queda"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Editor de texto"));
    QVERIFY(f.window->isVisible() || !f.window.isNull());
}

void TestEditorCommands::saveErrors_data()
{
    // The message depends on the stage that failed: "Cannot create" when no file could be made to
    // write to, "Failed to Save" when writing began and then stopped.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message"); // %1: the target path
    QTest::newRow("folder missing") << "missing" << "Cannot create file %1.";
    QTest::newRow("target is a folder") << "folder" << "Cannot create file %1.";
    QTest::newRow("read-only folder") << "readonly" << "Cannot create file %1.";
    QTest::newRow("disk full part-way") << "full" << "Failed to Save Stream.";
}

void TestEditorCommands::saveErrors()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    EditorFixture f;
    QDir dir(f.folder.path());
    QString target = dir.filePath(QStringLiteral("notas.rtf"));
    const QByteArray old = "{\\rtf1 old notes\\par}";
    if (how == QLatin1String("missing")) {
        target = dir.filePath(QStringLiteral("missing/notas.rtf"));
    } else if (how == QLatin1String("folder")) {
        dir.mkdir(QStringLiteral("notas.rtf"));
    } else {
        writeFile(target, old);
    }
    // Read and search rights for others matter when the test runs as root: the save is then made
    // under another user id, which must still be able to enter the folder.
    if (how == QLatin1String("readonly"))
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // The text alone is 4000 characters, so the file cannot fit in the 1000 bytes allowed in the
    // disk-full row and the write breaks off part-way.
    f.edit()->setPlainText(QString(4000, QLatin1Char('x')));
    f.saveName = target;
    {
        // The pointer stays null unless the row needs the limit. The inner block ends the limit
        // right after the save, so the checks below and the test's own output are not affected.
        std::unique_ptr<FileSizeLimit> limit;
        if (how == QLatin1String("full"))
            limit = std::make_unique<FileSizeLimit>(1000);
        // Folder permissions do not bind root: save as an ordinary user then.
        const bool dropRoot = how == QLatin1String("readonly") && geteuid() == 0;
        // Only the effective user id changes. The real id remains root, which is what allows the
        // switch back after the save.
        if (dropRoot)
            QVERIFY(seteuid(65534) == 0);
        f.run(&TForm3::Action4Execute);
        if (dropRoot)
            QVERIFY(seteuid(0) == 0);
    }
    // Write permission comes back before the checks, so that the folder can be emptied and removed
    // when the fixture is done.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(f.reports, QStringList{message.contains(QLatin1String("%1")) ? message.arg(target) : message});
    // Save As already named the document after the new file.
    QCOMPARE(f.window->windowTitle(), target);
    // The previous file is intact and no temporary file is left behind.
    if (how == QLatin1String("folder"))
        QVERIFY(QFileInfo(target).isDir());
    else if (how != QLatin1String("missing"))
        QCOMPARE(readAll(target), old);
    // Hidden files are listed too, so a leftover temporary file would be counted even if its name
    // began with a dot. The one file expected is the old note; the other two rows expect none.
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden).size(), how == QLatin1String("missing") || how == QLatin1String("folder") ? 0 : 1);
    QCOMPARE(f.text(), QString(4000, QLatin1Char('x')));
}

// Text in fonts the system lacks is shown in an installed face of the same
// class, yet the font commands see, and Save writes, the document's names.
void TestEditorCommands::fontsNotInstalledKeepTheirNames()
{
    EditorFixture f;
    const QString path = f.path(QStringLiteral("fuentes.rtf"));
    // The space after a control word belongs to the word, so the text is "uno dos": "uno" at 0 to
    // 2 in the missing font and "dos" at 4 to 6 in Arial.
    writeFile(path, "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Fuente Inexistente;}{\\f1\\fswiss Arial;}}"
                    "\\f0 uno \\f1 dos\\par}");
    f.openName = path;
    f.run(&TForm3::Action2Execute);
    QVERIFY(f.reports.isEmpty());
    f.select(0, 3);
    QCOMPARE(f.window->selectionAttributes().name, QStringLiteral("Fuente Inexistente"));
    // A cursor's format is that of the character before it, so position 1 reads the "u". The
    // document's own format holds the installed face, while selectionAttributes above gives the
    // name from the file.
    QTextCursor shown(f.edit()->document());
    shown.setPosition(1);
    QCOMPARE(shown.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("Liberation Serif")});
    // An installed (or mapped) face is shown under its own name.
    f.select(4, 7);
    QCOMPARE(f.window->selectionAttributes().name, QStringLiteral("Arial"));
    shown.setPosition(5);
    QCOMPARE(shown.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});

    f.run(&TForm3::Action3Execute);
    const QByteArray saved = readAll(path);
    // If the shown face were written instead, the original font name would be lost for good after
    // one Save. On failure the whole saved file is printed.
    QVERIFY2(saved.contains("Fuente Inexistente;") && !saved.contains("Liberation Serif"), saved.constData());
}

void TestEditorCommands::saveInPlaceWhenFolderTakesNoNewFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::newRow("read-only folder, writable file") << "readonly" << true << QString();
    QTest::newRow("immutable folder, existing file") << "immutable" << true << QString();
    QTest::newRow("immutable folder, new file") << "immutable" << false << "Cannot create file %1.";
    // The new text needs more room than the disk (here: the file size limit) allows.
    QTest::newRow("read-only folder, disk full") << "readonly-full" << true << "Failed to Save Stream.";
}

void TestEditorCommands::saveInPlaceWhenFolderTakesNoNewFile()
{
    QFETCH(QString, how);
    QFETCH(bool, fileExists);
    QFETCH(QString, message);
    EditorFixture f;
    QDir dir(f.folder.path());
    // Just this subfolder is locked. The fixture's own folder stays writable throughout.
    QVERIFY(dir.mkdir(QStringLiteral("locked")));
    const QString folder = dir.filePath(QStringLiteral("locked"));
    const QString target = folder + QStringLiteral("/notas.rtf");
    if (fileExists) {
        // The old content is longer than the new. If the save wrote over it without cutting the
        // file to the new length, the end of the old text would remain and the comparison below
        // would see it.
        writeFile(target, QByteArray("{\\rtf1 antiguo, bastante m\\'e1s largo que lo nuevo\\par}"));
        // Qt keeps one hex digit for each class of user, with 4 for read and 2 for write. 0x6666
        // therefore lets everybody read and write the file, including the user id the save may
        // switch to.
        QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(0x6666)));
    }
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                   | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                   | QFileDevice::ExeOther;
    // The fixture's folder must be open to others as well, since the other user id has to pass
    // through it to reach the locked one.
    QVERIFY(QFile::setPermissions(dir.path(), all));
    // An ordinary user cannot add to a read-only folder; root cannot add to an
    // immutable one (chattr +i, which needs root and ext2/3/4 or the like).
    const bool full = how.endsWith(QLatin1String("-full"));
    // Dropping the 5 characters of "-full" turns "readonly-full" into "readonly", so both rows
    // share one setup and differ only in the size limit.
    if (full)
        how.chop(5);
    // An immutable folder refuses new files even to root, so those rows keep the user id. The
    // read-only rows need it lowered, or the folder would accept the file.
    const bool asUser = how == QLatin1String("readonly") && geteuid() == 0;
    if (how == QLatin1String("readonly")) {
        QVERIFY(QFile::setPermissions(folder, all & ~QFileDevice::WriteOwner));
    } else if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0) {
        // Reached only by the immutable rows. A missing chattr program also gives a nonzero
        // result, so these rows are skipped there too rather than failed.
        QSKIP("this folder cannot be made immutable here");
    }
    // A failing check returns from the test at once, so unlocking is tied to the scope. The guard
    // is declared after f and is therefore destroyed first, leaving the folder removable by the
    // time the fixture goes. In the read-only rows the chattr call has nothing to undo, and its
    // result is ignored.
    const auto unlock = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
        QFile::setPermissions(folder, all | QFileDevice::WriteOther);
    });

    const QByteArray old = fileExists ? readAll(target) : QByteArray();
    f.edit()->setPlainText(full ? QString(4000, QLatin1Char('n')) : QStringLiteral("nuevo"));
    f.saveName = target;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (full)
            limit = std::make_unique<FileSizeLimit>(1000);
        if (asUser)
            QVERIFY(seteuid(65534) == 0);
        f.run(&TForm3::Action4Execute);
        if (asUser)
            QVERIFY(seteuid(0) == 0);
    }

    // Joining the reports gives an empty string when there are none, so a single comparison covers
    // success and failure, and an unexpected report shows its text.
    QCOMPARE(f.reports.join(u'\n'), message.isEmpty() ? QString() : message.arg(target));
    // A save that could not create the file must not leave an empty or partial one behind.
    if (!fileExists) {
        QVERIFY(!QFile::exists(target));
        return;
    }
    if (!message.isEmpty()) {
        // A failed save leaves the old file exactly as it was, and the text in the window.
        QCOMPARE(readAll(target), old);
        QCOMPARE(f.text(), QString(4000, QLatin1Char('n')));
        return;
    }
    // Written in place, whole, and nothing else left in the folder.
    QTextDocument saved;
    rtf::read(readAll(target), saved);
    QCOMPARE(saved.toPlainText(), QStringLiteral("nuevo"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("notas.rtf")});
}

// A note named like a link the folder holds: Save replaces the link with the
// note and never writes where it points; where the folder takes no new file,
// the link is refused.
void TestEditorCommands::saveNeverFollowsLinks_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::newRow("writable folder") << true << QString();
    QTest::newRow("read-only folder") << false << "Cannot create file %1.";
}

void TestEditorCommands::saveNeverFollowsLinks()
{
    QFETCH(bool, folderWritable);
    QFETCH(QString, message);
    EditorFixture f;
    QDir dir(f.folder.path());
    QVERIFY(dir.mkdir(QStringLiteral("curso")));
    const QString folder = dir.filePath(QStringLiteral("curso"));
    const QString outside = dir.filePath(QStringLiteral("bashrc"));
    const QByteArray shellText = "echo hola\n";
    writeFile(outside, shellText);
    // The file outside is writable by everybody. If Save followed the link, the write would
    // succeed and the comparison of its content below would fail.
    QVERIFY(QFile::setPermissions(outside, QFileDevice::Permissions(0x6666)));
    const QString target = folder + QStringLiteral("/Editor de texto");
    // The link carries the default name of a new document, so even a first Save that asks nothing
    // could meet it in the folder.
    QVERIFY(QFile::link(outside, target));
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                   | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                   | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(dir.path(), all));
    if (!folderWritable)
        QVERIFY(QFile::setPermissions(folder, all & ~QFileDevice::WriteOwner));
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(folder, all); });
    // The user id is lowered only where the folder is meant to refuse. The writable folder belongs
    // to the user running the test and has no write right for others.
    const bool asUser = !folderWritable && geteuid() == 0;

    f.edit()->setPlainText(QStringLiteral("mis notas"));
    f.saveName = target;
    if (asUser)
        QVERIFY(seteuid(65534) == 0);
    f.run(&TForm3::Action4Execute);
    if (asUser)
        QVERIFY(seteuid(0) == 0);

    QCOMPARE(f.reports.join(u'\n'), message.isEmpty() ? QString() : message.arg(target));
    QCOMPARE(readAll(outside), shellText);
    // In the writable folder the link has been replaced by a regular file. In the read-only one it
    // must still be there, since removing a link needs write access to its folder.
    QCOMPARE(QFileInfo(target).isSymLink(), !folderWritable);
    if (folderWritable)
        QCOMPARE(textOf(target), QStringLiteral("mis notas"));
    // Adding the System flag also lists entries that are not ordinary files. The single entry is
    // the note or the link, so no temporary file was left.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

// Builds the window without the fixture so that the real file dialogs open, and operates them from
// timers while the command waits for them.
void TestEditorCommands::realDialogsFollowLastFolder()
{
    QTemporaryDir start, other;
    writeFile(QDir(other.path()).filePath(QStringLiteral("a.rtf")), "{\\rtf1 abierto\\par}");
    QPointer<TForm3> w = new TForm3(start.path());
    QStringList reports;
    // The sink holds a reference to the local list, so it has to be replaced before this function
    // returns.
    ErrorReport::setSink([&](const QString &t) { reports << t; });

    // Open: the dialog starts in the start folder; a file is chosen elsewhere.
    QString openDir;
    // The command blocks while its dialog is open, so the timer must be set beforehand. It fires
    // in the dialog's own event loop. If no dialog is there, openDir stays empty and the
    // comparison below fails.
    QTimer::singleShot(0, w, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        openDir = d->directory().absolutePath();
        d->selectFile(QDir(other.path()).filePath(QStringLiteral("a.rtf")));
        // accept is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(d)->accept();
    });
    runHandler([&] { w->Action2Execute(); });
    QCOMPARE(openDir, QDir(start.path()).absolutePath());
    QCOMPARE(w->richEdit()->toPlainText(), QStringLiteral("abierto"));
    // Choosing a file elsewhere moves the window's last folder there, and the Save As below starts
    // from it.
    QCOMPARE(w->lastFolder(), QDir(other.path()).absolutePath());
    QCOMPARE(QDir::currentPath(), m_startDir);

    // Save As: the dialog starts in the folder of the last file and proposes the name.
    QString saveDir, proposed;
    QTimer::singleShot(0, w, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        saveDir = d->directory().absolutePath();
        // value(0) yields an empty string if nothing is selected, where indexing an empty list
        // would be an error.
        proposed = d->selectedFiles().value(0);
        d->selectFile(QDir(other.path()).filePath(QStringLiteral("b.rtf")));
        static_cast<QDialog *>(d)->accept();
    });
    runHandler([&] { w->Action4Execute(); });
    QCOMPARE(saveDir, QDir(other.path()).absolutePath());
    QCOMPARE(proposed, QDir(other.path()).filePath(QStringLiteral("a.rtf")));
    QCOMPARE(textOf(QDir(other.path()).filePath(QStringLiteral("b.rtf"))), QStringLiteral("abierto"));
    QCOMPARE(QDir::currentPath(), m_startDir);

    // A fresh window's relative name goes to its start folder, wherever the
    // process's current folder is.
    TForm3 fresh(start.path());
    QTimer::singleShot(0, &fresh, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        proposed = d->selectedFiles().value(0);
        // Cancelling must leave the document unnamed, which the title check below confirms. The
        // dialog is needed only for the name it proposes.
        d->reject();
    });
    runHandler([&] { fresh.Action4Execute(); });
    QCOMPARE(proposed, QDir(start.path()).filePath(QStringLiteral("Editor de texto")));
    QCOMPARE(fresh.windowTitle(), QStringLiteral("Editor de texto"));
    QVERIFY(reports.isEmpty());
    ErrorReport::setSink({});
    delete w;
}

// Both the toolbar button and the menu item must end in the same report and leave the text alone.
// The result depends on the environment that main sets up.
void TestEditorCommands::printWithoutPrinter()
{
    // main() points CUPS at a server that does not exist.
    EditorFixture f;
    f.edit()->setPlainText(QStringLiteral("para imprimir"));
    f.button("ToolButton12")->click();
    QCOMPARE(f.reports, QStringList{QStringLiteral("There is no default printer currently selected.")});
    QCOMPARE(f.text(), QStringLiteral("para imprimir"));
    f.action("Imprimir1")->trigger();
    QCOMPARE(f.reports.size(), 2);
}

void TestEditorCommands::printSubmitsWholeDocument()
{
    EditorFixture f;
    // Text with no attributes of its own is printed as the editor shows it.
    TextAttributes bold = f.window->defaultAttributes();
    // Everything but the style is copied from the defaults, so bold is the only difference the
    // printed text can show.
    bold.style = TextAttributes::Bold;
    f.window->getFont = [&](TextAttributes &a) {
        a = bold;
        return true;
    };
    // 300 line breaks and a last word make 301 paragraphs, so a document cut short would lose
    // "fin". With nothing selected, the font command that follows changes the defaults and not the
    // text itself.
    f.edit()->setPlainText(QString(300, QLatin1Char('\n')) + QStringLiteral("fin"));
    f.run(&TForm3::Action11Execute);
    // The file name alone has 40 characters, more than the 31 a print job keeps, so the check
    // below shows that the title is handed over uncut.
    f.saveName = f.path(QString(40, QLatin1Char('n')));
    f.run(&TForm3::Action4Execute);
    QString title, text;
    bool allBold = true;
    int calls = 0;
    f.window->printDocument = [&](const QTextDocument &doc, const QString &t) {
        ++calls;
        title = t;
        text = doc.toPlainText();
        // fontWeight reports normal when the format has no weight of its own. The loop thus shows
        // that the document handed to the printer carries the default style explicitly. Empty
        // paragraphs have no fragments, so "fin" is what gets checked.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                allBold = allBold && it.fragment().charFormat().fontWeight() == QFont::Bold;
    };
    f.button("ToolButton12")->click();
    QCOMPARE(calls, 1);
    QCOMPARE(title, f.saveName); // PrintJob cuts it to 31 characters
    QCOMPARE(text, f.text());
    QVERIFY(allBold);
    QVERIFY(f.reports.isEmpty());
}

void TestEditorCommands::fontCommand_data()
{
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("selection") << true << true;
    QTest::newRow("no selection") << false << true;
    QTest::newRow("cancelled") << true << false;
}

void TestEditorCommands::fontCommand()
{
    QFETCH(bool, selection);
    QFETCH(bool, confirmed);
    EditorFixture f;
    f.showAndFocus();
    formattedText(f); // "plain BOLD italic\nsecond"
    if (selection)
        f.select(6, 10); // BOLD
    else
        f.moveTo(5);
    TextAttributes chosen;
    chosen.name = QStringLiteral("Liberation Mono");
    chosen.size = 14;
    chosen.color = QColor(Qt::red);
    chosen.style = TextAttributes::Italic | TextAttributes::StrikeOut;
    // Stands in for the font dialog: the attributes arrive by reference, are replaced on
    // confirmation, and the result tells the command whether to apply them.
    f.font = [&](TextAttributes &a) {
        if (confirmed)
            a = chosen;
        return confirmed;
    };
    const QString before = f.edit()->toHtml();
    const TextAttributes defaults = f.window->defaultAttributes();
    // Focus is taken away first, so that finding it in the text afterwards proves the command put
    // it there.
    f.edit()->clearFocus();
    f.button("ToolButton31")->click();

    // The dialog was given the selection attributes.
    QCOMPARE(f.fontShown.style, selection ? int(TextAttributes::Bold) : 0);
    QCOMPARE(f.fontShown.name, QStringLiteral("MS Sans Serif"));
    QCOMPARE(f.fontShown.size, 8.0);
    // The focus is back in the text.
    QCOMPARE(f.window->focusWidget(), f.edit());

    if (!confirmed) {
        QCOMPARE(f.edit()->toHtml(), before);
        return;
    }
    if (selection) {
        // Only the selected text changes; the defaults stay.
        QCOMPARE(f.window->defaultAttributes(), defaults);
        f.select(6, 10);
        // The chosen style replaces the old one entirely: BOLD ends up italic and struck out, and
        // no longer bold.
        QCOMPARE(f.window->selectionAttributes(), chosen);
        // One character from "plain" and the space right after BOLD show that the change stops at
        // both edges of the selection.
        f.select(2, 3);
        QCOMPARE(f.window->selectionAttributes().name, QStringLiteral("MS Sans Serif"));
        f.select(10, 11);
        QCOMPARE(f.window->selectionAttributes().size, 8.0);
    } else {
        // The defaults change: text with no attributes of its own shows them,
        // and so does what is typed next.
        QCOMPARE(f.window->defaultAttributes().name, chosen.name);
        QCOMPARE(f.window->defaultAttributes().size, chosen.size);
        QCOMPARE(f.window->selectionAttributes(), chosen);
        // The "z" goes in at position 5 and moves everything after it by one, so BOLD now starts
        // at 7. The selections below use the shifted positions.
        QTest::keyClicks(f.edit(), QStringLiteral("z"));
        QCOMPARE(f.text().left(7), QStringLiteral("plainz "));
        // A new cursor stands at the start of the document, where the text has no attributes of
        // its own. Its effective font must therefore come from the defaults just changed.
        QCOMPARE(TextAttributes::effective(QTextCursor(f.edit()->document()).charFormat(), f.edit()->document()->defaultFont(), f.window->defaultAttributes().color).name, chosen.name);
        f.select(5, 6);
        QCOMPARE(f.window->selectionAttributes(), chosen);
        f.select(7, 8); // BOLD keeps its own weight and takes the rest
        QCOMPARE(f.window->selectionAttributes().style, chosen.style | TextAttributes::Bold);
        QCOMPARE(f.window->selectionAttributes().name, chosen.name);
    }
    // What is written carries the attributes the text shows.
    f.saveName = f.path(QStringLiteral("fuente.rtf"));
    f.run(&TForm3::Action4Execute);
    EditorFixture g;
    g.openName = f.saveName;
    g.run(&TForm3::Action2Execute);
    // This position is inside BOLD in both cases: the "O" where the text is unchanged, the "B"
    // where a "z" was typed before it.
    g.select(7, 8);
    QCOMPARE(g.window->selectionAttributes().name, chosen.name);
    QCOMPARE(g.window->selectionAttributes().color, QColor(Qt::red));
}

void TestEditorCommands::alignment_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("alignment");
    // The number is the editor's own order, 0 left, 1 right and 2 centre, which also indexes the
    // arrays in the test. The button names do not follow that order.
    QTest::newRow("ToolButton23") << "ToolButton23" << 1;
    QTest::newRow("ToolButton24") << "ToolButton24" << 0;
    QTest::newRow("ToolButton25") << "ToolButton25" << 2;
    QTest::newRow("Left1") << "Left1" << 0;
    QTest::newRow("Right1") << "Right1" << 1;
    QTest::newRow("center1") << "center1" << 2;
}

void TestEditorCommands::alignment()
{
    QFETCH(QString, sender);
    QFETCH(int, alignment);
    EditorFixture f;
    f.showAndFocus();
    f.edit()->setPlainText(QStringLiteral("uno\ndos\ntres"));
    QTextCursor c(f.edit()->document());
    c.setPosition(2); // start from a paragraph that is aligned otherwise
    f.edit()->setTextCursor(c);
    // The first paragraph starts right-aligned when centre is expected and centred otherwise, so a
    // command that did nothing would fail in every row.
    f.edit()->setAlignment(alignment == 2 ? Qt::AlignRight : Qt::AlignHCenter);
    f.select(1, 5); // "no\nd": the first two paragraphs
    const QByteArray name = sender.toLatin1();
    // The control is looked up as a tool button first. If there is none of that name, it is a menu
    // action and is triggered instead of clicked.
    if (auto *b = f.window->findChild<QToolButton *>(sender))
        QTest::mouseClick(b, Qt::LeftButton);
    else
        f.action(name.constData())->trigger();

    const Qt::Alignment expected[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    QTextDocument *doc = f.edit()->document();
    QCOMPARE(doc->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, expected[alignment]);
    QCOMPARE(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, expected[alignment]);
    // The third paragraph is outside the selection and must keep its default alignment.
    QCOMPARE(doc->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    const char *items[] = {"Left1", "Right1", "center1"};
    const char *buttons[] = {"ToolButton24", "ToolButton23", "ToolButton25"};
    // Both arrays are in alignment order, so exactly the entry at the expected index may be on.
    // The menu shows this as checked, the toolbar as a button held down.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(f.action(items[i])->isChecked(), i == alignment);
        QCOMPARE(f.button(buttons[i])->isDown(), i == alignment);
    }
    QVERIFY(f.reports.isEmpty());

    // Run from the plain action, the command sets no alignment and the format
    // state comes back from the text.
    f.action("Action12")->trigger();
    QCOMPARE(f.window->paragraphAlignment(), alignment);
    QVERIFY(f.action(items[alignment])->isChecked());
}

void TestEditorCommands::styleToggleChangesOnlyItsBit_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("bit");
    QTest::newRow("Negrita1") << "Negrita1" << int(TextAttributes::Bold);
    QTest::newRow("ToolButton27") << "ToolButton27" << int(TextAttributes::Bold);
    QTest::newRow("Cursiva1") << "Cursiva1" << int(TextAttributes::Italic);
    QTest::newRow("ToolButton28") << "ToolButton28" << int(TextAttributes::Italic);
    QTest::newRow("Subrayado1") << "Subrayado1" << int(TextAttributes::Underline);
    QTest::newRow("ToolButton29") << "ToolButton29" << int(TextAttributes::Underline);
}

void TestEditorCommands::styleToggleChangesOnlyItsBit()
{
    QFETCH(QString, control);
    QFETCH(int, bit);
    EditorFixture f;
    f.showAndFocus();
    f.edit()->setPlainText(QStringLiteral("abcdef"));
    // "abcd" bold italic, "cd" also struck out.
    f.select(0, 4);
    f.edit()->mergeCurrentCharFormat(TextAttributes::styleFormat(TextAttributes::Bold | TextAttributes::Italic, TextAttributes::Bold | TextAttributes::Italic));
    f.select(2, 4);
    // The strike-out covers half of the later selection, so the toggle works on text of mixed
    // styles and must not even them out.
    f.edit()->mergeCurrentCharFormat(TextAttributes::styleFormat(TextAttributes::StrikeOut, TextAttributes::StrikeOut));
    const int base = TextAttributes::Bold | TextAttributes::Italic;
    const QByteArray name = control.toLatin1();
    // Selects again on every call, because styleAt leaves a single character selected.
    auto toggle = [&] {
        f.select(0, 4);
        if (auto *b = f.window->findChild<QToolButton *>(control))
            QTest::mouseClick(b, Qt::LeftButton);
        else
            f.action(name.constData())->trigger();
    };

    toggle();
    // XOR gives the expected style for each row: for bold, bold italic becomes italic; for
    // underline, which was not set, it becomes bold italic underlined.
    QCOMPARE(styleAt(f, 0), base ^ bit);
    QCOMPARE(styleAt(f, 2), (base ^ bit) | TextAttributes::StrikeOut);
    // The "e" comes right after the selection and must stay plain.
    QCOMPARE(styleAt(f, 4), 0);
    toggle();
    QCOMPARE(styleAt(f, 0), base);
    QCOMPARE(styleAt(f, 3), base | TextAttributes::StrikeOut);
    QVERIFY(f.reports.isEmpty());
}

void TestEditorCommands::togglesWithoutSelection()
{
    EditorFixture f;
    f.showAndFocus();
    QTest::keyClicks(f.edit(), QStringLiteral("a"));
    // With nothing selected, the toggle sets the format for what is typed next: "a" stays as it
    // was, "b" comes out bold, and "c" is plain again after the second click.
    f.button("ToolButton27")->click();
    QVERIFY(f.action("Negrita1")->isChecked());
    QVERIFY(f.button("ToolButton27")->isDown());
    QTest::keyClicks(f.edit(), QStringLiteral("b"));
    f.button("ToolButton27")->click();
    QVERIFY(!f.action("Negrita1")->isChecked());
    QVERIFY(!f.button("ToolButton27")->isDown());
    QTest::keyClicks(f.edit(), QStringLiteral("c"));
    QCOMPARE(f.text(), QStringLiteral("abc"));
    QCOMPARE(styleAt(f, 1) & TextAttributes::Bold, int(TextAttributes::Bold));
    QCOMPARE(styleAt(f, 2) & TextAttributes::Bold, 0);
}

void TestEditorCommands::formatStateFollowsCaret()
{
    EditorFixture f;
    f.showAndFocus();
    formattedText(f); // "plain BOLD italic\nsecond"
    f.moveTo(19);
    f.edit()->setAlignment(Qt::AlignRight);
    struct Case {
        int position;
        bool bold, italic, right;
    };
    // The carets fall in "plain", BOLD, "italic" and the right-aligned "second". The last case
    // goes back to "plain" to show that the indicators also switch off again.
    const Case cases[] = {{3, false, false, false}, {8, true, false, false},
                          {13, false, true, false}, {20, false, false, true}, {2, false, false, false}};
    for (const Case &c : cases) {
        QTextCursor cursor = f.edit()->textCursor();
        cursor.setPosition(c.position);
        f.edit()->setTextCursor(cursor);
        QCOMPARE(f.action("Negrita1")->isChecked(), c.bold);
        QCOMPARE(f.button("ToolButton27")->isDown(), c.bold);
        QCOMPARE(f.action("Cursiva1")->isChecked(), c.italic);
        QCOMPARE(f.button("ToolButton28")->isDown(), c.italic);
        QCOMPARE(f.action("Right1")->isChecked(), c.right);
        QCOMPARE(f.button("ToolButton23")->isDown(), c.right);
        QCOMPARE(f.action("Left1")->isChecked(), !c.right);
    }
    // Keys that move the caret update it too.
    f.moveTo(6);
    // At position 6 the caret still takes the format of the space before BOLD. One step right puts
    // it after the "B", so bold must turn on.
    QTest::keyClick(f.edit(), Qt::Key_Right);
    QVERIFY(f.action("Negrita1")->isChecked());
    QTest::keyClick(f.edit(), Qt::Key_Home);
    QVERIFY(!f.action("Negrita1")->isChecked());
    // And so does a selection made with the keyboard.
    QTest::keyClick(f.edit(), Qt::Key_Down);
    QVERIFY(f.action("Right1")->isChecked());
}

int main(int argc, char **argv)
{
    // Printing must find no default printer, whatever this machine has.
    QTemporaryDir home;
    // An empty home folder keeps the user's own printer settings, which CUPS reads from there, out
    // of the tests.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    // PRINTER and LPDEST can name a default printer by themselves, so both must go for the tests
    // without a printer to hold.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    // The application is created after the environment is set, so nothing Qt starts up can have
    // read the old values.
    QApplication app(argc, argv);
    TestEditorCommands test;
    // qExec returns the number of failed tests, so the exit code is zero only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorcommands.moc"
