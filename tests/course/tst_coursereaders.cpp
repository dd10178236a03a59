// The outline and page-list readers on bytes held in memory.

#include "course.h"
#include "error.h"

#include <QBuffer>
#include <QTest>

#include <algorithm>
#include <cerrno>

using namespace tavenor;
using namespace tavenor::course;

namespace {

// "depth:text" for every line.
QStringList describeLines(const std::vector<OutlineLine> &lines)
{
    QStringList out;
    // Latin-1 maps each byte to the character of the same number, so a line's raw bytes can be
    // compared before an encoding is chosen: EF BB shows as U+00EF U+00BB.
    for (const OutlineLine &l : lines)
        out << QString::number(l.depth) + u':' + QString::fromLatin1(l.text);
    return out;
}

// "depth/parent/row/childCount:text" for every entry.
QStringList describeEntries(const OutlineStore &entries)
{
    QStringList out;
    for (const OutlineEntry &e : entries) {
        // parent is an index into the store, -1 at the top, and row counts among siblings:
        // "2/1/0/1:C" is the first child of entry 1 and has one child. The text goes in last, so a
        // "%1" inside it cannot be taken for a placeholder by a later arg().
        out << QStringLiteral("%1/%2/%3/%4:%5")
                   .arg(e.depth).arg(e.parent).arg(e.row).arg(e.childCount).arg(e.text);
    }
    return out;
}

// Hands out its bytes a few at a time, so that line ends fall across reads.
class TrickleDevice : public QIODevice {
public:
    // step must be above zero, since a readData() result of 0 is what marks the end of the bytes.
    TrickleDevice(QByteArray data, qint64 step) : m_data(std::move(data)), m_step(step)
    {
        // Unbuffered passes each read straight to readData(). With QIODevice's own buffer in
        // between, the reader might not meet the short blocks this class exists to produce.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Five bytes at step 2 come out as 2, 2, 1 and then 0. The page-list reader takes 0 as a
        // normal end, while -1 would be a failure.
        const qint64 n = std::min({maxSize, m_step, qint64(m_data.size()) - m_pos});
        memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // writeData() is pure virtual in QIODevice, so it needs a body even though the device is
    // opened for reading only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_step;
    qint64 m_pos = 0;
};

// Gives its bytes, then fails the next read with an errno value (0 leaves errno alone).
class FailingDevice : public QIODevice {
public:
    FailingDevice(QByteArray data, int err) : m_data(std::move(data)), m_errno(err)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The failure gets a read of its own, after the last byte was handed over, so data and
        // error never share one call. With empty data the very first read fails.
        if (m_data.isEmpty()) {
            if (m_errno)
                errno = m_errno;
            return -1;
        }
        const qint64 n = std::min(maxSize, qint64(m_data.size()));
        memcpy(data, m_data.constData(), size_t(n));
        m_data.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    int m_errno;
};

// Starts from an empty list on each call. An Error thrown while reading is not caught here and
// reaches the calling test.
QStringList readPages(QIODevice &dev)
{
    PageList out;
    readPageList(dev, out);
    return out.toStringList();
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name without the ending, and QFETCH there must match its column names and types.
class TestCourseReaders : public QObject {
    Q_OBJECT

private slots:
    void splitOutline_data();
    void splitOutline();
    void buildOutline_data();
    void buildOutline();
    void buildOutlineLevelError_data();
    void buildOutlineLevelError();
    void workedExample();
    void decodeCourseText_data();
    void decodeCourseText();
    void readPageList_data();
    void readPageList();
    void readPageListLongLines();
    void readPageListReadError();
    void pageListKeepsEveryName_data();
    void pageListKeepsEveryName();
    void pageListErrorText_data();
    void pageListErrorText();
};

// Expected lines are "depth:text", where each leading TAB or space adds one to the depth,
// whichever of the two it is.
void TestCourseReaders::splitOutline_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("one line, no end") << QByteArray("A") << QStringList{"0:A"};
    QTest::newRow("LF") << QByteArray("A\nB\n") << QStringList{"0:A", "0:B"};
    QTest::newRow("CR") << QByteArray("A\rB") << QStringList{"0:A", "0:B"};
    QTest::newRow("CR LF") << QByteArray("A\r\nB\r\n") << QStringList{"0:A", "0:B"};
    // Only CR followed by LF is a pair. Here LF ends "A" and CR ends an empty second line.
    QTest::newRow("LF CR is two ends") << QByteArray("A\n\rB") << QStringList{"0:A", "0:", "0:B"};
    QTest::newRow("CR CR LF") << QByteArray("A\r\r\nB") << QStringList{"0:A", "0:", "0:B"};
    // A line end closes a line and does not open one, so "A\n" is one line, and the second LF
    // closes an empty one.
    QTest::newRow("final end adds nothing, a second adds a line")
        << QByteArray("A\n\n") << QStringList{"0:A", "0:"};
    QTest::newRow("lone line end") << QByteArray("\r\n") << QStringList{"0:"};
    QTest::newRow("blank line") << QByteArray("A\n\nB") << QStringList{"0:A", "0:", "0:B"};
    // The TAB and the space both count as depth, which leaves an empty text at depth 2.
    QTest::newRow("blank-only line") << QByteArray("A\n\t \n") << QStringList{"0:A", "2:"};
    QTest::newRow("TAB and two spaces") << QByteArray("\t  x") << QStringList{"3:x"};
    QTest::newRow("trailing blanks and inner TAB kept")
        << QByteArray(" A \tB  \r\n") << QStringList{"1:A \tB  "};
    // The explicit length is needed because QByteArray would stop at the NUL by itself. "B" is
    // kept although only the NUL ends it; "C" and "D" are gone.
    QTest::newRow("NUL ends the text") << QByteArray("A\nB\0C\nD", 7) << QStringList{"0:A", "0:B"};
    QTest::newRow("NUL first") << QByteArray("\0A\nB", 4) << QStringList{};
    // Nothing stands between the LF and the NUL, so no empty line is added for it.
    QTest::newRow("NUL after a line end") << QByteArray("A\n\0B", 4) << QStringList{"0:A"};
    QTest::newRow("Ctrl-Z is text") << QByteArray("A\n\x1A") << QStringList{"0:A", "0:\x1A"};
    // The mark has to go before blanks are counted. Left in place, it would be the first text of
    // the line and the TAB behind it would no longer be leading, giving depth 0.
    QTest::newRow("byte-order mark dropped") << QByteArray("\xef\xbb\xbf\tA\n\tB")
                                             << QStringList{"1:A", "1:B"};
    QTest::newRow("byte-order mark alone") << QByteArray("\xef\xbb\xbf") << QStringList{};
    QTest::newRow("a mark's first bytes are text") << QByteArray("\xef\xbb") << QStringList{"0:\u00ef\u00bb"};
    // The literal is split before B because B is a hex digit and would otherwise be read as part
    // of the \xbf escape.
    QTest::newRow("byte-order mark later is text")
        << QByteArray("A\n\xef\xbb\xbf" "B") << QStringList{"0:A", QStringLiteral(u"0:\u00ef\u00bb\u00bfB")};
}

void TestCourseReaders::splitOutline()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    // The course:: qualifier is required: inside this class the plain name finds the test slot,
    // not the function under test. The same holds for the other functions that share a slot's
    // name.
    QCOMPARE(describeLines(course::splitOutline(bytes)), lines);

