// Which pages an export takes, in which order, and where its bookmarks lead.
#include "exportplan.h"
#include "exportprogress.h"
#include "outline.h"
#include "outlinestore.h"
#include "pagelist.h"

#include <QTest>

using namespace tavenor;
using namespace tavenor::exporting;

namespace {

struct Course {
    course::OutlineStore outline;
    course::PageList pages;
};

// `lines` are "\t"-indented outline lines; `names` the page list, in order.
std::unique_ptr<Course> makeCourse(const QByteArray &lines, const QList<QByteArray> &names)
{
    auto c = std::make_unique<Course>();
    course::buildOutlineFromBytes(lines, c->outline);
    for (const QByteArray &name : names)
        c->pages.append(name);
    return c;
}

QStringList pageNames(const ExportPlan &plan)
{
    QStringList names;
    for (const auto &page : plan.pages)
        names.append(page.name);
    return names;
}

} // namespace

class ExportPlanTest : public QObject {
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<int>("root");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QList<int>>("depths");
        QTest::addColumn<QList<int>>("targets"); // by bookmark: its page in `pages`, -1 none
        QTest::addColumn<QString>("title");

        // 0 A a.htm / 1 .B b.htm / 2 ..C a.htm#dos / 3 .D B.HTM / 4 .E (none) / 5 F f.htm
        const QStringList all{QStringLiteral("a.htm"), QStringLiteral("b.htm"), QStringLiteral("f.htm")};
        QTest::newRow("whole course") << -1 << all << QList<int>{0, 1, 2, 1, 1, 0}
                                      << QList<int>{0, 1, 0, 1, -1, 2} << QString();
        QTest::newRow("chapter") << 0 << QStringList{QStringLiteral("a.htm"), QStringLiteral("b.htm")}
                                 << QList<int>{0, 1, 2, 1, 1} << QList<int>{0, 1, 0, 1, -1} << QStringLiteral("A");
        QTest::newRow("sub-chapter") << 1 << QStringList{QStringLiteral("b.htm"), QStringLiteral("a.htm")}
                                     << QList<int>{0, 1} << QList<int>{0, 1} << QStringLiteral("B");
        QTest::newRow("leaf") << 5 << QStringList{QStringLiteral("f.htm")} << QList<int>{0} << QList<int>{0}
                              << QStringLiteral("F");
    }

    void plan()
    {
        QFETCH(int, root);
        QFETCH(QStringList, pages);
        QFETCH(QList<int>, depths);
        QFETCH(QList<int>, targets);
        QFETCH(QString, title);
        // E has an empty page name; the page list is one short of the outline's 7 lines.
        const auto c = makeCourse("A\n\tB\n\t\tC\n\tD\n\tE\nF\nG\n",
                                  {"a.htm", "b.htm", "a.htm#dos", "sub/../B.HTM", "", "f.htm"});
        const ExportPlan plan = planExport(c->outline, c->pages, root);
        QCOMPARE(pageNames(plan), pages);
        QCOMPARE(plan.title, title);
        QList<int> gotDepths, gotTargets;
        for (const auto &mark : plan.bookmarks) {
            gotDepths.append(mark.depth);
            gotTargets.append(mark.page);
        }
        if (root < 0) { // G lies beyond the page list: a bookmark without a page
            depths.append(0);
            targets.append(-1);
        }
        QCOMPARE(gotDepths, depths);
        QCOMPARE(gotTargets, targets);
        QCOMPARE(plan.pages.front().address, QStringLiteral("file:///doc/") + pages.front());
    }

    // A link in a page names its target in the engine's form, with escapes,
    // "..", another case or a part: it finds the page all the same.
    void linkKeys_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("page");
        QTest::newRow("engine form") << QStringLiteral("tavenor://curso/doc/b.htm") << 1;
        QTest::newRow("part and query") << QStringLiteral("tavenor://curso/doc/a.htm?x=1#dos") << 0;
        QTest::newRow("escapes and dots") << QStringLiteral("tavenor://curso/doc/sub/%2E%2E/%62.htm") << 1;
        QTest::newRow("other case") << QStringLiteral("tavenor://curso/DOC/A.HTM") << 0;
        QTest::newRow("file form") << QStringLiteral("file:///doc/b.htm#x") << 1;
        QTest::newRow("not in the plan") << QStringLiteral("tavenor://curso/doc/zz.htm") << -1;
        QTest::newRow("another host") << QStringLiteral("tavenor://otro/doc/a.htm") << -1;
        QTest::newRow("web") << QStringLiteral("https://example.org/doc/a.htm") << -1;
        QTest::newRow("climbs out") << QStringLiteral("tavenor://curso/../doc/a.htm") << -1;
    }

    void linkKeys()
    {
        QFETCH(QString, address);
        QFETCH(int, page);
        const auto c = makeCourse("A\nB\n", {"a.htm", "b.htm"});
        const ExportPlan plan = planExport(c->outline, c->pages, -1);
        QCOMPARE(plan.pageOf(ExportPlan::keyOf(address)), page);
    }

    // What the progress dialog says: the page printed now, and from the
    // fourth page on the time left at the pace so far.
    void progressText_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0 << 340 << qint64(0) << QStringLiteral("Página 1 de 340");
        QTest::newRow("too early to tell") << 2 << 340 << qint64(900) << QStringLiteral("Página 3 de 340");
        QTest::newRow("minutes") << 11 << 340 << qint64(11000) << QStringLiteral("Página 12 de 340, quedan unos 6 min");
        QTest::newRow("seconds") << 330 << 340 << qint64(330000) << QStringLiteral("Página 331 de 340, quedan unos 10 s");
        QTest::newRow("all done") << 340 << 340 << qint64(1000) << QStringLiteral("Página 340 de 340");
    }

    void progressText()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, text);
        QCOMPARE(ExportProgress::progressText(done, total, elapsedMs), text);
    }

    void findEntryByText()
    {
        const auto c = makeCourse("Uno\n\tDos\n  Tres \nDos\n", {});
        QCOMPARE(findEntry(c->outline, QStringLiteral("Dos")), 1);
        QCOMPARE(findEntry(c->outline, QStringLiteral("Tres")), 2);
        QCOMPARE(findEntry(c->outline, QStringLiteral("Cuatro")), -1);
    }
};

QTEST_GUILESS_MAIN(ExportPlanTest)
#include "tst_exportplan.moc"
