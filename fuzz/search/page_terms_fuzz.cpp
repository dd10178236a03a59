// A course page's bytes through the parser's text extraction and the index terms. The terms of
// every part must be those Xapian's TermGenerator makes of the same text with its accents folded
// (the quick path for plain words may not change what is indexed), and the UTF-8 fold must agree
// with the fold of the same text as a QString.

#include "pageterms.h"
#include "pagetext.h"
#include "seeds.h"
#include "textfold.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace tavenor::search;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    tavenor::fuzz::addSeedInputs(argc, argv, TAVENOR_SEED_DIR);
    return 0;
}

namespace {

std::vector<std::string> terms(const Xapian::Document &doc)
{
    std::vector<std::string> out;
    for (auto t = doc.termlist_begin(); t != doc.termlist_end(); ++t)
        out.push_back(*t + ':' + std::to_string(t.get_wdf()));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static PageTerms pageTerms;
    static Xapian::TermGenerator generator = [] {
        Xapian::TermGenerator g;
        g.set_stemmer(Xapian::Stem(kStemLanguage));
        g.set_stemming_strategy(Xapian::TermGenerator::STEM_ALL);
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

        std::string folded;
        appendFoldedUtf8(view, folded);
        Xapian::Document theirs;
        generator.set_document(theirs);
        generator.index_text_without_positions(folded, 2);
        CHECK(terms(mine) == terms(theirs));

        const QString asString = QString::fromUtf8(part);
        if (asString.toUtf8() == part) // valid UTF-8: both folds agree
            CHECK(QByteArray::fromStdString(folded) == foldAccents(asString).toUtf8());
    }
    return 0;
}
