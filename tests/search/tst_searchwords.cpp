// What the reader's words find: Spanish word forms with and without accents, quoted phrases,
// names with dots and slashes, common words, and the section of a long page a result opens at.

#include "coursesearch.h"
#include "searchfixture.h"

#include <QTest>

#include <algorithm>

using namespace tavenor::search;
using tavenor::search::testing::CourseFixture;
using tavenor::search::testing::FixturePage;
using tavenor::search::testing::SearchHarness;

namespace {

// Indexes small courses and checks which entries a query finds, in what order, and with what
// section and snippet. The tests share one index of twelve pages, built on first use and kept
// until the program ends, except the section test, which builds its own. Results are entry
// numbers, that is, positions in the course list counted from 0. They are sorted before comparing
// except where the ranking is the point or a single hit is expected.
QByteArray page(const char *body)
{
    return QByteArray("<html><head><title>Manual</title></head><body>") + body + "</body></html>";
}

// Entry n is page n; each page writes its word in one form.
std::vector<FixturePage> manualCourse()
{
    // Some pages are pairs: 8 has the words of 7 in another order and its joined names taken
    // apart, and 11 does the same to the phrase of 10. Literals are split after some escapes
    // because a hex escape takes in every hexadecimal digit that follows: unsplit, the c of cleo
    // would join \xba.
    return {
        {"Programas", "p0.htm", page("<p>Para instalar el programa abra una terminal.</p>")},
        {"Sistema", "p1.htm", page("<p>La INSTALACI\xc3\x93N del sistema tarda poco.</p>")},
        {"Varios", "p2.htm", page("<p>Varias instalaciones en red; el equipo se instal\xc3\xb3 ayer.</p>")},
        {"Estudios", "p3.htm", page("<p>La investigaci\xc3\xb3n de fallos.</p>")},
        {"Fallos", "p4.htm", page("<p>Hay que investigar cada fallo.</p>")},
        {"Fuentes", "p5.htm", page("<p>La compilaci\xc3\xb3n del n\xc3\xba" "cleo; compilar m\xc3\xb3" "dulos "
                                   "compilados.</p>")},
        {"Motor", "p6.htm", page("<p>El funcionamiento del motor: funciona solo.</p>")},
        {"Copias", "p7.htm", page("<p>Haga una copia de seguridad antes de editar /etc/apt/sources.list "
                                  "con dpkg-buildpackage y apt_preferences.</p>")},
        {"Otras copias", "p8.htm", page("<p>La seguridad de una copia: las fuentes (sources) y la lista "
                                        "de dpkg, buildpackage, apt y preferences.</p>")},
        {"Mantener", "p9.htm", page("<p>El mantenimiento del equipo.</p>")},
        {"Discos", "p10.htm", page("<p>Conecte el <b>Disco</b>\n<i>DURO</i> de la c\xc3\xa1mara; "
                                   "despu\xc3\xa9s el cable.</p>")},
        {"Cables", "p11.htm", page("<p>El duro cable del disco de la c\xc3\xa1mara.</p>")},
    };
}

SearchHarness &manualSearch()
{
    // Plain pointers, so neither object is destroyed at exit, when the application object has
    // already gone.
    static CourseFixture *course = nullptr;
    static SearchHarness *harness = nullptr;
    if (!course) { // one index for every row: built once
        course = new CourseFixture(manualCourse());
        harness = new SearchHarness(*course);
        // Waiting here gives the first caller a finished index too, whichever test or row runs
        // first.
        harness->waitForUpdate();
    }
    return *harness;
}

QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

class SearchWordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wordFormsMeet_data();
    void wordFormsMeet();
    void phrasesAndNames_data();
    void phrasesAndNames();
    void exactFormRanksFirst();
    void commonWordsAlone();
    void resultOpensAtItsSection();
};

