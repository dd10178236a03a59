// The course index without widgets: page text, stemming and accents, ranking, incremental
// updates and a damaged index, each through CourseSearch as the window uses it.

#include "courseaddress.h"
#include "coursesearch.h"
#include "pageterms.h"
#include "pagetext.h"
#include "indexstore.h"
#include "searchfixture.h"
#include "textfold.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tavenor::search;
using tavenor::search::testing::CourseFixture;
using tavenor::search::testing::FixturePage;
using tavenor::search::testing::SearchHarness;

namespace {

// The title and body are pasted in as raw bytes, unescaped and with no charset declared, so a
// caller can pass markup, UTF-8 or Windows-1252, and the encoding has to be worked out from the
// bytes.
QByteArray page(const char *title, const char *body)
{
    return QByteArray("<html><head><title>") + title + "</title></head><body>" + body + "</body></html>";
}

// Entry 0..7 of the course the tests search.
std::vector<FixturePage> astronomyCourse()
{
    // The position in this list is the entry number the tests compare with. Leading tabs give the
    // outline depth, so entry 2 lies under entry 1, which lies under entry 0. Entries 6 and 7 have
    // no page behind them, which is why a full build counts 6 pages. The literals are split after
    // \xed because a following "a" would be read as part of the hex escape.
    return {
        {"Las estrellas", "estrellas.htm",
         page("Estrellas", "<p>Una estrella nace en una nebulosa. Las estrellas brillan.</p>")},
        {"\tVida de las estrellas", "vida.htm",
         page("Vida", "<h1>Gigantes rojas</h1><p>La vida de una estrella depende de su masa.</p>")},
        {"\t\tEl final", "final.htm",
         page("Final", "<script>var cometa = 1;</script><style>.marte{}</style>"
                       "<p>Al final, algunas explotan como <b>super</b>novas.</p>")},
        {"Los planetas", "planetas.htm",
         page("Planetas", "<p>Los planetas giran alrededor del Sol.</p>")},
        {"\t\xd3rbitas", "orbitas.htm",
         page("Kepler", "<p>Kepler describió la órbita elíptica de cada planeta.</p>")},
        // Written on Windows: Windows-1252 bytes, in the outline too (entry 4 as well).
        {"Astronom\xed" "a antigua", "antigua.htm",
         page("Antigua", "<p>La astronom\xed" "a de los babilonios med\xed" "a los eclipses.</p>")},
        {"Enlaces rotos", "no-existe.htm", {}},
        {"Fuera del curso", "../../../etc/passwd", {}},
    };
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a matching _data slot runs
// once per row. Most search tests build a CourseFixture on disk, let a SearchHarness index it, and
// compare the count from waitForUpdate(), which is the number of pages indexed in that pass, and
// the entry numbers a query gives. Tests that must see or interrupt a build use CourseSearch
// directly.
class SearchIndexTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageText_data();
    void pageText();
    void foldKeepsPositions();
    void foldUtf8AsFold_data();
    void foldUtf8AsFold();
    void termsAsXapianMakesThem_data();
    void termsAsXapianMakesThem();
    void pairFilter_data();
    void pairFilter();
    void wordsFound_data();
    void wordsFound();
    void titleRankedOverBody_data();
    void titleRankedOverBody();
    void hitShowsTitlePlaceAndSnippet();
    void answersWhileBuilding();
    void buildCutShortIsNotComplete();
    void updatesJustWhatChanged();
    void outlineChangeReindexesItsPage();
    void catalogAgreesWithTheResolver();
    void damagedIndexRebuilt_data();
    void damagedIndexRebuilt();
    void damagedWhileOpenRebuilt();
    void keptInItsOwnCacheFolder();
};

void SearchIndexTest::pageText_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("headings");
    QTest::addColumn<QString>("body");
    // Headings are joined with a space and kept out of the body, so the body here is "texto"
    // alone.
    QTest::newRow("parts") << page("T\xc3\xadtulo", "<h1>Uno</h1><p>texto</p><h2>Dos</h2>")
                           << u"Título"_qs << u"Uno Dos"_qs << u"texto"_qs;
    // The left-out elements add nothing of their own: the two paragraphs around them are still
    // parted by a single space.
    QTest::newRow("scripts and styles left out")
        << QByteArray("<p>a</p><script>b()</script><style>c{}</style><noscript>d</noscript><p>e</p>")
        << QString() << QString() << u"a e"_qs;
    // The b tags add no break, so "pla", "ne" and "tas" join into one word, while p and div each
    // end a word.
    QTest::newRow("inline elements keep words whole, blocks part them")
        << QByteArray("<p>pla<b>ne</b>tas</p><div>uno</div><div>dos</div>")
        << QString() << QString() << u"planetas uno dos"_qs;
    // 0xED starts a three-byte sequence in UTF-8, but an "a" follows, so the bytes cannot be
    // UTF-8. Read as Windows-1252 they are "í", and 0x80 is the euro sign.
    QTest::newRow("windows-1252") << QByteArray("<p>astronom\xed" "a \x80</p>")
                                  << QString() << QString() << u"astronomía €"_qs;
    QTest::newRow("entities") << QByteArray("<p>a&nbsp;b &aacute;rbol</p>")
                              << QString() << QString() << u"a b árbol"_qs;
    {
        // More than the parser's memory blocks hold, with a text node larger than one of them.
        QByteArray big = "<title>T</title><h1>H</h1>";
        // The expected body grows along with the HTML: each short paragraph ends in one space, as
        // in "palabra0 palabra1 ", and the long last one has none after it.
        QString body;
        for (int i = 0; i < 20000; ++i) {
            big += "<p>palabra" + QByteArray::number(i) + "</p>";
            body += u"palabra"_qs + QString::number(i) + u' ';
        }
        // A single run of 400000 characters without a space, so the text of one node has to come
        // through whole.
        big += "<p>" + QByteArray(400000, 'x') + "</p>";
        body += QString(400000, u'x');
        QTest::newRow("larger than the parser's blocks") << big << u"T"_qs << u"H"_qs << body;
    }
    // The length is given because the first byte is NUL, and the array would otherwise be taken as
    // an empty C string.
    QTest::newRow("not html, not text") << QByteArray("\x00\xff<<<>>", 7) << QString() << QString()
                                        << u"ÿ<<<>>"_qs; // NUL dropped, 0xFF is Windows-1252
}

