// A course page's bytes through the parser's text extraction and the index terms. The terms of
// every part must be those Xapian's TermGenerator makes of the same text with the index's stemmer
// and its words folded afterwards, with the same counts (the quick path for plain words may not
// change what is indexed); the words given one by one for phrases must be the generator's words in
// the order of its positions, with each pair of neighbours in the page's pair filter; and the UTF-8 fold must agree with the fold of the same text as a
// QString.

#include "pageterms.h"
#include "pagetext.h"
#include "seeds.h"
#include "textfold.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tavenor::search;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    tavenor::fuzz::addSeedInputs(argc, argv, TAVENOR_SEED_DIR);
    return 0;
}

namespace {

// The document's words with their counts, folded (names, which the generator does not make, and
// stems, which the index keeps apart, left out).
std::map<std::string, Xapian::termcount> terms(const Xapian::Document &doc)
{
    std::map<std::string, Xapian::termcount> out;
    for (auto t = doc.termlist_begin(); t != doc.termlist_end(); ++t) {
        if ((*t).front() == PageTerms::kNamePrefix || (*t).front() == PageTerms::kStemPrefix)
            continue;
        std::string name;
        appendFoldedUtf8(*t, name);
        out[name] += t.get_wdf();
    }
    return out;
}

// The generator's words (folded) in the order of their positions.
std::vector<std::string> wordsInOrder(const Xapian::Document &doc)
{
    std::map<Xapian::termpos, std::string> at;
    for (auto t = doc.termlist_begin(); t != doc.termlist_end(); ++t) {
        for (auto p = t.positionlist_begin(); p != t.positionlist_end(); ++p) {
            std::string word;
            appendFoldedUtf8(*t, word);
            at[*p] = word;
        }
    }
    std::vector<std::string> out;
    for (auto &[pos, word] : at)
        out.push_back(std::move(word));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static PageTerms pageTerms;
    static Xapian::TermGenerator generator = [] {
        Xapian::TermGenerator g;
        g.set_stemmer(indexStemmer());
        g.set_stemming_strategy(Xapian::TermGenerator::STEM_SOME);
        g.set_stopper(&commonWords());
        g.set_stopper_strategy(Xapian::TermGenerator::STOP_ALL);
        return g;
    }();

    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PageTextUtf8 text = extractPageTextUtf8(bytes);
    (void)extractPageText(bytes);

    // The raw bytes too: the outline's texts reach the terms without the parser.
    for (const QByteArray &part : {text.title, text.headings, text.body, bytes.toByteArray()}) {
        const std::string_view view(part.constData(), size_t(part.size()));
        Xapian::Document mine;
        pageTerms.begin(mine);
        pageTerms.add(view, 2);
        pageTerms.end();

        Xapian::Document theirs;
        generator.set_document(theirs);
        generator.set_termpos(0);
        generator.index_text(std::string(view), 2);
        CHECK(terms(mine) == terms(theirs));
        // Every stem is told with its words (once: the maker lives across inputs).
        static std::set<std::string> stemsTold;
        for (const auto &[stem, word] : pageTerms.formsTaken()) {
            stemsTold.insert(stem);
            auto found = mine.termlist_begin();
            found.skip_to(word);
            CHECK(found != mine.termlist_end() && *found == word);
        }
        for (auto t = theirs.termlist_begin(); t != theirs.termlist_end(); ++t)
            CHECK((*t).front() != PageTerms::kStemPrefix || stemsTold.count(*t));

        std::vector<std::string> words;
        pageTerms.forEachWord(view, [&](const std::string &exact, bool common) {
            if (!common)
                words.push_back(exact);
        });
        CHECK(words == wordsInOrder(theirs));
        // The page's pair filter holds every pair of neighbouring words.
        for (size_t i = 1; i < words.size(); ++i)
            CHECK(PairFilter::mayHold(pageTerms.pairFilter(),
                                      PairFilter::pairHash(PairFilter::wordHash(words[i - 1]), PairFilter::wordHash(words[i]))));

        std::string folded;
        appendFoldedUtf8(view, folded);

        const QString asString = QString::fromUtf8(part);
        if (asString.toUtf8() == part) // valid UTF-8: both folds agree
            CHECK(QByteArray::fromStdString(folded) == foldAccents(asString).toUtf8());
    }
    return 0;
}
