// The real tavenor-check on hostile courses, each under the limits the readers enforce, run
// with a memory limit and a time limit: it ends in time with a report that says what it could
// not read whole, and never passes a course's text through in a form that reorders the line.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro, Clang through __has_feature. That test sits
// in an #if of its own because a compiler without __has_feature could not parse the call in a
// joined condition.
#define TAVENOR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVENOR_SANITIZED 1
#endif
#endif

namespace {

// The address space the checker may take: a sanitized build reserves terabytes of shadow
// memory up front, so it runs without the limit.
#ifndef TAVENOR_SANITIZED
constexpr rlim_t kAddressSpace = rlim_t(1536) * 1024 * 1024;
#endif
// A run that lasts longer than this counts as not finished, and check() kills it.
constexpr int kTimeLimitMs = 60000;

// Makes the parent folders and replaces whatever the file held. A size of 0 or more then sets the
// length: 12 bytes written with a size of 5 GiB leave a hole after the header, which takes next to
// no disk space where the file system supports sparse files.
bool write(const QString &path, const QByteArray &bytes, qint64 size = -1)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size()
        && (size < 0 || f.resize(size));
}

// Puts the lowest byte first, as RIFF sizes are stored: 1u << 30 becomes 00 00 00 40.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Here finished means that the checker ended by itself in time. A run killed by a signal leaves it
// false, just as a timeout does.
struct Run {
    bool finished = false;
    int exitCode = -1;
    QString out;
};

Run check(const QString &folder)
{
    QProcess p;
    // The modifier runs in the child just before the checker starts, so the limit binds the
    // checker and not this test. Soft and hard limits are equal, so an unprivileged child cannot
    // raise its own.
    p.setChildProcessModifier([] {
#ifndef TAVENOR_SANITIZED
        const rlimit limit{kAddressSpace, kAddressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
    });
    p.start(QStringLiteral(TAVENOR_CHECK_EXE), {folder});
    Run run;
    run.finished = p.waitForFinished(kTimeLimitMs) && p.exitStatus() == QProcess::NormalExit;
    // The second wait collects the killed process, so that p is not destroyed while its child
    // still runs.
    if (!run.finished) {
        p.kill();
        p.waitForFinished();
    }
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    return run;
}

} // namespace

class CheckerBoundsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row replaces or adds one file of the small course that hostileCourse() writes, and
    // gives a phrase the report must contain.
    void hostileCourse_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("size"); // -1: as written; else sparse up to this size
        QTest::addColumn<QString>("expected");

        const QString partly = QStringLiteral("solo se revisaron sus primeros");
        // No span is ever closed, so 2.4 MB of text asks for a tree 400,000 levels deep.
        QTest::newRow("400,000 nested spans") << QStringLiteral("doc/inicio.htm")
                                              << QByteArray("<title>T</title>" + QByteArray("<span>").repeated(400000))
                                              << qint64(-1) << partly;
        QTest::newRow("160,000 nested divs") << QStringLiteral("doc/inicio.htm")
                                             << QByteArray("<title>T</title>" + QByteArray("<div>").repeated(160000))
                                             << qint64(-1) << partly;
        // One line break more than the 2.000.000 lines that the expected message names.
        QTest::newRow("outline of blank lines") << QStringLiteral("indices.dat")
                                                << QByteArray(2'000'001, '\n') << qint64(-1)
                                                << QStringLiteral("más de 2.000.000 de líneas");
        // The RIFF size claims almost 4 GiB. The file is extended to 5 GiB, so the claim does not
        // run past its end.
        const QByteArray aviHead = QByteArray("RIFF") + le32(0xFFFFFFF0u) + QByteArray("AVI ");
        QTest::newRow("sparse 5 GiB video") << QStringLiteral("Present.avi") << aviHead
                                            << qint64(5) * 1024 * 1024 * 1024 << QStringLiteral("más de 2 GiB");
        // The header list claims 1 GiB and the file has 1100 MiB, so the list lies wholly inside
        // it: what is tested is a header that is too large, not one cut short.
        QTest::newRow("video with a 1 GiB header")
            << QStringLiteral("Present.avi") << QByteArray(aviHead + "LIST" + le32(1u << 30) + "hdrl")
            << qint64(1100) * 1024 * 1024 << QStringLiteral("su cabecera o su índice son demasiado grandes");
    }

    void hostileCourse()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        QVERIFY(write(dir.filePath(QStringLiteral("indices.dat")), "Inicio\r\n"));
        QVERIFY(write(dir.filePath(QStringLiteral("paginas.txt")), "inicio.htm\r\n"));
        QVERIFY(write(dir.filePath(QStringLiteral("doc/present.htm")), "<title>P</title><a href='inicio.htm'>i</a>"));
        QVERIFY(write(dir.filePath(QStringLiteral("doc/inicio.htm")), "<title>I</title>"));
        // This has to come after the ordinary files: write() truncates, so a row for indices.dat
        // or doc/inicio.htm replaces the version written above.
        QVERIFY(write(dir.filePath(file), bytes, size));

        QElapsedTimer clock;
        clock.start();
        const Run run = check(dir.path());
        QVERIFY2(run.finished, "tavenor-check did not end within its time and memory limits");
        qInfo("checked in %lld ms", static_cast<long long>(clock.elapsed()));
        // The exit code is left unchecked; what counts is that the report admits what was not read
        // whole.
        QVERIFY2(run.out.contains(expected), qPrintable(run.out));
    }

    // Names in a report cannot reorder or split the line they are on.
    void bidirectionalControlsAreEscaped()
    {
        QTemporaryDir dir;
        QVERIFY(write(dir.filePath(QStringLiteral("indices.dat")), "Inicio\r\n"));
        // The name carries a right-to-left override, a line separator and a left-to-right isolate.
        // No such page exists, so the checker has to quote the name in its report.
        QVERIFY(write(dir.filePath(QStringLiteral("paginas.txt")),
                      QStringLiteral("a\u202Egnp.htm\u2028x\u2066y\r\n").toUtf8()));
        QVERIFY(write(dir.filePath(QStringLiteral("doc/present.htm")), "<title>P</title>"));
        const Run run = check(dir.path());
        QVERIFY(run.finished);
        for (const QChar c : {QChar(0x202E), QChar(0x2028), QChar(0x2066)})
            QVERIFY2(!run.out.contains(c), qPrintable(run.out));
        // The escapes are asked for as well, since a report that merely dropped the characters
        // would pass the loop above.
        QVERIFY2(run.out.contains(QStringLiteral("a\\u202egnp.htm\\u2028x\\u2066y")), qPrintable(run.out));
    }
};

QTEST_GUILESS_MAIN(CheckerBoundsTest)
#include "checker_bounds_test.moc"