void SearchWordsTest::wordFormsMeet_data()
{
    QTest::addColumn<QStringList>("forms");
    QTest::addColumn<QList<int>>("entries"); // what every form finds
    // Page 0 writes instalar, page 1 INSTALACIÓN, and page 2 both instalaciones and instaló, so
    // each form has to reach the other two pages through what the words share.
    QTest::newRow("verb and -ción noun") << QStringList{u"instalar"_qs, u"instalación"_qs, u"instalacion"_qs,
                                                         u"INSTALACIÓN"_qs, u"Instalaciones"_qs, u"instaló"_qs,
                                                         u"instalo"_qs}
                                         << QList<int>{0, 1, 2};
    QTest::newRow("-ción without accent") << QStringList{u"investigar"_qs, u"investigación"_qs,
                                                          u"investigacion"_qs, u"INVESTIGACION"_qs}
                                          << QList<int>{3, 4};
    // Page 5 never writes compilado in the singular; it has to be found through the other forms.
    QTest::newRow("participles and plurals") << QStringList{u"compilar"_qs, u"compilación"_qs,
                                                             u"compilacion"_qs, u"compilado"_qs, u"compilados"_qs}
                                             << QList<int>{5};
    QTest::newRow("-miento noun") << QStringList{u"funcionar"_qs, u"funcionamiento"_qs, u"funciona"_qs}
                                  << QList<int>{6};
    QTest::newRow("-miento and its verb") << QStringList{u"mantener"_qs, u"mantenimiento"_qs} << QList<int>{9};
    // The page writes módulos, so the last form crosses number as well as keeping its accent.
    QTest::newRow("accents in words") << QStringList{u"núcleo"_qs, u"nucleo"_qs, u"NÚCLEO"_qs, u"módulo"_qs}
                                      << QList<int>{5};
}

void SearchWordsTest::wordFormsMeet()
{
    QFETCH(QStringList, forms);
    QFETCH(QList<int>, entries);
    SearchHarness &harness = manualSearch();
    for (const QString &form : forms)
        QCOMPARE(sorted(harness.entries(form)), entries);
}

void SearchWordsTest::phrasesAndNames_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("entries");
    QTest::newRow("words in any order") << u"copia de seguridad"_qs << QList<int>{7, 8};
    // Page 8 has the same words as seguridad de una copia, so the quotes leave it out.
    QTest::newRow("phrase") << u"\"copia de seguridad\""_qs << QList<int>{7};
    QTest::newRow("phrase in other quotes") << u"«la seguridad de una copia»"_qs << QList<int>{8};
    // The words are all on page 7, but as copia de seguridad antes. The result is empty: a phrase
    // found nowhere is not loosened into its separate words.
    QTest::newRow("phrase out of order") << u"\"copia antes de seguridad\""_qs << QList<int>{};
    // Neither page writes de la. A phrase of common words alone sets no condition, and copia
    // decides.
    QTest::newRow("common words alone in a phrase") << u"\"de la\" copia"_qs << QList<int>{7, 8};
    // The page has Disco in bold, a line break and DURO in italics between its tags; page 11 has
    // both words the other way round.
    QTest::newRow("phrase across markup, a line break and case") << u"\"disco duro\""_qs << QList<int>{10};
    QTest::newRow("phrase without its accents") << u"\"duro de la camara\""_qs << QList<int>{10};
    // Page 11 writes duro cable, and page 10 has other words between the two.
    QTest::newRow("phrase words on pages, out of order") << u"\"cable duro\""_qs << QList<int>{};
    // Page 11 has the three words too, but not disco duro in that order.
    QTest::newRow("phrase and a word") << u"\"disco duro\" cable"_qs << QList<int>{10};
    // No page has every word: the pages with some of them, and a phrase still only in order.
    QTest::newRow("phrase or a word") << u"\"disco duro\" zanahoria"_qs << QList<int>{10};
    // No page has the phrase, so the search falls back to pages with some of the terms:
    // mantenimiento gives 9, while 10 and 11 stay out although they hold both words of the phrase.
    QTest::newRow("phrase or a word found") << u"\"cable duro\" mantenimiento"_qs << QList<int>{9};
    // Page 8 has sources and lista as separate words, which must not count as the file name.
    QTest::newRow("file name") << u"sources.list"_qs << QList<int>{7};
    // The start of a longer path is enough: the page writes /etc/apt/sources.list.
    QTest::newRow("folder") << u"/etc/apt"_qs << QList<int>{7};
    QTest::newRow("hyphenated") << u"dpkg-buildpackage"_qs << QList<int>{7};
    QTest::newRow("underscore") << u"apt_preferences"_qs << QList<int>{7};
    // Both 7 and 8 have copia; the minus sign removes 7, the page with the file name.
    QTest::newRow("word left out") << u"copia -sources.list"_qs << QList<int>{8};
}

void SearchWordsTest::phrasesAndNames()
{
    QFETCH(QString, query);
    QFETCH(QList<int>, entries);
    QCOMPARE(sorted(manualSearch().entries(query)), entries);
}