    // Built from the lines, or streamed a byte at a time: the same entries and the same error.
    const auto build = [&](bool streamed) {
        OutlineStore out;
        QString error;
        try {
            if (streamed) {
                OutlineStream stream(out);
                // For empty input the loop does not run, so finish() alone must yield an empty
                // outline.
                for (qsizetype at = 0; at < bytes.size(); ++at)
                    stream.feed(QByteArrayView(bytes).sliced(at, 1));
                stream.finish();
            } else {
                course::buildOutline(course::splitOutline(bytes), out);
            }
        } catch (const Error &e) {
            error = e.message();
        }
        // Taken after the catch, so a failed build is compared too. "A\n\t \n" puts depth 2 right
        // under depth 0: both ways must keep the entry for "A" and give the same message.
        return describeEntries(out) << error;
    };
    QCOMPARE(build(true), build(false));
}

void TestCourseReaders::buildOutline_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("siblings") << QByteArray("A\nB\nC")
                              << QStringList{"0/-1/0/0:A", "0/-1/1/0:B", "0/-1/2/0:C"};
    // An empty line has depth 0, so it closes "A" and "B" and takes top-level row 1, which moves
    // "C" to row 2.
    QTest::newRow("blank line is a top-level entry")
        << QByteArray("A\n\tB\n\nC")
        << QStringList{"0/-1/0/1:A", "1/0/0/0:B", "0/-1/1/0:", "0/-1/2/0:C"};
    QTest::newRow("blank-only line keeps its depth")
        << QByteArray("A\n\tB\n\t \n")
        << QStringList{"0/-1/0/1:A", "1/0/0/1:B", "2/1/0/0:"};
    QTest::newRow("TAB and two spaces is depth 3")
        << QByteArray("A\n\tB\n\t C\n\t  D")
        << QStringList{"0/-1/0/1:A", "1/0/0/1:B", "2/1/0/1:C", "3/2/0/0:D"};
    // "E" is the fifth entry, index 4, which is why "F" has parent 4 although it is only the
    // second top-level branch.
    QTest::newRow("close several levels at once")
        << QByteArray("A\n\tB\n\t\tC\n\t\t\tD\nE\n\tF")
        << QStringList{"0/-1/0/1:A", "1/0/0/1:B", "2/1/0/1:C", "3/2/0/0:D", "0/-1/1/1:E",
                       "1/4/0/0:F"};
    // "E" at depth 1 closes "D", "C" and "B", then joins "A" as its second child: row 1, and the
    // childCount of "A" becomes 2.
    QTest::newRow("close to a middle level")
        << QByteArray("A\n\tB\n\t\tC\n\t\t\tD\n\tE")
        << QStringList{"0/-1/0/2:A", "1/0/0/1:B", "2/1/0/1:C", "3/2/0/0:D", "1/0/1/0:E"};
    // The first entry is stored at depth 0 despite its two TABs, and later lines are measured
    // against that stored depth. "B" with one TAB is therefore its child, not a line two levels
    // up.
    QTest::newRow("first line indented is top-level; its child by count of blanks")
        << QByteArray("\t\tA\n\tB\n\t\tC\nD")
        << QStringList{"0/-1/0/1:A", "1/0/0/1:B", "2/1/0/0:C", "0/-1/1/0:D"};
    QTest::newRow("Ctrl-Z line is one more entry")
        << QByteArray("A\r\nB\r\n\x1A") << QStringList{"0/-1/0/0:A", "0/-1/1/0:B", "0/-1/2/0:\x1A"};
}