void SearchIndexTest::pageText()
{
    QFETCH(QByteArray, html);
    const PageText text = extractPageText(html);
    // QTEST compares with the named column of the current row. A null QString equals an empty one,
    // so rows with QString() just ask for no text.
    QTEST(text.title, "title");
    QTEST(text.headings, "headings");
    QTEST(text.body, "body");
}

// Folding must give one UTF-16 unit for each one it reads, so that a position in the folded text
// is the same position in the original. "Ǘ" loses both of its marks and becomes a single "U", and
// the euro sign stays as it is.
void SearchIndexTest::foldKeepsPositions()
{
    const QString text = u"Astronomía, ÓRBITA, pingüino, año, Ǘ €"_qs;
    const QString folded = foldAccents(text);
    QCOMPARE(folded, u"Astronomia, ORBITA, pinguino, ano, U €"_qs);
    QCOMPARE(folded.size(), text.size());
}

// The UTF-8 fold is held to the QString fold for well-formed text. The last two rows are broken
// UTF-8, which a trip through QString would turn into replacement characters, so their expected
// bytes are written out.
void SearchIndexTest::foldUtf8AsFold_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("expected"); // empty: what the QString fold gives
    QTest::newRow("spanish") << u"Astronomía, ÓRBITA, pingüino, año, ¿qué?"_qs.toUtf8() << QByteArray();
    QTest::newRow("extended latin") << u"Ǘ ǘ ő Ł ø ß ŉ ǅ"_qs.toUtf8() << QByteArray();
    QTest::newRow("beyond the table") << u"€ ɐ ά я 中 😀 ḿ"_qs.toUtf8() << QByteArray();
    QTest::newRow("ascii") << QByteArray("plain words, 42 + x_y") << QByteArray();
    // A lead byte with nothing after it is copied as it stands, and the fold must not read past
    // the end of the view.
    QTest::newRow("lead byte at the end") << QByteArray("a\xc3") << QByteArray("a\xc3");
    // A lead byte must not swallow the byte after it. The first \xc3 is copied, then "a", then the
    // second \xc3, because another lead byte follows it; the third one with \xad is "í" and
    // becomes "i".
    QTest::newRow("lead byte without its follower") << QByteArray("\xc3" "a\xc3\xc3\xad")
                                                     << QByteArray("\xc3" "a\xc3i");
}

void SearchIndexTest::foldUtf8AsFold()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, expected);
    // A row without expected bytes takes them from the QString fold, so the two folds are checked
    // against each other.
    if (expected.isEmpty())
        expected = foldAccents(QString::fromUtf8(utf8)).toUtf8();
    std::string out = "x"; // appended to, not replaced
    appendFoldedUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), out);
    QCOMPARE(QByteArray::fromStdString(out), "x" + expected);
}

// The rows gather the places where splitting text into words is delicate: initials with dots,
// apostrophes, trailing plus and hash signs, digits with separators, underscores, letters whose
// case or accents are unusual, and control characters.
void SearchIndexTest::termsAsXapianMakesThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("spanish prose") << u"¿Qué es la Astronomía? Las órbitas (de los planetas), según Kepler; "
                                      "«estrellas» y \"galaxias\": ¡todo!"_qs;
    QTest::newRow("acronyms") << u"La O.N.U. y la U.E. en EE.UU., A. B. Sc. e.g. I.B.M"_qs;
    QTest::newRow("apostrophes and ampersands") << u"l'home d’or AT&T R&D 'cita' o'"_qs;
    QTest::newRow("suffixes") << u"C++ C# F#. C+++ C++++ a+b g++-12 #tema"_qs;
    QTest::newRow("numbers") << u"3,14 1.000 año 2024, 10:30 v2 2a 1e10 -5"_qs;
    QTest::newRow("underscores and marks") << u"a_b _x y_ mi_variable ~tilde~ @usuario [nota] {x}"_qs;
    QTest::newRow("other scripts and spaces") << u"中文 русский ελληνικά a\u00a0b x\u200by"_qs;
    QTest::newRow("accents in capitals") << u"INSTALACIÓN Ñandú ÇA İstanbul ǄEM ªº µ ß Ǻ Ⱥ"_qs;
    QTest::newRow("names") << u"/etc/apt/sources.list dpkg-buildpackage apt_preferences v2.0"_qs;
    // Xapian's generator drops words longer than 64 bytes by default, so of the three words only
    // the 64 letters "b" are kept. The lengths 64 and 65 sit on either side of that limit.
    QTest::newRow("long words") << QString(70, u'a') + u" "_qs + QString(64, u'b') + u" "_qs + QString(65, u'c');
    QTest::newRow("punctuation only and controls") << u"... --- !!! a\u0001b \t\n planetas.\r\n"_qs;
}

