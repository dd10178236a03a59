// The reader's state file: what is saved comes back, what is damaged or foreign is set aside and
// never trusted, and a failed save leaves the old file as it was.
#include "readingstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavenor::reading;

namespace {

// Checks ReadingStore against real files by saving and loading, and by planting unsuitable content
// at store.filePath() and looking at what is left on disk. Every store gets a state folder and a
// course folder under one temporary root that lasts for the whole run; init() removes the state
// folder before each test and data row, while course folders and links stay. bytesOf() returns an
// empty array for a file it cannot open, so the comparisons of raw bytes use content that is not
// empty.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed, and its buffer written out, when f goes out of scope, so the bytes are on
// disk before the caller goes on to load().
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class ReadingStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    QString state() const { return root.filePath(QStringLiteral("estado")); }
    // Creates the folder on first use and gives back the same one for the same name. It must exist
    // because its canonical path is needed, and Qt returns an empty one for a missing folder.
    QString course(const QString &name) const
    {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        return path;
    }

private slots:
    void init()
    {
        // The later checks for exactly one file or one set-aside copy hold only because nothing
        // remains from the previous row.
        QDir(state()).removeRecursively();
    }

    void savedPlaceComesBack()
    {
        const ReadingStore store(state(), course(QStringLiteral("a")));
        QVERIFY(!store.load().last.isValid()); // nothing yet
        ReadingState s;
        s.last = {12, QStringLiteral("cap2.htm#seccion"), 840};
        QVERIFY(store.save(s));
        // A new store object makes sure that the place is read from disk and not from anything the
        // first store might remember.
        const ReadingState back = ReadingStore(state(), course(QStringLiteral("a"))).load();
        QCOMPARE(back.last.entry, 12);
        QCOMPARE(back.last.page, QStringLiteral("cap2.htm#seccion"));
        QCOMPARE(back.last.scrollY, 840);
        QVERIFY(store.forget());
        QVERIFY(!QFile::exists(store.filePath()));
        QVERIFY(!store.load().last.isValid());
    }

    // The file is named by the course folder's real path: another course never meets it, the
    // same folder reached through a link does.
    void oneFilePerRealCourseFolder()
    {
        const ReadingStore a(state(), course(QStringLiteral("a")));
        const ReadingStore b(state(), course(QStringLiteral("b")));
        QVERIFY(QFile::link(course(QStringLiteral("a")), root.filePath(QStringLiteral("enlace"))));
        const ReadingStore viaLink(state(), root.filePath(QStringLiteral("enlace")));
        QVERIFY(a.filePath() != b.filePath());
        QCOMPARE(viaLink.filePath(), a.filePath());
        QVERIFY(a.filePath().startsWith(state() + QLatin1Char('/')));
        ReadingState s;
        s.last = {1, QStringLiteral("p.htm"), 0};
        QVERIFY(a.save(s));
        QVERIFY(!b.load().last.isValid());
        QCOMPARE(viaLink.load().last.page, QStringLiteral("p.htm"));
    }

    void damagedOrForeignFilesAreSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{\"format\":1,\"course\":");
        QTest::newRow("not an object") << QByteArray("[1,2,3]");
        QTest::newRow("unknown format") << QByteArray("{\"format\":7,\"course\":\"@\"}");
        QTest::newRow("another course") << QByteArray("{\"format\":1,\"course\":\"/otro/curso\"}");
        QTest::newRow("negative entry") << QByteArray("{\"format\":1,\"course\":\"@\",\"last\":{\"entry\":-3,\"page\":\"p.htm\"}}");
        QTest::newRow("fractional entry") << QByteArray("{\"format\":1,\"course\":\"@\",\"last\":{\"entry\":1.5,\"page\":\"p.htm\"}}");
        QTest::newRow("page not text") << QByteArray("{\"format\":1,\"course\":\"@\",\"last\":{\"entry\":1,\"page\":7}}");
        QTest::newRow("too large") << QByteArray(ReadingStore::kMaxFileSize + 1, ' ');
    }
    void damagedOrForeignFilesAreSetAside()
    {
        QFETCH(QByteArray, content);
        const QString folder = course(QStringLiteral("a"));
        const ReadingStore store(state(), folder);
        QDir().mkpath(state());
        // "@" stands for this course's real path, so that those rows name the right course and are
        // refused only for the defect they are about. The content is changed in place, and the
        // comparison below therefore uses the bytes really written.
        content.replace("\"@\"", "\"" + QFileInfo(folder).canonicalFilePath().toUtf8() + "\"");
        writeFile(store.filePath(), content);
        QString problem;
        QVERIFY(!store.load(&problem).last.isValid());
        QVERIFY2(problem.contains(QStringLiteral("apartado")), qPrintable(problem));
        QVERIFY(!QFile::exists(store.filePath()));
        // The text after the dash varies, so the copy is found by pattern.
        const QStringList aside = QDir(state()).entryList({QFileInfo(store.filePath()).fileName() + QStringLiteral(".apartado-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(QDir(state()).filePath(aside.first())), content); // kept for the reader to look at
        // And the next save starts afresh.
        ReadingState s;
        s.last = {0, QStringLiteral("p.htm"), 0};
        QVERIFY(store.save(s));
        QCOMPARE(store.load().last.page, QStringLiteral("p.htm"));
    }

    // Something else in the file's place is never followed or waited on.
    void linksAndFifosAreNotRead()
    {
        const ReadingStore store(state(), course(QStringLiteral("a")));
        QDir().mkpath(state());
        const QString secret = root.filePath(QStringLiteral("secreto.json"));
        writeFile(secret, "{\"format\":1}");
        QVERIFY(QFile::link(secret, store.filePath()));
        QString problem;
        QVERIFY(!store.load(&problem).last.isValid());
        QVERIFY(!problem.isEmpty());
        // Refusing the link must leave its target alone, neither moved nor rewritten.
        QCOMPARE(bytesOf(secret), QByteArray("{\"format\":1}"));

        // mkfifo() fails if the name is taken, so its success also shows that load() cleared the
        // link out of the way.
        QVERIFY(::mkfifo(QFile::encodeName(store.filePath()).constData(), 0600) == 0);
        problem.clear();
        QVERIFY(!store.load(&problem).last.isValid()); // returns at once: no writer ever comes
        QVERIFY(!problem.isEmpty());
    }

    // A disk that takes no more bytes (the file-size limit stands in for a full disk): the save
    // fails and the old state is whole.
    void failedSaveKeepsTheOldFile()
    {
        const ReadingStore store(state(), course(QStringLiteral("a")));
        ReadingState s;
        s.last = {3, QStringLiteral("viejo.htm"), 10};
        QVERIFY(store.save(s));
        const QByteArray before = bytesOf(store.filePath());

        // The long page name makes the new state far larger than the 64 bytes allowed below, so
        // the write is certain to hit the limit.
        s.last = {4, QString(3000, QLatin1Char('n')), 20};
        struct rlimit old {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Once it is
        // ignored, the write returns an error that save() can report, so this must come before the
        // limit is set.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Copying the old limits keeps the hard limit; an ordinary process could not raise it
        // again after lowering it.
        struct rlimit small = old;
        small.rlim_cur = 64;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        QString error;
        // The result is kept for later because a failing QVERIFY returns at once and would leave
        // the limit in force for the rest of the run.
        const bool saved = store.save(s, &error);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(store.filePath()), before);
        QCOMPARE(store.load().last.page, QStringLiteral("viejo.htm"));
        // Hidden files are counted too, so a temporary file left by the failed save would show up
        // here.
        QCOMPARE(QDir(state()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no leftovers
    }
};

QTEST_GUILESS_MAIN(ReadingStoreTest)
#include "tst_readingstore.moc"
