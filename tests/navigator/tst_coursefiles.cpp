// Loading the course files from a folder: the loaders and their error texts.

#include "course.h"
#include "outlinemodel.h"
#include "error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tavenor;
using namespace tavenor::course;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

QStringList texts(const OutlineModel &model)
{
    QStringList out;
    for (const OutlineEntry &e : model.entries())
        out << e.text;
    return out;
}

QList<int> images(const OutlineModel &model)
{
    QList<int> out;
    for (const OutlineEntry &e : model.entries())
        out << e.image;
    return out;
}

// The focus-entry sequence of the navigator: outline, then a fresh page list.
void reload(const QString &folder, OutlineModel &model, QStringList &pageList)
{
    loadIndex(folder, model);
    pageList = QStringList();
    loadPages(folder, pageList);
}

} // namespace

class TestCourseFiles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void loadsBothFiles();
    void emptyFiles();
    void indexCannotBeOpened_data();
    void indexCannotBeOpened();
    void levelErrorKeepsPartialTree();
    void pageListErrors_data();
    void pageListErrors();
    void pageListUnreadable();
    void pageListOpenErrors();
    void onlyRegularFilesOfCourseSize_data();
    void onlyRegularFilesOfCourseSize();
    void byteOrderMarkIsNotText();
    void longEntryIsCutWhereShown();
    void shownTextOfLongEntries_data();
    void shownTextOfLongEntries();
    void reloadTakesEachFilesEncoding();
    void textsAreReadBackFromTheFile();
    void textsAfterTheFileChanged();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
    QString file(const char *name) const { return m_dir->filePath(QString::fromLatin1(name)); }
};

void TestCourseFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCourseFiles::loadsBothFiles()
{
    // Windows-style files: CR LF, Windows-1252.
    writeFile(file("indices.dat"), "Introducci\xf3n\r\n\tB\r\n\t\tC\r\n\t\tD\r\n E\r\nF\r\n");
    writeFile(file("paginas.txt"), "intro.htm\r\nb.htm\r\nc.htm\r\nd.htm\r\ne.htm \r\nf.htm\r\nextra.htm\r\n");

    OutlineModel model;
    QStringList pageList{"old.htm"};
    reload(dir(), model, pageList);
    QCOMPARE(texts(model), (QStringList{QStringLiteral(u"Introducción"), "B", "C", "D", "E", "F"}));
    QCOMPARE(images(model), (QList<int>{0, 2, 8, 8, 8, 8}));
    QCOMPARE(pageList, (QStringList{"intro.htm", "b.htm", "c.htm", "d.htm", "e.htm ", "f.htm",
                                    "extra.htm"}));

    // A reload starts from scratch.
    writeFile(file("indices.dat"), "X\nY");
    writeFile(file("paginas.txt"), "x.htm\ry.htm");
    reload(dir(), model, pageList);
    QCOMPARE(texts(model), (QStringList{"X", "Y"}));
    QCOMPARE(pageList, (QStringList{"x.htm", "y.htm"}));
}

void TestCourseFiles::emptyFiles()
{
    writeFile(file("indices.dat"), "");
    writeFile(file("paginas.txt"), "");
    OutlineModel model;
    model.setEntries({OutlineEntry{QStringLiteral("old")}});
    QStringList pageList{"old.htm"};
    reload(dir(), model, pageList);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(pageList.isEmpty());
}

void TestCourseFiles::indexCannotBeOpened_data()
{
    QTest::addColumn<bool>("asDirectory");
    QTest::newRow("missing") << false;
    QTest::newRow("a directory") << true;
}

void TestCourseFiles::indexCannotBeOpened()
{
    QFETCH(bool, asDirectory);
    if (asDirectory)
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("indices.dat")));
    writeFile(file("paginas.txt"), "a.htm\r\n");

    OutlineModel model;
    model.setEntries({OutlineEntry{QStringLiteral("kept")}});
    QStringList pageList{"kept.htm"};
    QCOMPARE(errorOf([&] { reload(dir(), model, pageList); }),
             QStringLiteral("Cannot open file indices.dat"));
    QCOMPARE(texts(model), QStringList{"kept"});
    QCOMPARE(pageList, QStringList{"kept.htm"});
}

void TestCourseFiles::levelErrorKeepsPartialTree()
{
    writeFile(file("indices.dat"), "\t\tA\r\n\tB\r\n\tC\r\n\t\t\tx\r\nD\r\n");
    writeFile(file("paginas.txt"), "a\r\nb\r\n");
    OutlineModel model;
    QStringList pageList{"kept.htm"};
    QCOMPARE(errorOf([&] { reload(dir(), model, pageList); }),
             QStringLiteral("Invalid level (3) for item \"x\""));
    QCOMPARE(texts(model), (QStringList{"A", "B", "C"}));
    QCOMPARE(images(model), (QList<int>{0, 0, 0}));
    QCOMPARE(model.entry(2).parent, 0);
    QCOMPARE(model.entry(2).row, 1);
    QCOMPARE(pageList, QStringList{"kept.htm"});
}