// The same text goes through Xapian's TermGenerator and through PageTerms, and the two documents
// must agree on words with their counts, on stems, and on the order of words. If the stemmer, the
// common words or the rules for splitting change in PageTerms, the generator set up here has to
// change with them.
void SearchIndexTest::termsAsXapianMakesThem()
{
    QFETCH(QString, text);
    // Kept in a variable because the string views passed to PageTerms point into it.
    const QByteArray utf8 = text.toUtf8();
    // Each word with its count, folded; names (which the generator does not make) and stems (which
    // the index keeps apart) left out.
    const auto terms = [](const Xapian::Document &doc) {
        // Counts are appended as text, not summed. A word met once with a weight of 3 reads ":3",
        // and two terms that fold to the same word would read ":3:3", so terms merged on one side
        // alone would show.
        QMap<QString, QString> out;
        for (auto t = doc.termlist_begin(); t != doc.termlist_end(); ++t) {
            const QString name = QString::fromStdString(*t);
            if (!name.startsWith(QLatin1Char(PageTerms::kNamePrefix)) && !name.startsWith(QLatin1Char(PageTerms::kStemPrefix)))
                out[foldAccents(name)] += u':' + QString::number(t.get_wdf());
        }
        return out;
    };
    // The stems are returned with their prefix and unfolded, which is also the form formsTaken()
    // must give them in for the comparison below.
    const auto stems = [](const Xapian::Document &doc) {
        QSet<QString> out;
        for (auto t = doc.termlist_begin(); t != doc.termlist_end(); ++t) {
            if ((*t).front() == PageTerms::kStemPrefix)
                out.insert(QString::fromStdString(*t));
        }
        return out;
    };
    // The generator's words in the order of their positions, folded.
    const auto inOrder = [](const Xapian::Document &doc) {
        // The map sorts by position, so its values come out in the order of the text. Stems add
        // nothing here, because STEM_SOME stores them without positions.
        QMap<Xapian::termpos, QString> at;
        for (auto t = doc.termlist_begin(); t != doc.termlist_end(); ++t) {
            for (auto p = t.positionlist_begin(); p != t.positionlist_end(); ++p)
                at.insert(*p, foldAccents(QString::fromStdString(*t)));
        }
        return at.values();
    };
    // What Xapian's own generator makes of the text with the index's stemmer, each word counted
    // 3 times.
    Xapian::TermGenerator generator;
    generator.set_stemmer(indexStemmer());
    generator.set_stemming_strategy(Xapian::TermGenerator::STEM_SOME);
    generator.set_stopper(&commonWords());
    // STOP_ALL leaves common words out altogether, both as written and as stems, so they are
    // missing from the expected words, counts and order alike.
    generator.set_stopper_strategy(Xapian::TermGenerator::STOP_ALL);
    Xapian::Document expected;
    generator.set_document(expected);
    generator.index_text(utf8.toStdString(), 3);

    // One PageTerms serves both rounds, since what it remembers between pages is part of the test.
    // Each page is added between begin() and end(), and the document is compared after end().
    PageTerms pageTerms;
    for (int page = 0; page < 2; ++page) { // the words remembered from one page change nothing
        Xapian::Document doc;
        pageTerms.begin(doc);
        pageTerms.add(std::string_view(utf8.constData(), size_t(utf8.size())), 3);
        pageTerms.end();
        QCOMPARE(terms(doc), terms(expected));
        // The stems, each with words of the page; told once.
        QSet<QString> formStems;
        // Each pair names a stem and a word that has it. The word must be a term of this very
        // document.
        for (const auto &[stem, word] : pageTerms.formsTaken()) {
            formStems.insert(QString::fromStdString(stem));
            auto found = doc.termlist_begin();
            // skip_to() stops at the first term not less than the word, so reaching a term is not
            // enough and the equality has to be checked too.
            found.skip_to(word);
            QVERIFY(found != doc.termlist_end() && *found == word);
        }
        // On the first page all its stems are reported. The second page has the same text, so
        // there is nothing new to tell and the set must be empty.
        QCOMPARE(formStems, page == 0 ? stems(expected) : QSet<QString>());
        // The words a phrase is looked for in are the same, in the generator's order.
        QStringList words;
        pageTerms.forEachWord(std::string_view(utf8.constData(), size_t(utf8.size())),
                              [&](const std::string &exact, bool common) {
                                  // Common words are passed to the callback with a flag. They are
                                  // skipped here because the generator left them out of its
                                  // positions.
                                  if (!common)
                                      words.append(QString::fromStdString(exact));
                              });
        QCOMPARE(words, inOrder(expected));
        // Every pair of neighbours is in the page's pair filter.
        for (qsizetype i = 1; i < words.size(); ++i) {
            // Neighbours are counted after the common words are dropped, so two words with just
            // common words between them form a pair. A pair missing from the filter would rule out
            // a page that does hold the phrase.
            const auto hash = [](const QString &w) { return PairFilter::wordHash(w.toStdString()); };
            QVERIFY(PairFilter::mayHold(pageTerms.pairFilter(), PairFilter::pairHash(hash(words[i - 1]), hash(words[i]))));
        }
    }
}

