// The outline's item model: index conversions, tree shape, roles and flags.

#include "course.h"
#include "outlinemodel.h"
#include "error.h"

#include <QAbstractItemModelTester>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <random>

using namespace tavenor;
using namespace tavenor::course;

namespace {

// Parses the bytes, assigns the icons and copies the result into a plain vector, the form handed
// to setEntries(). An error from the parser passes straight on to the caller, so the texts given
// here must be well formed.
std::vector<OutlineEntry> outlineFrom(const QByteArray &bytes)
{
    OutlineStore entries;
    buildOutlineFromBytes(bytes, entries);
    assignIcons(entries);
    return {entries.begin(), entries.end()};
}

// A random outline: each line at most one level deeper than the one before.
QByteArray randomOutline(int lines, unsigned seed)
{
    // The raw generator output is used with %, not a standard distribution, because mt19937 gives
    // the same numbers everywhere while distributions may differ between libraries. One seed thus
    // means one outline on each platform.
    std::mt19937 rng(seed);
    QByteArray out;
    int depth = 0;
    for (int i = 0; i < lines; ++i) {
        // Of ten draws, 0 to 2 go one level deeper, up to depth 7; 3 and 4 jump to a random depth
        // from 0 to the present one; 5 to 9 stay. At depth 4 a draw of 3 gives rng() % 5, so 0 to
        // 4 and never deeper.
        const int r = int(rng() % 10);
        if (r < 3)
            depth = std::min(depth + 1, 7);
        else if (r < 5)
            depth = int(rng() % unsigned(depth + 1));
        out += QByteArray(depth, '\t') + "item " + QByteArray::number(i) + "\r\n";
    }
    return out;
}

// Hues are 36 degrees apart, so n from 0 to 9 gives ten distinct colours (0 to 324); 10 would give
// 360, past the hue range of fromHsv.
QIcon solidIcon(int n)
{
    QPixmap pm(16, 16);
    pm.fill(QColor::fromHsv(n * 36, 200, 200));
    return QIcon(pm);
}

// A failed check here returns from this helper alone, so the calling test runs on to its next
// line, though it is still reported as failed. Exceptions of other types pass through.
void expectInvalidIndex(const std::function<void()> &f)
{
    try {
        f();
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid index"));
    }
}

} // namespace

class TestOutlineModel : public QObject {
    Q_OBJECT

private slots:
    void modelTester();
    void indexRoundTrip_data();
    void indexRoundTrip();
    void roles();
    void flagsNeverEditable();
    void setImage();
    void invalidIndex();
    void rejectsLinksOutOfPreOrder();
    void rebuild();
};

void TestOutlineModel::modelTester()
{
    OutlineModel model;
    // The tester listens to the model's signals and checks its consistency after each change,
    // reporting through Qt Test. The calls that follow therefore need no checks of their own, but
    // the tester must be attached before them.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setImages({solidIcon(0), solidIcon(1)});
    model.setEntries(outlineFrom(randomOutline(300, 7)));
    model.setImage(5, 1);
    model.setEntries(outlineFrom("A\n\tB\n\t\tC\n\t\tD\n E\nF"));
    model.setImages({});
    model.rebuild([](OutlineStore &out) { buildOutlineFromBytes("a\n\tb\nc", out); });
    // c jumps from level 1 to level 3, so the builder throws midway. The error is swallowed
    // because what matters here is the state the model is left in; the rebuild test checks the
    // message.
    try {
        model.rebuild([](OutlineStore &out) { buildOutlineFromBytes("a\n\tb\n\t\t\tc", out); });
    } catch (const Error &) {
    }
    model.setEntries({});
}

