// The bounds the course readers put on hostile files: the part of a page an HTML parser is
// given, the video's size and chunks, the outline's length, and folder listings for lookups.
#include "avifile.h"
#include "courseaddress.h"
#include "coursefiles.h"
#include "error.h"
#include "htmlbounds.h"
#include "outlinestore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace tavenor;
using namespace tavenor::course;

namespace {

// Lowest byte first, as RIFF stores numbers: 0x12345678 becomes 78 56 34 12.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The size counts the body without the 8 bytes of id and size. RIFF pads odd bodies to an even
// length; the bodies passed here are all even, so no padding is written.
QByteArray chunk(const char *id, const QByteArray &body)
{
    return QByteArray(id, 4) + le32(quint32(body.size())) + body;
}

// The size is the caller's claim and is not checked against what follows, which lets a test
// announce a huge list in a few bytes. A true size includes the 4 bytes of the type.
QByteArray listHead(const char *type, quint32 size)
{
    return QByteArray("LIST", 4) + le32(size) + QByteArray(type, 4);
}

// A RIFF AVI file: `body` after the head, the whole file `fileSize` bytes (sparse beyond).
bool writeAvi(const QString &path, const QByteArray &body, qint64 fileSize)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The RIFF size leaves out its own 8 byte head and has only 32 bits: for the 5 GiB row it
    // stops at 0xFFFFFFFF.
    const quint32 riffSize = quint32(std::min<qint64>(fileSize - 8, 0xFFFFFFFFll));
    const QByteArray head = QByteArray("RIFF", 4) + le32(riffSize) + QByteArray("AVI ", 4);
    return f.write(head + body) == head.size() + body.size() && f.resize(std::max<qint64>(fileSize, head.size() + body.size()));
}

} // namespace

class TestCourseBounds : public QObject {
    Q_OBJECT

private slots:
    void htmlPart_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<qsizetype>("atMost"); // bytes given to the parser when cut