void TestCourseReaders::buildOutline()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);

    OutlineStore viaLines;
    course::buildOutline(course::splitOutline(bytes), viaLines);
    QCOMPARE(describeEntries(viaLines), entries);

    // The loader's direct path gives the same tree, also when the bytes come a few at a time.
    OutlineStore direct;
    buildOutlineFromBytes(bytes, direct);
    QCOMPARE(describeEntries(direct), entries);
    for (qsizetype step : {1, 2, 3}) {
        OutlineStore streamed;
        OutlineStream stream(streamed);
        // sliced() must not run past the end, so the last piece is cut to what is left: five bytes
        // at step 2 are fed as 2, 2, 1.
        for (qsizetype at = 0; at < bytes.size(); at += step)
            stream.feed(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
        stream.finish();
        QCOMPARE(describeEntries(streamed), entries);
    }
}

void TestCourseReaders::buildOutlineLevelError_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("built");

    // A line may be at most one level deeper than the entry before it. "B x " at 2 follows depth
    // 0, so building stops there: "C" is not added and the childCount of "A" stays 0.
    QTest::newRow("two levels down")
        << QByteArray("A\n\t\tB x \nC") << QStringLiteral("Invalid level (2) for item \"B x \"")
        << QStringList{"0/-1/0/0:A"};
    // "A" counts as 0 and "B" as 1, so 2 would be the deepest level allowed for "x", which has 3.
    QTest::newRow("first line indented, then three TABs")
        << QByteArray("\t\tA\n\tB\n\t\t\tx\n\tC") << QStringLiteral("Invalid level (3) for item \"x\"")
        << QStringList{"0/-1/0/1:A", "1/0/0/0:B"};
    QTest::newRow("TAB and two spaces after a top-level line")
        << QByteArray("A\r\n\t  x\r\n") << QStringLiteral("Invalid level (3) for item \"x\"")
        << QStringList{"0/-1/0/0:A"};
    QTest::newRow("text decoded in the message")
        << QByteArray("A\n\t\tcaf\xe9") << QStringLiteral(u"Invalid level (2) for item \"café\"")
        << QStringList{"0/-1/0/0:A"};
    // The file's encoding is settled by bytes behind the bad line: C3 A9 is Windows-1252 here.
    QTest::newRow("encoding settled after the bad line")
        << QByteArray("\xc3\xa9\n\t\t\xc3\xa9\nni\xf1o")
        << QStringLiteral(u"Invalid level (2) for item \"\u00c3\u00a9\"")
        << QStringList{QStringLiteral(u"0/-1/0/0:\u00c3\u00a9")};
}