void TestOutlineModel::indexRoundTrip_data()
{
    QTest::addColumn<QByteArray>("outline");
    QTest::newRow("worked example") << QByteArray("A\n\tB\n\t\tC\n\t\tD\n E\nF");
    QTest::newRow("random 2000") << randomOutline(2000, 1);
    QTest::newRow("one deep chain") << QByteArray("a\n b\n  c\n   d\n    e\nf");
    // Long sibling lists, whose children are found through every 16th child: 300 top-level
    // entries, one chapter of 100 entries with a subtree inside, behind it 40 more.
    QByteArray wide;
    for (int i = 0; i < 300; ++i) {
        wide += "t" + QByteArray::number(i) + "\n";
        // t7 sits at absolute index 7, so c0 is 8 and c31 is 39. x, y and z take 40 to 42, which
        // puts c32 at 43: a row plus a fixed offset no longer gives the index from there on. Row
        // 31 is the last before 32, a multiple of 16.
        if (i == 7) {
            for (int k = 0; k < 100; ++k) {
                wide += "\tc" + QByteArray::number(k) + "\n";
                if (k == 31)
                    wide += "\t\tx\n\t\t\ty\n\t\tz\n";
            }
        }
        if (i == 8) {
            for (int k = 0; k < 40; ++k)
                wide += "\td" + QByteArray::number(k) + "\n";
        }
    }
    QTest::newRow("wide levels") << wide;
}

void TestOutlineModel::indexRoundTrip()
{
    QFETCH(QByteArray, outline);
    const std::vector<OutlineEntry> entries = outlineFrom(outline);
    OutlineModel model;
    model.setEntries(entries);
    QCOMPARE(model.count(), int(entries.size()));

    // Pre-order walk of the model through index()/rowCount() only: the n-th entry met must be
    // the one with absolute index n.
    int next = 0;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex idx = model.index(row, 0, parent);
            QVERIFY(idx.isValid());
            QCOMPARE(model.absoluteIndex(idx), next);
            QCOMPARE(model.indexAt(next), idx);
            QCOMPARE(model.parent(idx), parent);
            QCOMPARE(model.data(idx).toString(), entries[size_t(next)].text);
            const OutlineEntry &e = model.entry(next);
            QCOMPARE(e.row, row);
            QCOMPARE(e.parent, model.absoluteIndex(parent));
            QCOMPARE(e.depth, parent.isValid() ? model.entry(e.parent).depth + 1 : 0);
            QCOMPARE(model.rowCount(idx), e.childCount);
            if (row > 0)
                QCOMPARE(model.sibling(row - 1, 0, idx), model.index(row - 1, 0, parent));
            // Counted before the descent, because in pre-order the first child comes right after
            // its parent.
            ++next;
            walk(idx);
        }
    };
    walk(QModelIndex());
    // Catches entries that no rowCount() reaches, which the walk itself would miss.
    QCOMPARE(next, model.count());

    QCOMPARE(model.absoluteIndex(QModelIndex()), -1);
    // A row or column out of range gives an invalid index here, whereas indexAt() and entry()
    // throw for a bad number.
    QVERIFY(!model.index(model.rowCount(), 0).isValid());
    QVERIFY(!model.index(0, 1).isValid());
}

void TestOutlineModel::roles()
{
    OutlineModel model;
    model.setEntries(outlineFrom("A\n\tB\n\t\tC\n\t\tD\n E\nF\n a\n  b\n   c\n    d\n     e\n      f"));
    QList<QIcon> images;
    for (int i = 0; i < 10; ++i)
        images << solidIcon(i);
    model.setImages(images);

    for (int i = 0; i < model.count(); ++i) {
        const QModelIndex idx = model.indexAt(i);
        const int image = model.entry(i).image;
        const QVariant decoration = model.data(idx, Qt::DecorationRole);
        // Ten icons are set, numbers 0 to 9; a larger image number must give an invalid variant,
        // not an empty icon.
        if (image < 10) {
            QCOMPARE(decoration.value<QIcon>().cacheKey(), images[image].cacheKey());
        } else {
            QVERIFY2(!decoration.isValid(), qPrintable(QString::number(i)));
        }
        QCOMPARE(model.data(idx, Qt::ToolTipRole).toString(), model.entry(i).text);
    }
    // Chapter at depth 5 ("e") has image 10: no picture.
    QCOMPARE(model.entry(10).image, 10);
    QVERIFY(!model.data(model.indexAt(10), Qt::DecorationRole).isValid());
}