// The rows run from no pairs at all to more than the largest filter can hold with few errors.
void SearchIndexTest::pairFilter_data()
{
    QTest::addColumn<int>("pairs");
    QTest::newRow("none") << 0;
    QTest::newRow("a short page") << 150;
    QTest::newRow("a long page") << 40000;
    QTest::newRow("a huge page: the filter is full") << 200000;
}

// A filter may wrongly say yes but must never wrongly say no. The test adds pairs of neighbouring
// numbers, asks for each of them again, and then counts the false answers for pairs that were not
// added.
void SearchIndexTest::pairFilter()
{
    QFETCH(int, pairs);
    // The order of the two words matters to the hash: the pair (1, 2) is not the pair (2, 1).
    const auto pairOf = [](int first, int second) {
        return PairFilter::pairHash(PairFilter::wordHash(std::to_string(first)), PairFilter::wordHash(std::to_string(second)));
    };
    PairFilter filter;
    for (int i = 0; i < pairs; ++i)
        filter.add(pairOf(i, i + 1));
    const std::string bytes = filter.bytes();
    // The size stays between 8 bytes and 64 KiB for all rows, so an empty filter still has bytes
    // and a huge page does not grow its filter without end.
    QVERIFY(bytes.size() >= 8 && bytes.size() <= 64 * 1024);
    for (int i = 0; i < pairs; ++i)
        QVERIFY(PairFilter::mayHold(bytes, pairOf(i, i + 1)));
    // Pairs it does not hold, the same words the other way round among them: seldom a yes, but
    // past its largest size a filter says yes more often.
    int yes = 0;
    // The added pairs all go upwards, as in (5, 6), so a reversed pair such as (6, 5) was never
    // added and a yes for it is an error of the filter.
    const int tries = 20000;
    for (int i = 0; i < tries; ++i)
        yes += PairFilter::mayHold(bytes, pairOf(i + 1, i)) ? 1 : 0;
    // Up to 40000 pairs, fewer than 600 of the 20000 tries may be wrong. With 200000 pairs the 64
    // KiB limit leaves under 3 bits for each pair, so the allowance rises to just under 8000.
    QVERIFY2(yes < tries * (pairs > 100000 ? 0.4 : 0.03), qPrintable(QString::number(yes)));
    QVERIFY(PairFilter::mayHold(std::string(), pairOf(1, 2))); // no filter: the text decides
}

// The numbers are positions in astronomyCourse(). "expected" may leave out further hits; what must
// not be found has to be listed in "absent".
void SearchIndexTest::wordsFound_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("expected"); // entries that must be among the hits
    QTest::addColumn<QList<int>>("absent");   // entries that must not
    QTest::newRow("singular finds plural") << u"planeta"_qs << QList<int>{3, 4} << QList<int>{0};
    QTest::newRow("plural finds singular") << u"estrellas"_qs << QList<int>{0, 1} << QList<int>{3};
    QTest::newRow("no accent finds accent") << u"astronomia"_qs << QList<int>{5} << QList<int>{};
    QTest::newRow("accent in capitals") << u"ASTRONOMÍA"_qs << QList<int>{5} << QList<int>{};
    // The accent typed is on the wrong letter: the page has "describió", and both fold to
    // "describio".
    QTest::newRow("accent finds no accent") << u"kepler describío"_qs << QList<int>{4} << QList<int>{};
    QTest::newRow("accent typed, accent written") << u"órbita"_qs << QList<int>{4} << QList<int>{};
    QTest::newRow("plural finds singular in windows-1252") << u"eclipse"_qs << QList<int>{5} << QList<int>{};
    // The page has "medía", so this is found through a stem shared by the two verb forms.
    QTest::newRow("verb form") << u"medían"_qs << QList<int>{5} << QList<int>{};
    QTest::newRow("word split by inline markup") << u"supernova"_qs << QList<int>{2} << QList<int>{};
    QTest::newRow("script text is not page text") << u"cometa"_qs << QList<int>{} << QList<int>{2};
    QTest::newRow("style text is not page text") << u"marte"_qs << QList<int>{} << QList<int>{2};
    // Entry 0 has "estrella" but not "masa", so it shows that one matching word is not enough.
    QTest::newRow("all words must be there") << u"estrella masa"_qs << QList<int>{1} << QList<int>{0};
    QTest::newRow("outline title found") << u"antigua"_qs << QList<int>{5} << QList<int>{};
    QTest::newRow("heading found") << u"gigante"_qs << QList<int>{1} << QList<int>{};
    // A query made up of common words gives no hits at all, instead of nearly the whole course.
    QTest::newRow("common words only") << u"de la"_qs << QList<int>{} << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("nothing") << u"quásar"_qs << QList<int>{} << QList<int>{0, 1, 2, 3, 4, 5};
}