void TestCourseReaders::buildOutlineLevelError()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(QStringList, built);

    for (int way = 0; way < 3; ++way) {
        OutlineStore out;
        try {
            if (way == 0) {
                course::buildOutline(course::splitOutline(bytes), out);
            } else if (way == 1) {
                buildOutlineFromBytes(bytes, out);
            } else {
                // The try block covers both feed() and finish(), so the test does not depend on
                // which of them reports the bad line.
                OutlineStream stream(out); // a byte at a time
                for (qsizetype at = 0; at < bytes.size(); ++at)
                    stream.feed(QByteArrayView(bytes).sliced(at, 1));
                stream.finish();
            }
            // QFAIL leaves the slot, so the checks below are reached only after an Error was
            // caught.
            QFAIL("no level error");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(describeEntries(out), built);
        // No icons have been assigned on this path, so the entries left behind must still have
        // image 0.
        for (const OutlineEntry &e : out)
            QCOMPARE(e.image, 0);
    }
}

void TestCourseReaders::workedExample()
{
    // A; B one TAB; C, D two TABs; E one SPACE; F none.
    OutlineStore entries;
    course::buildOutline(course::splitOutline("A\r\n\tB\r\n\t\tC\r\n\t\tD\r\n E\r\nF\r\n"), entries);
    assignIcons(entries);

    const QStringList texts{"A", "B", "C", "D", "E", "F"};
    const int parents[] = {-1, 0, 1, 1, 0, -1};
    const int rows[] = {0, 0, 0, 1, 1, 1};
    // An entry with children gets 2 * depth, so A is 0 and B is 2. C, D, E and F have no children
    // and get 8 at whatever depth.
    const int icons[] = {0, 2, 8, 8, 8, 8};
    QCOMPARE(entries.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(entries.entry(i).text, texts[i]);
        QCOMPARE(entries.entry(i).parent, parents[i]);
        QCOMPARE(entries.entry(i).row, rows[i]);
        QCOMPARE(entries.entry(i).image, icons[i]);
    }

    // Chapters deeper down: 2 * depth, which runs past the ten images from depth 5 on.
    OutlineStore deep;
    course::buildOutline(course::splitOutline("a\n b\n  c\n   d\n    e\n     f\n      g"), deep);
    assignIcons(deep);
    QList<int> images;
    for (const OutlineEntry &e : deep)
        images << e.image;
    // The f entry at depth 5 has a child and gets 2 * 5 = 10. The g entry at depth 6 has none, so
    // it gets 8, not 12.
    QCOMPARE(images, (QList<int>{0, 2, 4, 6, 8, 10, 8}));
}