void TestCourseFiles::pageListErrors_data()
{
    QTest::addColumn<QString>("folderKind");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << "missing" << "File not found";
    QTest::newRow("a directory") << "directory" << "File access denied";
}

void TestCourseFiles::pageListErrors()
{
    QFETCH(QString, folderKind);
    QFETCH(QString, error);
    writeFile(file("indices.dat"), "A\r\n\tB\r\n");
    if (folderKind == QLatin1String("directory"))
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("paginas.txt")));

    OutlineModel model;
    QStringList pageList{"old.htm"};
    QCOMPARE(errorOf([&] { reload(dir(), model, pageList); }), error);
    // The tree is loaded with its icons; the page list is the fresh, empty one.
    QCOMPARE(texts(model), (QStringList{"A", "B"}));
    QCOMPARE(images(model), (QList<int>{0, 8}));
    QVERIFY(pageList.isEmpty());
}

void TestCourseFiles::pageListUnreadable()
{
    writeFile(file("paginas.txt"), "a.htm\r\n");
    QVERIFY(QFile::setPermissions(file("paginas.txt"), QFileDevice::Permissions()));
    // The folder stays open to everybody: the file's own mode is what refuses the read.
    QVERIFY(QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                             | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                             | QFileDevice::ExeGroup));
    // root reads any file; take an ordinary user's file-system identity for the open.
    const bool root = geteuid() == 0;
    if (root) {
        setfsuid(65534);
        if (setfsuid(uid_t(-1)) != 65534)
            QSKIP("cannot change the file-system user id");
    }
    QStringList pageList;
    const QString message = errorOf([&] { loadPages(dir(), pageList); });
    if (root)
        setfsuid(0);
    QCOMPARE(message, QStringLiteral("File access denied"));
    QVERIFY(pageList.isEmpty());

}

void TestCourseFiles::pageListOpenErrors()
{
    writeFile(file("paginas.txt"), "a.htm\r\n");
    QStringList pageList;

    // A folder path through a file, or a name too long: not a valid file name.
    QCOMPARE(errorOf([&] { loadPages(file("paginas.txt"), pageList); }),
             QStringLiteral("Invalid filename"));
    QCOMPARE(errorOf([&] { loadPages(dir() + u'/' + QString(300, u'x'), pageList); }),
             QStringLiteral("Invalid filename"));

    // No descriptor left: the limit is lowered to the next free descriptor.
    const int probe = ::dup(0);
    QVERIFY(probe >= 0);
    ::close(probe);
    rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = rlim_t(probe);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const QString message = errorOf([&] { loadPages(dir(), pageList); });
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QCOMPARE(message, QStringLiteral("Too many open files"));
    QVERIFY(pageList.isEmpty());

    // The file is closed after a load: a thousand loads do not run out of descriptors.
    for (int i = 0; i < 1000; ++i) {
        pageList.clear();
        loadPages(dir(), pageList);
    }
    const int after = ::dup(0);
    ::close(after);
    QCOMPARE(after, probe);
}

void TestCourseFiles::onlyRegularFilesOfCourseSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    for (const char *name : {"indices.dat", "paginas.txt"}) {
        const QString cannotOpen = QStringLiteral("Cannot open file %1").arg(QLatin1String(name));
        QTest::addRow("%s a FIFO", name) << name << "fifo" << cannotOpen;
        QTest::addRow("%s a link to /dev/zero", name) << name << "zero" << cannotOpen;
        QTest::addRow("%s over 256 MiB", name) << name << "large" << cannotOpen;
    }
}

