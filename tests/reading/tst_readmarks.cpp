// The read marks of a course's entries, one bit each: counts over a chapter's entries and the
// next read or unread entry, across the 64-entry words they are kept in.
#include "readmarks.h"

#include <QTest>

using tavenor::reading::ReadMarks;

class ReadMarksTest : public QObject {
    Q_OBJECT

    // 200 entries, of which these are read: both ends of words, a run across a word boundary.
    static ReadMarks sample()
    {
        ReadMarks marks;
        marks.reset(200);
        for (int i : {0, 5, 62, 63, 64, 65, 127, 128, 199})
            marks.mark(i, true);
        return marks;
    }

private slots:
    void countIn_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("count");
        QTest::newRow("all") << 0 << 200 << 9;
        QTest::newRow("inside one word") << 1 << 62 << 1;
        QTest::newRow("across a word boundary") << 62 << 66 << 4;
        QTest::newRow("across three words") << 63 << 129 << 5;
        QTest::newRow("the last entry") << 199 << 200 << 1;
        QTest::newRow("empty range") << 70 << 70 << 0;
        QTest::newRow("beyond the end is cut") << 190 << 5000 << 1;
        QTest::newRow("before the start is cut") << -10 << 1 << 1;
    }
    void countIn()
    {
        QFETCH(int, first);
        QFETCH(int, end);
        QFETCH(int, count);
        QCOMPARE(sample().countIn(first, end), count);
    }

    void nextReadAndUnread_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("unread");
        QTest::newRow("start") << 0 << 0 << 1;
        QTest::newRow("a run across a word boundary") << 62 << 62 << 66;
        QTest::newRow("to the next word") << 66 << 127 << 66;
        QTest::newRow("the last entry") << 199 << 199 << -1;
        QTest::newRow("past the end") << 200 << -1 << -1;
        QTest::newRow("negative") << -5 << 0 << 1;
    }
    void nextReadAndUnread()
    {
        QFETCH(int, from);
        QFETCH(int, read);
        QFETCH(int, unread);
        const ReadMarks marks = sample();
        QCOMPARE(marks.nextRead(from), read);
        QCOMPARE(marks.nextUnread(from), unread);
    }

    // Marking twice counts once; clearing and a reset forget; entries outside are never read.
    void markAndReset()
    {
        ReadMarks marks = sample();
        marks.mark(5, true);
        QCOMPARE(marks.countIn(0, 200), 9);
        marks.mark(5, false);
        marks.mark(5, false);
        QCOMPARE(marks.countIn(0, 200), 8);
        marks.mark(-1, true);
        marks.mark(200, true);
        QVERIFY(!marks.isRead(200));
        QCOMPARE(marks.countIn(0, 200), 8);
        marks.reset(10);
        QVERIFY(marks.isEmpty());
        QCOMPARE(marks.nextRead(0), -1);
        QCOMPARE(marks.nextUnread(0), 0);
        marks.reset(0);
        QCOMPARE(marks.nextUnread(0), -1);
    }
};

QTEST_GUILESS_MAIN(ReadMarksTest)
#include "tst_readmarks.moc"
