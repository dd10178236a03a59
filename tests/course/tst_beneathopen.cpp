// Course files opened beneath the course folder: no link leads out, nothing
// swapped in after the resolver's check is followed, a FIFO never blocks.
#include "beneathopen.h"
#include "courseaddress.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavenor;

namespace {

QByteArray readFd(int fd)
{
    QByteArray bytes(256, Qt::Uninitialized);
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    return n < 0 ? QByteArray() : bytes.left(n);
}

using Opener = int (*)(int, const QByteArray &, int);

} // namespace

class TestBeneathOpen : public QObject {
    Q_OBJECT

    QTemporaryDir top; // the course folder and, beside it, what it must not reach
    QString course;

    void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        course = top.filePath(QStringLiteral("curso"));
        write(top.filePath(QStringLiteral("afuera/a.htm")), "SECRETO");
        write(course + QStringLiteral("/doc/a.htm"), "PAGINA");
        write(course + QStringLiteral("/indices.dat"), "Tema\n");
        QVERIFY(QFile::link(top.filePath(QStringLiteral("afuera/a.htm")), course + QStringLiteral("/doc/fuera.htm")));
        QVERIFY(QFile::link(top.filePath(QStringLiteral("afuera")), course + QStringLiteral("/arriba")));
        QVERIFY(QFile::link(QStringLiteral("a.htm"), course + QStringLiteral("/doc/dentro.htm")));
        QVERIFY(QFile::link(QStringLiteral("doc/a.htm"), course + QStringLiteral("/enlace.dat")));
        QVERIFY(QFile::link(QStringLiteral("../afuera/a.htm"), course + QStringLiteral("/fuera.dat")));
        QVERIFY(::mkfifo(QFile::encodeName(course + QStringLiteral("/doc/tubo.htm")).constData(), 0600) == 0);
    }

    // The open itself follows no link at all, inside or out: links inside the
    // course are the resolver's to follow before (see below).
    void opensOnlyWithoutLinks_data()
    {
        QTest::addColumn<bool>("byNames");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        for (const bool byNames : {false, true}) {
            const char *how = byNames ? "by names: " : "in one step: ";
            auto row = [&](const char *name, const char *relative, const QByteArray &expected) {
                QTest::newRow(qPrintable(QString::fromLatin1(how) + QLatin1String(name)))
                    << byNames << QString::fromUtf8(relative) << expected;
            };
            row("file", "doc/a.htm", "PAGINA");
            row("link to a file outside", "doc/fuera.htm", {});
            row("link to a folder outside", "arriba/a.htm", {});
            row("link inside", "doc/dentro.htm", {});
            row("dot-dot", "../afuera/a.htm", {});
            row("dot-dot inside the path", "doc/../../afuera/a.htm", {});
            row("absolute", "/etc/passwd", {});
            row("FIFO", "doc/tubo.htm", {});
        }
    }

    void opensOnlyWithoutLinks()
    {
        QFETCH(bool, byNames);
        QFETCH(QString, relative);
        QFETCH(QByteArray, expected);
        const int folder = ::open(QFile::encodeName(course).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        const Opener opener = byNames ? &course::openBeneathByNames : &course::openBeneath;
        QElapsedTimer clock;
        clock.start();
        int fd = opener(folder, QFile::encodeName(relative), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            QVERIFY(::fstat(fd, &st) == 0);
            if (!S_ISREG(st.st_mode)) { // a FIFO opens without blocking, and is no file
                ::close(fd);
                fd = -1;
            }
        }
        ::close(folder);
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(fd >= 0 ? readFd(fd) : QByteArray(), expected);
    }

    // Between the resolver's check and the open, the folder is swapped for a
    // link to another folder holding a file of the same name, or the page for
    // a FIFO: neither is read. A link inside the course keeps working.
    void swapAfterTheCheckIsNotFollowed()
    {
        const CourseAddressResolver resolver(course);
        const CoursePath page = resolver.resolve(QStringLiteral("doc/a.htm"));
        QCOMPARE(int(page.kind), int(CoursePath::Kind::File));
        const CoursePath linked = resolver.resolve(QStringLiteral("doc/dentro.htm"));
        QCOMPARE(int(linked.kind), int(CoursePath::Kind::File));
        QCOMPARE(readFd(resolver.openFile(linked)), QByteArray("PAGINA"));

        QVERIFY(QDir(course).rename(QStringLiteral("doc"), QStringLiteral("doc.antes")));
        QVERIFY(QFile::link(top.filePath(QStringLiteral("afuera")), course + QStringLiteral("/doc")));
        errno = 0;
        QCOMPARE(resolver.openFile(page), -1);
        QVERIFY(QFile::remove(course + QStringLiteral("/doc")));

        QVERIFY(QDir().mkpath(course + QStringLiteral("/doc")));
        QVERIFY(::mkfifo(QFile::encodeName(course + QStringLiteral("/doc/a.htm")).constData(), 0600) == 0);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(resolver.openFile(page), -1);
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(QDir(course + QStringLiteral("/doc")).removeRecursively());
        QVERIFY(QDir(course).rename(QStringLiteral("doc.antes"), QStringLiteral("doc")));
        QCOMPARE(readFd(resolver.openFile(page)), QByteArray("PAGINA"));
    }

    // Files known only by their path (the course files, the checker's and the
    // index's pages): links are followed only while they stay in the folder.
    void regularFileByPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("error"); // errno when refused
        QTest::newRow("file") << "indices.dat" << QByteArray("Tema\n") << 0;
        QTest::newRow("link inside") << "enlace.dat" << QByteArray("PAGINA") << 0;
        QTest::newRow("link outside") << "fuera.dat" << QByteArray() << EXDEV;
        QTest::newRow("missing") << "nada.dat" << QByteArray() << ENOENT;
        QTest::newRow("folder") << "doc" << QByteArray() << EISDIR;
        QTest::newRow("FIFO") << "doc/tubo.htm" << QByteArray() << EINVAL;
    }

    void regularFileByPath()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        QFETCH(int, error);
        errno = 0;
        const int fd = course::openRegularFile(course + QLatin1Char('/') + name);
        const int why = errno;
        if (error != 0) {
            QCOMPARE(fd, -1);
            QCOMPARE(why, error);
        } else {
            QVERIFY(fd >= 0);
            QCOMPARE(readFd(fd), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestBeneathOpen)
#include "tst_beneathopen.moc"