// A FIFO used to block the open for ever, /dev/zero to fill the memory, a huge file to be read
// whole: each is refused at once, before a byte is read.
void TestCourseFiles::onlyRegularFilesOfCourseSize()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    writeFile(file("indices.dat"), "A\r\n");
    writeFile(file("paginas.txt"), "a.htm\r\n");
    const QString path = m_dir->filePath(name);
    QVERIFY(QFile::remove(path));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QFile f(path); // sparse: takes no disk space
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(kMaxCourseFileSize + 1));
    }

    ::alarm(30); // a hang ends the test instead of holding the suite
    OutlineModel model;
    model.setEntries({OutlineEntry{QStringLiteral("kept")}});
    QStringList pageList;
    const QString message = errorOf([&] { reload(dir(), model, pageList); });
    ::alarm(0);
    QCOMPARE(message, error);
    if (name == QLatin1String("indices.dat"))
        QCOMPARE(texts(model), QStringList{"kept"});
    else
        QCOMPARE(texts(model), QStringList{"A"});
    QVERIFY(pageList.isEmpty());

    // A file of exactly the bound is still read.
    if (kind == QLatin1String("large")) {
        QVERIFY(QFile::remove(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(name == QLatin1String("indices.dat") ? "B\r\n" : "b.htm\r\n") > 0);
        QVERIFY(f.resize(kMaxCourseFileSize)); // the rest is NUL bytes
        f.close();
        pageList.clear();
        reload(dir(), model, pageList);
        QCOMPARE(texts(model).value(0), name == QLatin1String("indices.dat") ? "B" : "A");
        QCOMPARE(pageList.value(0), name == QLatin1String("paginas.txt") ? "b.htm" : "a.htm");
    }
}

void TestCourseFiles::byteOrderMarkIsNotText()
{
    // Saved by a Windows editor as "UTF-8 with BOM".
    writeFile(file("indices.dat"), "\xef\xbb\xbf\tIntroducci\xc3\xb3n\r\n\tB\r\n");
    writeFile(file("paginas.txt"), "\xef\xbb\xbfintro.htm\r\nb.htm\r\n");
    OutlineModel model;
    QStringList pageList;
    reload(dir(), model, pageList);
    QCOMPARE(texts(model), (QStringList{QStringLiteral(u"Introducción"), "B"}));
    QCOMPARE(model.entry(1).parent, 0); // the mark took no indent from the first line
    QCOMPARE(pageList, (QStringList{"intro.htm", "b.htm"}));
}

void TestCourseFiles::longEntryIsCutWhereShown()
{
    // A 10 MB outline line: kept whole, shown as its first 1,000 characters and an ellipsis.
    const QByteArray line(10 * 1000 * 1000, 'x');
    writeFile(file("indices.dat"), "A\r\n" + line + "\r\n");
    writeFile(file("paginas.txt"), "a\r\nb\r\n");
    OutlineModel model;
    QStringList pageList;
    reload(dir(), model, pageList);
    QCOMPARE(model.entry(1).text.size(), line.size());
    const QString shown = QString(1000, u'x') + QChar(0x2026);
    QCOMPARE(model.data(model.indexAt(1), Qt::DisplayRole).toString(), shown);
    QCOMPARE(model.data(model.indexAt(1), Qt::ToolTipRole).toString(), shown);
    QCOMPARE(model.data(model.indexAt(0), Qt::DisplayRole).toString(), QStringLiteral("A"));

    // Exactly 1,000 characters are shown as they are; a pair is not split at the cut.
    QCOMPARE(OutlineModel::shownText(QString(1000, u'y')), QString(1000, u'y'));
    const QString pairs = QString(999, u'y') + QStringLiteral(u"😀😀");
    QCOMPARE(OutlineModel::shownText(pairs), QString(999, u'y') + QChar(0x2026));
}

void TestCourseFiles::shownTextOfLongEntries_data()
{
    // The tree decodes only the start of a long text: what it shows must be what the whole
    // text's first 1,000 characters are.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("windows1252");

    const QString euros(3000, QChar(0x20AC));
    QTest::newRow("UTF-8, three bytes a character") << euros.toUtf8() << euros << false;
    QString pairs = QStringLiteral("y");
    for (int i = 0; i < 2000; ++i)
        pairs += QStringLiteral(u"😀");
    QTest::newRow("UTF-8, a pair across the cut") << pairs.toUtf8() << pairs << false;
    QString fours;
    for (int i = 0; i < 1001; ++i)
        fours += QStringLiteral(u"😀");
    QTest::newRow("UTF-8, as many bytes as the decoded start") << fours.toUtf8() << fours << false;
    const QString mixed = QString(1500, u'a') + QString(1500, QChar(0xE9));
    QTest::newRow("UTF-8, ASCII then two-byte characters") << mixed.toUtf8() << mixed << false;
    QTest::newRow("Windows-1252") << QByteArray(5000, '\xe9') << QString(5000, QChar(0xE9)) << true;
    QTest::newRow("Windows-1252 with UTF-8-like bytes")
        << QByteArray(1200, '\xc3') + QByteArray(3000, '\xa9')
        << QString(1200, QChar(0xC3)) + QString(3000, QChar(0xA9)) << true;
}