void SearchWordsTest::exactFormRanksFirst()
{
    // Both pages hold a form of the word; the one that writes it as typed comes first.
    SearchHarness &harness = manualSearch();
    // Left unsorted, since the order is what is tested: page 3 writes the noun and page 4 the
    // verb. The parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(harness.entries(u"investigación"_qs), (QList<int>{3, 4}));
    QCOMPARE(harness.entries(u"investigar"_qs), (QList<int>{4, 3}));
}

void SearchWordsTest::commonWordsAlone()
{
    SearchHarness &harness = manualSearch();
    // The flag tells a query with nothing to search for from one that simply has no match.
    const SearchResults common = harness.search->search(u"de la El"_qs);
    QVERIFY(common.onlyCommonWords);
    QVERIFY(common.hits.isEmpty());
    // Beside a real word they change nothing.
    const SearchResults withWord = harness.search->search(u"el mantenimiento de la"_qs);
    QVERIFY(!withWord.onlyCommonWords);
    QCOMPARE(harness.entries(u"el mantenimiento de la"_qs), QList<int>{9});
}

void SearchWordsTest::resultOpensAtItsSection()
{
    // A long page cut into sections by the entries that name its anchors, and a short one whose
    // text begins with its heading.
    const QByteArray longPage = page(
        "<h1>Gu\xc3\xad" "a del sistema</h1><p>Presentaci\xc3\xb3n general.</p>"
        "<h2 id=\"red\">La red</h2><p>Configure la interfaz de red.</p>"
        "<h2><a name=\"discos\">Discos</a></h2><p>Particione el disco con cuidado. Una copia antes.</p>"
        "<div id=\"nota\"><p>Nota sin entrada: el cortafuegos.</p></div>"
        "<h2 id=\"copias\">Copias</h2><p>Guarde cada copia.</p>");
    // The anchors are of two kinds, an id on the heading (red, copias) and a name inside it
    // (discos). Nothing on the page answers to no-existe, and no result is expected at that entry.
    CourseFixture course({
        {"Gu\xc3\xad" "a", "guia.htm", longPage},
        {"\tLa red", "guia.htm#red", {}},
        {"\tDiscos", "guia.htm#discos", {}},
        {"\tCopias", "guia.htm#copias", {}},
        {"\tPerdida", "guia.htm#no-existe", {}},
        {"La Luna", "luna.htm", page("<h1>La Luna</h1><p>La Luna es el sat\xc3\xa9lite de la Tierra.</p>")},
    });
    SearchHarness harness(course);
    // Six entries name only two page files, and the update has to count files.
    QCOMPARE(harness.waitForUpdate(), 2);

    struct Case {
        QString query;
        int entry;
    };
    // The cortafuegos note has an id that no entry names, so it stays in the section before it,
    // Discos, 2. The word presentación comes before the first named anchor and so belongs to the
    // page's own entry, 0. For copia cuidado, sections 2 and 3 both have copia but only 2 has
    // cuidado.
    for (const Case &c : {Case{u"interfaz"_qs, 1}, Case{u"disco"_qs, 2}, Case{u"cortafuegos"_qs, 2},
                          Case{u"presentación"_qs, 0}, Case{u"copia cuidado"_qs, 2}, Case{u"guarde"_qs, 3}}) {
        const SearchResults results = harness.search->search(c.query);
        // The long page gives one hit, though five entries point at it.
        QCOMPARE(results.hits.size(), 1);
        QCOMPARE(results.hits.first().entry, c.entry);
        // The place is the title of the entry above: the tabbed sections lie under Guía, and entry
        // 0 is at the top with none.
        QCOMPARE(results.hits.first().place, c.entry == 0 ? QString() : u"Guía"_qs);
    }
    // The snippet comes from the section: the words of other sections are not in it.
    const SearchHit red = harness.search->search(u"red"_qs).hits.value(0);
    // value(0) gives an empty hit when nothing was found, so this check fails and prints an empty
    // snippet instead of reading past the end of the list.
    QVERIFY2(red.snippetHtml.contains(u"<b>red</b>"_qs) && !red.snippetHtml.contains(u"disco"_qs),
             qPrintable(red.snippetHtml));

    // The heading is the result's title: the snippet does not say it again.
    const SearchHit luna = harness.search->search(u"satélite"_qs).hits.value(0);
    QCOMPARE(luna.entry, 5);
    // With the heading kept, the snippet would begin La Luna La Luna es el.
    QVERIFY2(luna.snippetHtml.startsWith(u"La Luna es el <b>satélite</b>"_qs), qPrintable(luna.snippetHtml));
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(SearchWordsTest)
#include "tst_searchwords.moc"