        // Each "<div>" is 5 bytes and stays open, so 256 * 5 is the length at which 256 elements
        // are nested: 1280 bytes of 2,000,000.
        QTest::newRow("nested div") << QByteArray("<div>").repeated(400000) << true << qsizetype(256 * 5);
        QTest::newRow("nested span") << QByteArray("<span>x").repeated(400000) << true << qsizetype(256 * 7);
        QTest::newRow("div out of a table") << QByteArray("<div><table></div>").repeated(10000) << true
                                            << qsizetype(2400);
        // HTML ignores the slash on a div, so these nest like plain ones. Inside svg the slash
        // does close the element, which is why the "svg paths" row is not cut.
        QTest::newRow("self-closed div") << QByteArray("<div/>").repeated(10000) << true << qsizetype(256 * 6);
        // Each 8 byte repeat opens two elements, so 256 open ones are reached after 128 repeats,
        // or 1024 bytes.
        QTest::newRow("nested lists") << QByteArray("<ul><li>").repeated(10000) << true << qsizetype(256 * 4);
        // Real pages, however long, are read whole.
        QTest::newRow("paragraphs") << QByteArray("<p>texto").repeated(100000) << false << qsizetype(0);
        // A new cell or row ends the one before it, so 20,000 rows add length but no depth. List
        // items and options below work the same way.
        QTest::newRow("table without end tags")
            << QByteArray("<table>" + QByteArray("<tr><td>a<td>b").repeated(20000) + "</table>") << false << qsizetype(0);
        QTest::newRow("list of paragraphs")
            << QByteArray("<ul>" + QByteArray("<li><p>x").repeated(20000) + "</ul>") << false << qsizetype(0);
        QTest::newRow("select") << QByteArray("<select>" + QByteArray("<option>a").repeated(20000) + "</select>")
                                << false << qsizetype(0);
        QTest::newRow("closed divs") << QByteArray("<div><b>x</b></div>").repeated(20000) << false << qsizetype(0);
        QTest::newRow("svg paths") << QByteArray("<svg>" + QByteArray("<path d='x'/>").repeated(20000) + "</svg>")
                                   << false << qsizetype(0);
        QTest::newRow("tags in comments and scripts")
            << QByteArray("<!-- <div><div> --><script>var s = '<div><div>';</script>").repeated(20000) << false
            << qsizetype(0);
        QTest::newRow("tags in quoted attributes") << QByteArray("<a title='<div><div>'>x</a>").repeated(20000)
                                                   << false << qsizetype(0);
    }

    void htmlPart()
    {
        QFETCH(QByteArray, html);
        QFETCH(bool, cut);
        QFETCH(qsizetype, atMost);
        const HtmlPart part = boundedHtmlPart(html);
        QCOMPARE(part.cut, cut);
        if (cut)
            QVERIFY2(part.length <= atMost && part.length > 0, qPrintable(QString::number(part.length)));
        else
            QCOMPARE(part.length, html.size());
    }

    void htmlPartBySize()
    {
        // Cut by size before a character, not inside one.
        const QByteArray html = QByteArray("<p>") + QByteArray("\xC3\xB1").repeated(100);
        // 52 is the limit in bytes. It falls between the two bytes of the 25th character, so the
        // part has to end one byte earlier.
        const HtmlPart part = boundedHtmlPart(html, {52, 256});
        QVERIFY(part.cut);
        QCOMPARE(part.length, qsizetype(51)); // "<p>" and 24 whole characters; the 25th starts at 51
        // In UTF-8 the bytes inside a character have 10 as their top bits. The first byte left out
        // must not be one of them.
        QVERIFY((static_cast<unsigned char>(html[part.length]) & 0xC0) != 0x80);
    }

    void aviFile_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<int>("expected");

        // The list's 68 bytes are its type (4), the head of "avih" (8) and its body (56). The list
        // of frames is counted the same way: 4 + 2 * 24 = 52.
        const QByteArray header = listHead("hdrl", 4 + 8 + 56) + chunk("avih", QByteArray(56, '\0'));
        const QByteArray frames = listHead("movi", 4 + 2 * (8 + 16)) + chunk("00dc", QByteArray(16, 'x'))
                                + chunk("00dc", QByteArray(16, 'y'));
        QByteArray index;
        // An entry is 16 bytes: id, flags, offset and size. Offsets count from the "movi" type,
        // and a frame takes 8 + 16 = 24 bytes, so the two are at 4 and 28.
        for (int i = 0; i < 2; ++i)
            index += QByteArray("00dc", 4) + le32(0x10) + le32(quint32(4 + i * 24)) + le32(16);
        const QByteArray small = header + frames + chunk("idx1", index);
        // The 12 added bytes are the RIFF head that writeAvi() puts before the body, so this file
        // ends exactly where its content does.
        QTest::newRow("small") << small << qint64(small.size() + 12) << int(AviFileCheck::Playable);
        // The same good content as above, stretched to 5 GiB: only the length can be the reason to
        // refuse it.
        QTest::newRow("over 2 GiB") << small << qint64(5) * 1024 * 1024 * 1024 << int(AviFileCheck::TooLarge);
        const qint64 gib = qint64(1024) * 1024 * 1024;
        // The file is 1 GiB, below the size that is refused outright, so the answer has to come
        // from the size the list claims.
        QTest::newRow("huge header list") << listHead("hdrl", 1u << 30) << gib << int(AviFileCheck::HugeChunk);
        // The frames in this 1 MiB file are small and only the index entry claims 1 GiB, so the
        // entries themselves have to be looked at.
        QByteArray hugeFrameIndex = QByteArray("00dc", 4) + le32(0x10) + le32(4) + le32(1u << 30);
        QTest::newRow("index names a huge frame") << header + frames + chunk("idx1", hugeFrameIndex)
                                                  << qint64(1024 * 1024) << int(AviFileCheck::HugeChunk);
        // With no index, the size of 512 MiB stands only in the frame's own head, inside the
        // "movi" list.
        QTest::newRow("unindexed huge frame") << header + listHead("movi", 1u << 30) + QByteArray("00dc", 4)
                                                     + le32(1u << 29)
                                              << gib << int(AviFileCheck::HugeChunk);
        QTest::newRow("huge index chunk") << header + frames + QByteArray("idx1", 4) + le32(1u << 30)
                                          << gib << int(AviFileCheck::HugeChunk);
    }

    void aviFile()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, fileSize);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Present.avi"));
        QVERIFY(writeAvi(path, body, fileSize));
        QCOMPARE(int(checkAviFile(path)), expected);
    }

    void aviFileThatIsNoAvi()
    {
        QTemporaryDir dir;
        QCOMPARE(checkAviFile(dir.filePath(QStringLiteral("nada.avi"))), AviFileCheck::Missing);
        QCOMPARE(checkAviFile(dir.path()), AviFileCheck::NotRegular);
        QFile text(dir.filePath(QStringLiteral("texto.avi")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("RIFX0000AVI "); // a big-endian RIFF: not what the player reads
        // Closed first so that the bytes are on disk when checkAviFile() opens the file by its
        // name.
        text.close();
        QCOMPARE(checkAviFile(text.fileName()), AviFileCheck::NotAvi);
    }

    void outlineOverTheLineLimitIsRefusedWhole()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("indices.dat")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each newline ends an empty line and every line counts as an entry, so this is one entry
        // over the limit.
        QVERIFY(f.write(QByteArray(OutlineStore::kMaxEntries + 1, '\n')) == OutlineStore::kMaxEntries + 1);
        f.close();
        OutlineStore store;
        QString message;
        try {
            openIndex(dir.path())(store);
        } catch (const Error &e) {
            message = e.message();
        }
        QCOMPARE(message, OutlineStore::tooManyEntriesMessage());
        QVERIFY(message.contains(QStringLiteral("2.000.000")));
        // Nothing of the refused file stays in the store, which is then used again for the load at
        // the limit.
        QCOMPARE(store.size(), 0);

        // At the limit it loads.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(OutlineStore::kMaxEntries, '\n'));
        f.close();
        openIndex(dir.path())(store);
        QCOMPARE(store.size(), OutlineStore::kMaxEntries);
    }

    // A lookup without regard to case lists the folder once, and again once it has changed.
    void caseInsensitiveLookupFollowsTheFolder()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("doc")));
        const auto touch = [&](const QString &name) {
            QFile f(dir.filePath(QStringLiteral("doc/") + name));
            return f.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(QStringLiteral("Tema.HTM")));
        // One resolver serves the whole test, so a folder listing it keeps from one lookup is
        // there for the next.
        const CourseAddressResolver resolver(dir.path());
        CoursePath found = resolver.resolve(QStringLiteral("doc/tema.htm"));
        QCOMPARE(found.kind, CoursePath::Kind::File);
        QVERIFY(found.caseInsensitive);
        // This miss comes before OTRO.htm exists. If the listing made for it were reused
        // unchanged, the lookup below would still answer Missing.
        QCOMPARE(resolver.resolve(QStringLiteral("doc/otro.htm")).kind, CoursePath::Kind::Missing);

        QVERIFY(touch(QStringLiteral("OTRO.htm")));
        found = resolver.resolve(QStringLiteral("doc/otro.htm"));
        QCOMPARE(found.kind, CoursePath::Kind::File);
        QVERIFY(found.path.endsWith(QStringLiteral("/OTRO.htm")));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("doc/Tema.HTM"))));
        // A removed file must be noticed as well, although this very name was found at the start.
        QCOMPARE(resolver.resolve(QStringLiteral("doc/tema.htm")).kind, CoursePath::Kind::Missing);
    }
};

QTEST_GUILESS_MAIN(TestCourseBounds)
#include "tst_coursebounds.moc"