void TestCourseReaders::decodeCourseText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << QByteArray("Tema 1") << QStringLiteral("Tema 1");
    QTest::newRow("UTF-8") << QByteArray("Lecci\xc3\xb3n a\xc3\xb1o \xe2\x82\xac")
                           << QStringLiteral(u"Lección año €");
    // Byte 81 has no character assigned in Windows-1252 and must come through as U+0081 instead of
    // being lost or replaced.
    QTest::newRow("Windows-1252") << QByteArray("Lecci\xf3n a\xf1o \x80\x96\x81")
                                  << QStringLiteral(u"Lección año €–\u0081");
    // C3 B1 alone would be a valid UTF-8 ñ, but the lone F1 is not UTF-8. The choice is made for
    // the whole text, so the first two bytes become two characters.
    QTest::newRow("one bad byte makes all of it 1252")
        << QByteArray("\xc3\xb1 \xf1") << QStringLiteral(u"Ã± ñ");
    // C0 80 is a two-byte form of U+0000, which strict UTF-8 forbids.
    QTest::newRow("overlong is not UTF-8") << QByteArray("\xc0\x80") << QStringLiteral(u"\u00c0\u20ac");
    QTest::newRow("surrogate is not UTF-8")
        << QByteArray("\xed\xa0\x80") << QStringLiteral(u"í\u00a0\u20ac");
    // These bytes would stand for U+110000, one past the last code point.
    QTest::newRow("above U+10FFFF is not UTF-8")
        << QByteArray("\xf4\x90\x80\x80") << QStringLiteral(u"ô\u0090\u20ac\u20ac");
    QTest::newRow("cut sequence is not UTF-8") << QByteArray("ab\xe2\x82") << QStringLiteral(u"ab\u00e2\u201a");
    QTest::newRow("four-byte UTF-8") << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral(u"😀");
    // The decoder keeps the mark as U+FEFF. Dropping it is left to the outline and page-list
    // readers, whose own rows expect it gone.
    QTest::newRow("UTF-8 BOM is kept") << QByteArray("\xef\xbb\xbfTema")
                                       << QStringLiteral(u"\ufeffTema");
    QTest::newRow("BOM in a 1252 file") << QByteArray("\xef\xbb\xbfTema \xe1")
                                        << QStringLiteral(u"ï»¿Tema á");
}

void TestCourseReaders::decodeCourseText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(course::decodeCourseText(bytes), text);
}

// Page lists follow other rules than outlines: CR ends an entry, one LF right after it is
// swallowed, any other LF is text, and Ctrl-Z, not NUL, ends the input.
void TestCourseReaders::readPageList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("CR") << QByteArray("a.htm\rb.htm") << QStringList{"a.htm", "b.htm"};
    QTest::newRow("CR LF") << QByteArray("a.htm\r\nb.htm\r\n") << QStringList{"a.htm", "b.htm"};
    // There are three line ends and so three entries. Dropping the empty ones would shift the
    // index of the pages behind them.
    QTest::newRow("further empty lines count")
        << QByteArray("a\r\n\r\n\r\n") << QStringList{"a", "", ""};
    QTest::newRow("CR CR") << QByteArray("a\r\r") << QStringList{"a", ""};
    QTest::newRow("lone CR") << QByteArray("\r") << QStringList{""};
    QTest::newRow("LF only is one entry")
        << QByteArray("a.htm\nb.htm\nc.htm\n") << QStringList{"a.htm\nb.htm\nc.htm\n"};
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QStringList{"a\n", "b"};
    // The first LF belongs to the CR; the second is the first character of the next entry.
    QTest::newRow("CR LF LF: one LF swallowed")
        << QByteArray("a\r\n\nb\r\n") << QStringList{"a", "\nb"};
    // An entry cut off by Ctrl-Z still counts, so "b" is kept without a line end.
    QTest::newRow("Ctrl-Z ends the file")
        << QByteArray("a\r\nb\x1A" "c\r\nd\r\n") << QStringList{"a", "b"};
    QTest::newRow("Ctrl-Z first") << QByteArray("\x1A" "a\r\n") << QStringList{};
    QTest::newRow("Ctrl-Z after a line end")
        << QByteArray("a\r\n\x1A\r\n") << QStringList{"a"};
    QTest::newRow("blanks kept") << QByteArray(" a.htm \t\r\n\tb.htm ")
                                 << QStringList{" a.htm \t", "\tb.htm "};
    QTest::newRow("NUL is text") << QByteArray("a\0b\r\n", 5) << QStringList{QString::fromUtf16(u"a\0b", 3)};
    QTest::newRow("Windows-1252") << QByteArray("lecci\xf3n.htm\r\n")
                                  << QStringList{QStringLiteral(u"lección.htm")};
    QTest::newRow("UTF-8") << QByteArray("lecci\xc3\xb3n.htm\r\n")
                           << QStringList{QStringLiteral(u"lección.htm")};
    // The names can be decoded only once all bytes are known: the first is valid UTF-8 until F1 in
    // the third makes the whole list Windows-1252.
    QTest::newRow("UTF-8 first, a 1252 byte later: all 1252")
        << QByteArray("caf\xc3\xa9\r\nx\r\nni\xf1o\r\n")
        << QStringList{QStringLiteral(u"caf\u00c3\u00a9"), "x", QStringLiteral(u"ni\u00f1o")};
    QTest::newRow("byte-order mark dropped")
        << QByteArray("\xef\xbb\xbfintro.htm\r\nb.htm") << QStringList{"intro.htm", "b.htm"};
    QTest::newRow("byte-order mark, then Ctrl-Z") << QByteArray("\xef\xbb\xbf\x1A" "a") << QStringList{};
    QTest::newRow("byte-order mark in a 1252 file")
        << QByteArray("\xef\xbb\xbfni\xf1o.htm") << QStringList{QStringLiteral(u"ni\u00f1o.htm")};
    QTest::newRow("a mark's first byte only") << QByteArray("\xef") << QStringList{QStringLiteral(u"\u00ef")};
    QTest::newRow("300-character line")
        << (QByteArray(300, 'p') + "\r\nb\r\n") << QStringList{QString(300, u'p'), "b"};
}