void SearchIndexTest::wordsFound()
{
    QFETCH(QString, query);
    QFETCH(QList<int>, expected);
    QFETCH(QList<int>, absent);
    // The function runs anew for each row, so the course and its index are held in static pointers
    // and live on until the process ends. Rows must therefore not change the course.
    static CourseFixture *course = nullptr;
    static SearchHarness *harness = nullptr;
    if (!course) { // one index for every row: built once
        course = new CourseFixture(astronomyCourse());
        harness = new SearchHarness(*course);
        QCOMPARE(harness->waitForUpdate(), 6);
    }
    // entries() gives the hits as entry numbers, in the order they are ranked.
    const QList<int> hits = harness->entries(query);
    for (int e : expected)
        QVERIFY2(hits.contains(e), qPrintable(QStringLiteral("entry %1 not in hits").arg(e)));
    for (int e : absent)
        QVERIFY2(!hits.contains(e), qPrintable(QStringLiteral("entry %1 in hits").arg(e)));
    // Entries whose pages are missing or outside the course are never hits.
    QVERIFY(!hits.contains(6) && !hits.contains(7));
    // The index is complete by now, so a missing entry means the page does not match, not that it
    // is still waiting to be indexed.
    QVERIFY(!harness->search->search(query).partial);
}

// Each row puts "Cometas" in one place of the second page: its outline line, its title element or
// a heading. Its body text never has the word.
void SearchIndexTest::titleRankedOverBody_data()
{
    QTest::addColumn<QByteArray>("titlePage"); // names the word only where the row says
    QTest::addColumn<QByteArray>("titleOutline");
    QTest::newRow("outline title") << page("Hielo", "<p>Hielo y polvo del sistema solar.</p>")
                                   << QByteArray("Los cometas");
    QTest::newRow("page title") << page("Cometas", "<p>Hielo y polvo del sistema solar.</p>")
                                << QByteArray("Hielo");
    QTest::newRow("heading") << page("Hielo", "<h2>Cometas</h2><p>Hielo y polvo del sistema solar.</p>")
                             << QByteArray("Hielo");
}

void SearchIndexTest::titleRankedOverBody()
{
    QFETCH(QByteArray, titlePage);
    QFETCH(QByteArray, titleOutline);
    // The body hit comes first in the outline and names the word twice, in both forms asked for.
    CourseFixture course({
        {"Colas", "colas.htm",
         page("Colas", "<p>La cola de un cometa apunta lejos del Sol; los cometas tienen dos colas.</p>")},
        {titleOutline, "cometas.htm", titlePage},
    });
    SearchHarness harness(course);
    QCOMPARE(harness.waitForUpdate(), 2);
    // Entry 0 has both "cometa" and "cometas" in its body and so matches either query exactly,
    // while entry 1 has just the plural. Entry 1 must still come first, so the place of the word
    // has to outweigh both the exact form and the number of times it occurs.
    QCOMPARE(harness.entries(u"cometa"_qs), (QList<int>{1, 0}));
    QCOMPARE(harness.entries(u"cometas"_qs), (QList<int>{1, 0}));
}

void SearchIndexTest::hitShowsTitlePlaceAndSnippet()
{
    CourseFixture course(astronomyCourse());
    SearchHarness harness(course);
    QCOMPARE(harness.waitForUpdate(), 6);
    const SearchResults results = harness.search->search(u"supernova"_qs);
    QCOMPARE(results.hits.size(), 1);
    const SearchHit &hit = results.hits.first();
    QCOMPARE(hit.entry, 2);
    QCOMPARE(hit.title, u"El final"_qs);
    // The place is the chain of outline ancestors, outermost first, without the entry itself.
    // Entry 2 has two tabs, so it has two ancestors.
    QCOMPARE(hit.place, u"Las estrellas › Vida de las estrellas"_qs);
    // The page has "<b>super</b>novas", but the snippet marks the whole word: its bold tags come
    // from the highlighting and not from the page.
    QVERIFY2(hit.snippetHtml.contains(u"<b>supernovas</b>"_qs), qPrintable(hit.snippetHtml));
    QVERIFY(hit.snippetHtml.contains(u"Al final"_qs));
    // These are the words as the page has them, here the plural, although the singular was
    // searched for.
    QCOMPARE(hit.words, QStringList{u"supernovas"_qs});

    // Page text is escaped: markup written as text in a page stays text in the snippet.
    course.writePage(u"final.htm"_qs, page("Final", "<p>Texto: &lt;img src=x&gt; supernova</p>"));
    // A page written to disk is picked up when refresh() is called. The update then covers the
    // rewritten page alone.
    harness.search->refresh();
    QCOMPARE(harness.waitForUpdate(), 1);
    const QString html = harness.search->search(u"supernova"_qs).hits.value(0).snippetHtml;
    QVERIFY2(html.contains(u"&lt;img src=x&gt;"_qs) && !html.contains(u"<img"_qs), qPrintable(html));
}