void TestCourseFiles::shownTextOfLongEntries()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QFETCH(bool, windows1252);
    // A last line that is not UTF-8 makes the whole file Windows-1252.
    writeFile(file("indices.dat"), "A\r\n" + line + (windows1252 ? "\r\n\xf1" : "\r\n\xc3\xb1"));
    OutlineModel model;
    loadIndex(dir(), model);
    QCOMPARE(model.entry(1).text, text);
    QCOMPARE(model.entry(2).text, QStringLiteral(u"ñ"));
    const QString shown = model.data(model.indexAt(1), Qt::DisplayRole).toString();
    QCOMPARE(shown, OutlineModel::shownText(text));
    QCOMPARE(model.data(model.indexAt(1), Qt::ToolTipRole).toString(), shown);
}

void TestCourseFiles::reloadTakesEachFilesEncoding()
{
    // The navigator reloads into the same model and page list: a course saved again in another
    // encoding is decoded by its own bytes, not by what the storage held before.
    OutlineModel model;
    PageList pageList;
    const QByteArray utf8 = QStringLiteral(u"café").toUtf8();
    for (const QByteArray &bytes : {QByteArray("caf\xe9"), utf8, QByteArray("caf\xe9"), utf8}) {
        writeFile(file("indices.dat"), "A\r\n" + bytes + "\r\n");
        writeFile(file("paginas.txt"), "a.htm\r\n" + bytes + ".htm\r\n");
        loadIndex(dir(), model);
        pageList.clear();
        loadPages(dir(), pageList);
        QCOMPARE(model.entry(1).text, QStringLiteral(u"café"));
        QCOMPARE(pageList.size(), 2);
        QCOMPARE(pageList.at(1), QStringLiteral(u"café.htm"));
    }
}

void TestCourseFiles::textsAreReadBackFromTheFile()
{
    // The loaded outline leaves its texts in the file. Lines of every length and line end, well
    // over the reader's blocks, must read back as the outline built from the same bytes in
    // memory has them, in any order of asking.
    QByteArray bytes = "\xef\xbb\xbf";
    const char *ends[] = {"\r\n", "\n", "\r", "\n\r"};
    int depth = 0;
    for (int i = 0; i < 3000; ++i) {
        bytes += QByteArray(depth, i % 3 ? '\t' : ' ');
        bytes += "Lecci\xc3\xb3n " + QByteArray::number(i) + QByteArray(i % 97 == 0 ? 20000 : i % 50, 'x');
        bytes += i % 11 == 0 ? QByteArray(" \t") : QByteArray(); // trailing blanks are text
        bytes += ends[i % 4];
        depth = (i % 7 == 6) ? 0 : std::min(depth + 1, 5);
        if (ends[i % 4][1] == '\r') // LF CR is two line ends: an empty top-level line between
            depth = 0;
    }
    writeFile(file("indices.dat"), bytes);
    OutlineModel model;
    loadIndex(dir(), model);
    OutlineStore inMemory;
    buildOutlineFromBytes(bytes, inMemory);
    QVERIFY(model.entries().usesFile());
    QCOMPARE(model.count(), inMemory.size());
    QVERIFY(model.count() > 3000);
    for (int i = model.count() - 1; i >= 0; --i) {
        QCOMPARE(model.entry(i).text, inMemory.text(i));
        QCOMPARE(model.entry(i).parent, inMemory.parent(i));
    }
    for (int i = 0; i < model.count(); i += 13)
        QCOMPARE(model.data(model.indexAt(i), Qt::DisplayRole).toString(), inMemory.shownText(i));
}

void TestCourseFiles::textsAfterTheFileChanged()
{
    writeFile(file("indices.dat"), "Uno\r\n\tDos\r\nTres\r\n");
    OutlineModel model;
    loadIndex(dir(), model);

    // Saved again under the same name (a new file put in place): the tree keeps the outline it
    // read until the next load.
    writeFile(file("new.dat"), "Otro\r\n");
    QVERIFY(QFile::remove(file("indices.dat")));
    QVERIFY(QFile::rename(file("new.dat"), file("indices.dat")));
    QCOMPARE(texts(model), (QStringList{"Uno", "Dos", "Tres"}));

    // Cut short in place before the tree asked for the texts: what is gone reads as empty, and
    // nothing fails.
    const QByteArray path = QFile::encodeName(file("indices.dat"));
    for (const auto &[size, shown] : {std::pair{2, "Ot"}, std::pair{0, ""}}) {
        writeFile(file("indices.dat"), "Otro\r\n");
        loadIndex(dir(), model);
        QVERIFY(::truncate(path.constData(), size) == 0);
        QCOMPARE(model.data(model.indexAt(0), Qt::DisplayRole).toString(), QString::fromLatin1(shown));
    }
}

QTEST_APPLESS_MAIN(TestCourseFiles)
#include "tst_coursefiles.moc"