void TestCourseReaders::readPageList()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);

    // QBuffer works on the array behind the pointer, so bytes must outlive it and stay unchanged
    // while it is read.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(readPages(buffer), entries);

    // A byte at a time: every CR LF pair and Ctrl-Z falls across reads.
    TrickleDevice trickle(bytes, 1);
    QCOMPARE(readPages(trickle), entries);

    // Appends behind what the list already holds.
    QBuffer again(&bytes);
    QVERIFY(again.open(QIODevice::ReadOnly));
    PageList out;
    out.append("before");
    // The mark is dropped at the start of the device's bytes, not just when the list is empty, so
    // the byte-order mark rows must hold here too.
    course::readPageList(again, out);
    QCOMPARE(out.toStringList(), QStringList{"before"} + entries);
}

void TestCourseReaders::readPageListLongLines()
{
    // Entries longer than a read block, and a CR LF split between two blocks.
    const QByteArray first(65'535, 'a');
    const QByteArray second(200'000, 'b');
    QBuffer buffer;
    // With blocks of 65,536 bytes the CR is the last byte of the first block and the LF the first
    // of the second. If the reader forgot the CR between blocks, the second entry would begin with
    // an LF.
    buffer.setData(first + "\r\n" + second + "\r\nc");
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const QStringList entries = readPages(buffer);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0], QString::fromLatin1(first));
    QCOMPARE(entries[1], QString::fromLatin1(second));
    QCOMPARE(entries[2], QStringLiteral("c"));
}

void TestCourseReaders::readPageListReadError()
{
    // The entries ended before the failure stay; the unfinished line does not.
    FailingDevice eio("a\r\nb\r\npart", EIO);
    PageList out;
    try {
        course::readPageList(eio, out);
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("I/O error %1").arg(EIO));
    }
    // At a normal end "part" would be an entry, as an unended last line is elsewhere; after a
    // failed read it may be incomplete and is left out.
    QCOMPARE(out.toStringList(), (QStringList{"a", "b"}));

    FailingDevice denied("", EACCES);
    out.clear();
    try {
        course::readPageList(denied, out);
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("File access denied"));
    }
    QVERIFY(out.isEmpty());

    // A device that fails without an errno is reported as an I/O error.
    FailingDevice silent("x\r", 0);
    out.clear();
    try {
        // errno may still hold EACCES from the case above. The reader must not report such an old
        // value as the cause of this failure.
        course::readPageList(silent, out);
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("I/O error %1").arg(EIO));
    }
    // The CR alone completes "x": the entry does not wait for a possible LF, which the failed read
    // could not have delivered.
    QCOMPARE(out.toStringList(), QStringList{"x"});
}