void TestOutlineModel::flagsNeverEditable()
{
    OutlineModel model;
    model.setEntries(outlineFrom("A\n\tB"));
    for (int i = 0; i < model.count(); ++i) {
        const Qt::ItemFlags f = model.flags(model.indexAt(i));
        QCOMPARE(f, Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        QVERIFY(!model.setData(model.indexAt(i), "x"));
    }
    QCOMPARE(model.entry(0).text, QStringLiteral("A"));
}

void TestOutlineModel::setImage()
{
    OutlineModel model;
    model.setEntries(outlineFrom("A\n\tB\n\t\tC\n\t\tD\n E\nF"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setImage(1, 3);
    QCOMPARE(model.entry(1).image, 3);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].value<QModelIndex>(), model.indexAt(1));
    QCOMPARE(changed[0][1].value<QModelIndex>(), model.indexAt(1));
    // Setting the same number again changes nothing.
    model.setImage(1, 3);
    QCOMPARE(changed.size(), 1);
}

void TestOutlineModel::invalidIndex()
{
    OutlineModel model;
    expectInvalidIndex([&] { model.entry(0); });
    expectInvalidIndex([&] { model.indexAt(0); });
    model.setEntries(outlineFrom("A\n\tB\nC"));
    expectInvalidIndex([&] { model.entry(-1); });
    expectInvalidIndex([&] { model.entry(3); });
    expectInvalidIndex([&] { model.indexAt(3); });
    expectInvalidIndex([&] { model.setImage(3, 0); });
    QCOMPARE(model.absoluteIndex(model.indexAt(2)), 2);
}

void TestOutlineModel::rejectsLinksOutOfPreOrder()
{
    OutlineModel model;
    model.setEntries(outlineFrom("A\n\tB\nC"));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    const auto make = [](std::initializer_list<int> parents) {
        std::vector<OutlineEntry> v;
        for (int p : parents) {
            OutlineEntry e;
            e.text = QStringLiteral("x");
            e.parent = p;
            v.push_back(e);
        }
        return v;
    };
    // Parent behind the entry, a parent that is not an ancestor of the previous entry
    // (entry 3 under 1 after the subtree of 2 closed it), a parent out of range.
    for (const auto &bad : {make({-1, 1}), make({-1, 0, -1, 1}), make({-1, -2}), make({5})}) {
        try {
            model.setEntries(bad);
            QFAIL("accepted");
        } catch (const Error &) {
        }
    }
    // A refused list must be turned down before the reset begins: no signal goes out and A, B, C
    // stay in place.
    QCOMPARE(reset.size(), 0);
    QCOMPARE(model.count(), 3);
    QCOMPARE(model.entry(2).text, QStringLiteral("C"));

    // Rows, depths and child counts come from the links.
    std::vector<OutlineEntry> v = make({-1, 0, 1, 0, -1});
    v[3].row = 9;
    v[3].depth = 4;
    model.setEntries(v);
    QCOMPARE(model.entry(3).row, 1);
    QCOMPARE(model.entry(3).depth, 1);
    QCOMPARE(model.entry(0).childCount, 2);
    QCOMPARE(model.rowCount(), 2);
}

void TestOutlineModel::rebuild()
{
    OutlineModel model;
    model.setEntries(outlineFrom(randomOutline(500, 3)));
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // The builder gets an empty store; one reset for the whole replacement.
    model.rebuild([](OutlineStore &out) {
        QVERIFY(out.isEmpty());
        buildOutlineFromBytes("A\n\tB\nC", out);
    });
    QCOMPARE(aboutToReset.size(), 1);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.count(), 3);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.rowCount(model.indexAt(0)), 1);

    // A builder that throws: what it appended is shown, the error passes on, the reset is closed.
    try {
        // Z has three tabs after Y's one, so level 3 where 2 is the deepest allowed. X and Y are
        // already in the store when the throw comes.
        model.rebuild([](OutlineStore &out) { buildOutlineFromBytes("X\n\tY\n\t\t\tZ", out); });
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid level (3) for item \"Z\""));
    }
    QCOMPARE(reset.size(), 2);
    QCOMPARE(model.count(), 2);
    QCOMPARE(model.entry(1).text, QStringLiteral("Y"));
    // Y is found as the first child of X, so the links of the partial outline were worked out too.
    QCOMPARE(model.absoluteIndex(model.index(0, 0, model.indexAt(0))), 1);
}

QTEST_MAIN(TestOutlineModel)
#include "tst_outlinemodel.moc"