// The search is asked from inside the progress signal, because that is a moment when part of the
// index is known to be written and the rest is not.
void SearchIndexTest::answersWhileBuilding()
{
    // Enough pages for the index to be written in parts.
    std::vector<FixturePage> pages;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        pages.push_back({"Lecci\xf3n " + n, "leccion" + n + ".htm", page("L", "<p>Los planetas " + n + ".</p>")});
    }
    CourseFixture course(std::move(pages));
    // CourseSearch is used without the harness so that the spy and the slot are connected before
    // the event loop runs. Nothing else is called to start the build.
    CourseSearch search(course.snapshot(), course.indexRoot());
    QSignalSpy finished(&search, &CourseSearch::updateFinished);
    bool seen = false;
    // Acts once, on the first progress that is neither zero nor the end. A failing QVERIFY here
    // returns from the lambda alone, but the test is still marked as failed.
    connect(&search, &CourseSearch::progressChanged, this, [&](int done, int total) {
        if (seen || done == 0 || done >= total)
            return;
        seen = true;
        // Part of the course is written: what is there is found, and said to be partial.
        const SearchResults partial = search.search(u"planeta"_qs, 10);
        QVERIFY(search.isUpdating());
        QVERIFY(partial.partial);
        QCOMPARE(partial.hits.size(), 10);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
    // Without this check the test would pass even if the slot had never met a half-built index.
    QVERIFY(seen);
    const SearchResults whole = search.search(u"planeta 2999"_qs, 10);
    QVERIFY(!whole.partial);
    // Every page has "planetas" but only the last has "2999" as well. value(0) gives a default hit
    // if the list is empty, so a failure is reported instead of a crash.
    QCOMPARE(whole.hits.value(0).entry, 2999);
}

// A first CourseSearch is destroyed in the middle of its build and a second one takes over the
// same folder. The complete mark must be missing in between and be set once the index holds all
// the pages.
void SearchIndexTest::buildCutShortIsNotComplete()
{
    std::vector<FixturePage> pages;
    for (int i = 0; i < 6000; ++i) {
        const QByteArray n = QByteArray::number(i);
        pages.push_back({"Lecci\xf3n " + n, "leccion" + n + ".htm", page("L", "<p>Las estrellas " + n + ".</p>")});
    }
    CourseFixture course(std::move(pages));
    QString folder;
    {
        // The program closes while the index is being built, after a first part was written.
        CourseSearch search(course.snapshot(), course.indexRoot());
        folder = search.indexFolder();
        QSignalSpy progress(&search, &CourseSearch::progressChanged);
        // Waits until some pages are reported as done. Leaving the block then destroys the search
        // while most of the work should still lie ahead.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(progress.cbegin(), progress.cend(),
                                             [](const QList<QVariant> &p) { return p.at(0).toInt() > 0; }),
                                 60000);
    }
    {
        const Xapian::Database db(folder.toStdString());
        // The index has one document per page, so a count of 6000 would mean the build had
        // finished first and the test had shown nothing.
        QVERIFY2(db.get_doccount() < 6000, "the build ended before it could be cut short");
        QVERIFY(db.get_doccount() > 0);
        // get_metadata() gives an empty string for a key that was never set, so this holds both
        // for a missing mark and for one with another value.
        QVERIFY(db.get_metadata(layout::kCompleteKey) != "1");
    }
    // The next start indexes the rest, and only then is the index complete.
    CourseSearch search(course.snapshot(), course.indexRoot());
    QSignalSpy finished(&search, &CourseSearch::updateFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
    // Opened only after updateFinished, because a Xapian database shows the state it had when it
    // was opened.
    const Xapian::Database db(folder.toStdString());
    QCOMPARE(db.get_doccount(), Xapian::doccount(6000));
    QCOMPARE(db.get_metadata(layout::kCompleteKey), std::string("1"));
    const SearchResults results = search.search(u"estrellas 5999"_qs, 10);
    QVERIFY(!results.partial);
    QCOMPARE(results.hits.value(0).entry, 5999);
}

void SearchIndexTest::updatesJustWhatChanged()
{
    CourseFixture course(astronomyCourse());
    {
        // The block closes the first search before the next one opens the same index, as on a
        // restart of the program.
        SearchHarness first(course);
        QCOMPARE(first.waitForUpdate(), 6);
    }
    // A new start on an unchanged course indexes nothing.
    SearchHarness harness(course);
    QCOMPARE(harness.waitForUpdate(), 0);
    QCOMPARE(harness.entries(u"nebulosa"_qs), QList<int>{0});

    // One page changed: only it is indexed again, and its old words are gone.
    QTest::qWait(20); // a new modification time even on coarse clocks
    course.writePage(u"estrellas.htm"_qs, page("Estrellas", "<p>Las enanas blancas son densas.</p>"));
    harness.search->refresh();
    QCOMPARE(harness.waitForUpdate(), 1);
    // The old document must be replaced, not added to: if its terms stayed, the page would still
    // be found for a word it no longer has.
    QCOMPARE(harness.entries(u"nebulosa"_qs), QList<int>{});
    QCOMPARE(harness.entries(u"enana blanca"_qs), QList<int>{0});

    // One page removed: nothing to index, and it is no longer found.
    QVERIFY(QFile::remove(course.folder() + u"/doc/planetas.htm"_qs));
    harness.search->refresh();
    // The count is of pages indexed, so an update that merely removes a page gives 0. The search
    // below shows that the removal did take place.
    QCOMPARE(harness.waitForUpdate(), 0);
    QCOMPARE(harness.entries(u"planeta"_qs), QList<int>{4});

    // The missing page written: indexed again.
    course.writePage(u"no-existe.htm"_qs, page("Nuevo", "<p>Un quásar lejano.</p>"));
    harness.search->refresh();
    QCOMPARE(harness.waitForUpdate(), 1);
    QCOMPARE(harness.entries(u"quasar"_qs), QList<int>{6});
}