void TestCourseReaders::pageListKeepsEveryName_data()
{
    // Each name is stored as what it shares with the one before plus the rest: every name must
    // come back whole, in any order of lookups, across the names stored whole.
    QTest::addColumn<QList<QByteArray>>("names");

    QList<QByteArray> paths, growing, repeated, longShared, mixed;
    // Neighbours share a long start that breaks off at every tenth name: leccion_10 and leccion_11
    // have "tema1/leccion_1" in common, while leccion_19 and leccion_20 share only "tema".
    for (int i = 0; i < 100; ++i)
        paths << "tema" + QByteArray::number(i / 10) + "/leccion_" + QByteArray::number(i) + ".htm";
    for (int i = 1; i <= 40; ++i)
        growing << QByteArray(i, 'a');
    for (int i = 0; i < 40; ++i)
        repeated << QByteArray("same.htm");
    // The shared part is 300 bytes, more than one byte can count, and the changing last digit
    // keeps neighbours different.
    for (int i = 0; i < 40; ++i)
        longShared << QByteArray(300, 'x') + QByteArray::number(i % 7);
    // At 70,000 bytes a length no longer fits in 16 bits. The empty names between the others share
    // nothing with either neighbour.
    mixed << "" << "a.htm" << "" << QByteArray(70'000, 'z') << QByteArray(70'000, 'z') + "y" << "z"
          << "\xe9t\xe9.htm" << "" << "a.htm ";
    // Here the shared part is the whole new name and the rest is empty, so a lookup must cut the
    // previous name short.
    QList<QByteArray> shrinking = growing;
    std::reverse(shrinking.begin(), shrinking.end());
    QTest::newRow("paths in order") << paths;
    QTest::newRow("each a prefix of the next") << growing;
    QTest::newRow("each the start of the one before") << shrinking;
    QTest::newRow("one name again and again") << repeated;
    QTest::newRow("long shared starts") << longShared;
    QTest::newRow("empty, long and blank-ended names") << mixed;
}

void TestCourseReaders::pageListKeepsEveryName()
{
    QFETCH(QList<QByteArray>, names);
    PageList list;
    for (const QByteArray &name : names)
        list.append(name);
    QCOMPARE(list.size(), names.size());
    // Going backwards, no lookup can build on the name fetched just before it. The index is
    // signed, so the loop ends after 0.
    for (qsizetype i = names.size() - 1; i >= 0; --i)
        QCOMPARE(list.bytes(i), names[i]);
    QStringList decoded;
    for (const QByteArray &name : names)
        decoded << decodeAs(list.encoding(), name);
    QCOMPARE(list.toStringList(), decoded);
    for (qsizetype i = 0; i < names.size(); i += 3)
        QCOMPARE(list.at(i), decoded[i]);

    // Emptied for a reload, it takes the names again from nothing.
    list.clear();
    QVERIFY(list.isEmpty());
    // As the first name after clear() it has nothing to share with; anything kept from the old
    // names would spoil it. Each data row needs at least one name, because constLast() requires a
    // non-empty list.
    list.append(names.constLast());
    QCOMPARE(list.bytes(0), names.constLast());
}

// The codes are the platform's own errno constants, so the fallback rows build their number from
// the constant instead of writing it out.
void TestCourseReaders::pageListErrorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("ENOENT") << ENOENT << "File not found";
    QTest::newRow("ENOTDIR") << ENOTDIR << "Invalid filename";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "Invalid filename";
    QTest::newRow("EMFILE") << EMFILE << "Too many open files";
    QTest::newRow("ENFILE") << ENFILE << "Too many open files";
    QTest::newRow("EACCES") << EACCES << "File access denied";
    QTest::newRow("EPERM") << EPERM << "File access denied";
    // A code without a wording of its own falls back to "I/O error" with its number.
    QTest::newRow("EISDIR") << EISDIR << QStringLiteral("I/O error %1").arg(EISDIR);
    QTest::newRow("EIO") << EIO << QStringLiteral("I/O error %1").arg(EIO);
}

void TestCourseReaders::pageListErrorText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(course::pageListErrorText(code), text);
}

// Runs the tests without creating an application object, so nothing here may depend on one. The
// moc output is included below because the Q_OBJECT class is defined in this source file, not in a
// header.
QTEST_APPLESS_MAIN(TestCourseReaders)
#include "tst_coursereaders.moc"