// The page file is left alone and just its line in the outline changes. The title is searched too,
// so comparing files would not be enough to see that this entry is out of date.
void SearchIndexTest::outlineChangeReindexesItsPage()
{
    CourseFixture course(astronomyCourse());
    SearchHarness harness(course);
    QCOMPARE(harness.waitForUpdate(), 6);
    QCOMPARE(harness.entries(u"mesopotamia"_qs), QList<int>{});
    course.setOutlineLine(5, "Mesopotamia");
    // The outline is part of the snapshot, so the search is given a new one here instead of a
    // refresh().
    harness.search->setCourse(course.snapshot());
    QCOMPARE(harness.waitForUpdate(), 1);
    QCOMPARE(harness.entries(u"mesopotamia"_qs), QList<int>{5});
    QCOMPARE(harness.search->search(u"mesopotamia"_qs).hits.value(0).title, u"Mesopotamia"_qs);
}

void SearchIndexTest::catalogAgreesWithTheResolver()
{
    // Page names of every kind the resolver handles: plain names take a short road in the
    // catalog, and that road must lead where the resolver leads.
    const QByteArray html = page("P", "<p>x</p>");
    // Names with {} write no page of their own; the pages, folders and links made below give some
    // of them a target. The position in the list is the entry number used in the last check.
    CourseFixture course({
        {"plain", "tema1/leccion.htm", html},
        {"case", "TEMA1/Leccion.htm", {}},
        {"percent", "tema1/lecci%C3%B3n%20dos.htm", {}},
        {"space and accent", "tema1/lección dos.htm", {}},
        {"fragment", "tema1/leccion.htm#parte", {}},
        {"query", "tema1/leccion.htm?x=1", {}},
        {"dots", "tema2/../tema1/./leccion.htm", {}},
        {"backslash", "tema1\\leccion.htm", {}},
        {"linked folder", "enlace/leccion.htm", {}},
        {"linked file", "tema1/enlace.htm", {}},
        {"link out", "fuera/passwd", {}},
        {"climbing to the course folder", "../indices.dat", {}},
        {"climbing out", "../../etc/passwd", {}},
        {"a folder", "tema1", {}},
        {"missing", "tema1/nada.htm", {}},
        {"empty", "", {}},
        {"double slash", "tema1//leccion.htm", {}},
    });
    const QString docs = course.folder() + u"/doc"_qs;
    // An empty folder, so that the "dots" entry passes through a folder that exists.
    QDir(docs).mkpath(u"tema2"_qs);
    course.writePage(u"tema1/lección dos.htm"_qs, html);
    // The links have to be in place before the catalog is built. Two of them stay inside the
    // course and the third leads out of it, which must make its entry lead nowhere.
    QVERIFY(QFile::link(docs + u"/tema1"_qs, docs + u"/enlace"_qs));
    QVERIFY(QFile::link(docs + u"/tema1/leccion.htm"_qs, docs + u"/tema1/enlace.htm"_qs));
    QVERIFY(QFile::link(u"/etc"_qs, docs + u"/fuera"_qs));

    const CourseSnapshot snapshot = course.snapshot();
    const auto catalog = CourseCatalog::build(snapshot);
    const tavenor::CourseAddressResolver resolver(course.folder());
    for (int entry = 0; entry < snapshot.pages.size(); ++entry) {
        const QString &name = snapshot.pages.at(entry);
        const QUrl url(CourseCatalog::pageAddress(name));
        // path() leaves out the query and the fragment, and FullyEncoded keeps the percent escapes
        // for the resolver to decode.
        const tavenor::CoursePath target = resolver.resolve(url.path(QUrl::FullyEncoded));
        // A name that is no file of the course is expected to give an empty path. An entry that no
        // catalog page lists leaves "got" empty as well, so the two agree on names that lead
        // nowhere.
        QString expected = target.kind == tavenor::CoursePath::Kind::File ? target.path : QString();
        QString got;
        for (const CatalogPage &p : catalog->pages()) {
            if (p.entries.contains(entry))
                got = p.path;
        }
        QVERIFY2(got == expected, qPrintable(name + u": "_qs + got + u" != "_qs + expected));
    }
    // The plain name, its other spellings and the links inside the course are one page; "lección
    // dos" another, and "../indices.dat" a file of the course too (the course folder is the root
    // of the addresses); the rest lead nowhere.
    QCOMPARE(catalog->pages().size(), size_t(3));
    // Pages are looked up by canonical path, with links resolved, which is how several spellings
    // come to share one page.
    QVERIFY(catalog->find(QFileInfo(course.folder() + u"/indices.dat"_qs).canonicalFilePath()));
    // Entries 2 and 3 are the page "lección dos" and 11 is "indices.dat". Entries 10 and 12 to 15
    // lead nowhere, so they belong to no page.
    QCOMPARE(catalog->find(QFileInfo(docs + u"/tema1/leccion.htm"_qs).canonicalFilePath())->entries,
             (QList<int>{0, 1, 4, 5, 6, 7, 8, 9, 16}));
}

void SearchIndexTest::damagedIndexRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("files overwritten with junk") << u"junk"_qs;
    QTest::newRow("files cut short") << u"truncate"_qs;
    QTest::newRow("a plain file instead of the folder") << u"file"_qs;
    QTest::newRow("another course's index") << u"foreign"_qs;
}

// The index is built and closed, damaged on disk, and opened again by a new harness. Whatever the
// damage, the new start must index all 6 pages and answer as before, without help from the caller.
void SearchIndexTest::damagedIndexRebuilt()
{
    QFETCH(QString, damage);
    CourseFixture course(astronomyCourse());
    QString folder;
    {
        SearchHarness first(course);
        QCOMPARE(first.waitForUpdate(), 6);
        folder = first.search->indexFolder();
    }
    if (damage == u"foreign"_qs) {
        // The index of another course copied over this one's: it names pages of that course.
        CourseFixture other({{"Otro", "otro.htm", page("Otro", "<p>nebulosa</p>")}});
        SearchHarness second(other);
        QCOMPARE(second.waitForUpdate(), 1);
        const QString otherFolder = second.search->indexFolder();
        // Closes the other index before its files are copied.
        second.search.reset();
        QVERIFY(QDir(folder).removeRecursively());
        QDir().mkpath(folder);
        for (const QString &name : QDir(otherFolder).entryList(QDir::Files))
            QVERIFY(QFile::copy(otherFolder + u'/' + name, folder + u'/' + name));
    } else if (damage == u"file"_qs) {
        // The folder has to go first, since a file cannot be created under its name while it
        // exists.
        QVERIFY(QDir(folder).removeRecursively());
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an index");
    } else {
        QDirIterator it(folder, QDir::Files);
        int damaged = 0;
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadWrite));
            // ReadWrite does not empty the file, so the junk covers the old content from the
            // start. At least 64 bytes are written, so that an empty file is damaged too.
            if (damage == u"junk"_qs)
                f.write(QByteArray(int(std::max<qint64>(f.size(), 64)), '\xa5'));
            else
                QVERIFY(f.resize(f.size() / 3));
            ++damaged;
        }
        // If the folder had no files, nothing would be damaged and the test would say nothing.
        QVERIFY(damaged > 0);
    }
    SearchHarness harness(course);
    QCOMPARE(harness.waitForUpdate(), 6); // every page indexed anew
    QCOMPARE(harness.entries(u"nebulosa"_qs), QList<int>{0});
    QCOMPARE(harness.entries(u"astronomia"_qs), QList<int>{5});
}

// Here the index is open when its files are overwritten, so the damage cannot be noticed at the
// start and has to be met by a search.
void SearchIndexTest::damagedWhileOpenRebuilt()
{
    CourseFixture course(astronomyCourse());
    SearchHarness harness(course);
    QCOMPARE(harness.waitForUpdate(), 6);
    QCOMPARE(harness.entries(u"nebulosa"_qs), QList<int>{0});
    // Damaged under the running program: the search that meets it starts a new index.
    QDirIterator it(harness.search->indexFolder(), QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(int(std::max<qint64>(f.size(), 64)), '\x5a'));
    }
    // The hits of this search are not checked. What counts is that it returns and that a new build
    // is already under way when it does.
    harness.search->search(u"nebulosa"_qs);
    QVERIFY(harness.search->isUpdating());
    QCOMPARE(harness.waitForUpdate(), 6);
    QCOMPARE(harness.entries(u"nebulosa"_qs), QList<int>{0});
    QCOMPARE(harness.entries(u"astronomia"_qs), QList<int>{5});
}

// Both searches are given the same index root and courses with the same content, so the folders
// can differ only because the courses lie in different places. Sharing one folder would make each
// course overwrite the other's index.
void SearchIndexTest::keptInItsOwnCacheFolder()
{
    CourseFixture a(astronomyCourse());
    CourseFixture b(astronomyCourse());
    CourseSearch sa(a.snapshot(), a.indexRoot());
    CourseSearch sb(b.snapshot(), a.indexRoot());
    QVERIFY(sa.indexFolder() != sb.indexFolder());
    QVERIFY(sa.indexFolder().startsWith(a.indexRoot() + u'/'));
    // Just the path is checked, so nothing is written to the user's real cache.
    QVERIFY(CourseSearch::defaultIndexRoot().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
}

// Runs the tests under a QCoreApplication, which supplies the event loop the updates and signals
// need without a display.
QTEST_GUILESS_MAIN(SearchIndexTest)
#include "tst_searchindex.moc"
