/*
 * Turns typed text into Xapian queries in one pass from left to right. Quoted runs become phrases;
 * other chunks, ending at a space or quote, become one name term or separate words, and each goes
 * to a wanted or an unwanted list. The same pass fills the term sets that later tell which page
 * words to mark and which matches need no phrase check. At the end the wanted items are joined by
 * AND for `all` and by OR for `any`, and the unwanted ones are taken out of both.
 */
#include "searchquery.h"

#include "pageterms.h"
#include "textfold.h"

#include <algorithm>
#include <vector>

namespace tavenor::search {

namespace {

std::string utf8(QStringView s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// Small: a word's exact form is rarer than its stem, so its own weight would outweigh a title.
constexpr double kExactBonus = 0.025;

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\u201C' || c == u'\u201D' || c == u'\u00AB' || c == u'\u00BB';
}

} // namespace

SearchQuery SearchQuery::parse(const QString &text, PageTerms &terms, const FormsOf &formsOf)
{
    SearchQuery out;
    std::vector<Xapian::Query> wanted;
    std::vector<Xapian::Query> unwanted;
    int common = 0;

    // Common words are not in the index: a phrase is the other words, one after the other.
    const auto phraseOf = [&](const std::vector<PageTerms::Word> &words) {
        std::vector<std::string> exact;
        for (const PageTerms::Word &w : words) {
            if (w.common)
                continue;
            exact.push_back(w.exact);
            out.exactTerms.insert(w.exact);
        }
        // With one word left there is no order to check, so it is treated as a plain word, though
        // only in its exact form. The caller has already turned away phrases made only of common
        // words, so `exact` is not empty here.
        if (exact.size() == 1) {
            out.wordTerms.insert(exact.front());
            return Xapian::Query(exact.front());
        }
        out.phrases.push_back(exact);
        return Xapian::Query(Xapian::Query::OP_AND, exact.begin(), exact.end());
    };
    const auto allCommon = [](const std::vector<PageTerms::Word> &words) {
        return std::all_of(words.begin(), words.end(), [](const PageTerms::Word &w) { return w.common; });
    };
    const auto wordOf = [&](const PageTerms::Word &w, bool mark) {
        // The forms come from the index, so there are none when it is not open or does not know
        // the stem; the exact term then stands alone below.
        const std::vector<std::string> forms = w.stem.empty() ? std::vector<std::string>() : formsOf(w.stem);
        // Excluded words are not marked: they must neither be highlighted nor count as a wanted
        // word that matched.
        if (mark) {
            out.exactTerms.insert(w.exact);
            out.wordTerms.insert(w.exact);
            out.wordTerms.insert(forms.begin(), forms.end());
            if (!w.stem.empty())
                out.stemTerms.insert(w.stem);
        }
        if (forms.empty())
            return Xapian::Query(w.exact);
        // Every form counts as one word; the form as typed counts a little extra: less than a
        // title does.
        return Xapian::Query(Xapian::Query::OP_OR, Xapian::Query(Xapian::Query::OP_SYNONYM, forms.begin(), forms.end()),
                             Xapian::Query(Xapian::Query::OP_SCALE_WEIGHT, Xapian::Query(w.exact), kExactBonus));
    };

    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        if (isQuote(text.at(i))) { // a phrase, to the closing quote or the end
            qsizetype j = i + 1;
            // Any quote character closes the phrase, whichever one opened it.
            while (j < text.size() && !isQuote(text.at(j)))
                ++j;
            const std::vector<PageTerms::Word> words = terms.words(utf8(QStringView(text).mid(i + 1, j - i - 1)));
            if (!words.empty() && allCommon(words))
                ++common;
            else if (!words.empty())
                wanted.push_back(phraseOf(words));
            // Steps over the closing quote. Without one, j is the text's size and i ends one past
            // it, which stops the loop.
            i = j + 1;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && !text.at(j).isSpace() && !isQuote(text.at(j)))
            ++j;
        QStringView chunk = QStringView(text).mid(i, j - i);
        i = j;
        // Read before the sign is cut off. A lone "-" is not an exclusion, since there is nothing
        // after it.
        const bool exclude = chunk.size() > 1 && chunk.front() == u'-';
        if (chunk.size() > 1 && (chunk.front() == u'-' || chunk.front() == u'+'))
            chunk = chunk.mid(1);
        const std::string chunkUtf8 = utf8(chunk);
        const std::vector<PageTerms::Word> words = terms.words(chunkUtf8);
        if (words.empty())
            continue;
        auto &into = exclude ? unwanted : wanted;
        const std::string name = PageTerms::nameTerm(chunkUtf8);
        // Only a chunk of several words, not all common, is searched as a name: "sources.list"
        // becomes one term, while a single word goes on to be searched in all its forms.
        if (!name.empty() && words.size() > 1 && !allCommon(words)) {
            if (!exclude) { // its words are what the page shows
                for (const PageTerms::Word &w : words) {
                    if (!w.common)
                        out.exactTerms.insert(w.exact);
                }
                out.wordTerms.insert(name);
            }
            into.emplace_back(name);
            continue;
        }
        for (const PageTerms::Word &w : words) {
            if (w.common) {
                // Counted only to explain an empty query, so common words behind a minus do not
                // matter.
                common += exclude ? 0 : 1;
                continue;
            }
            into.push_back(wordOf(w, !exclude));
        }
    }

    // With nothing wanted both queries stay empty, even if there are exclusions: "-disco" alone
    // searches for nothing and is not reported as common words.
    if (wanted.empty()) {
        out.onlyCommon = common > 0;
        return out;
    }
    // For red "copia seguridad" -disco, parts is 2, `all` is (red AND copia AND seguridad) AND_NOT
    // disco, and `any` is (red OR (copia AND seguridad)) AND_NOT disco.
    out.parts = int(wanted.size());
    out.all = Xapian::Query(Xapian::Query::OP_AND, wanted.begin(), wanted.end());
    out.any = Xapian::Query(Xapian::Query::OP_OR, wanted.begin(), wanted.end());
    if (!unwanted.empty()) {
        const Xapian::Query left(Xapian::Query::OP_OR, unwanted.begin(), unwanted.end());
        out.all = Xapian::Query(Xapian::Query::OP_AND_NOT, out.all, left);
        out.any = Xapian::Query(Xapian::Query::OP_AND_NOT, out.any, left);
    }
    return out;
}

// Compares the folded word with the exact terms first, and makes a stem only if some wanted word
// has one. Phrase words add no stem terms, so on their own they mark just the form that was
// quoted.
bool SearchQuery::wants(const std::string &lowerWord, PageTerms &terms) const
{
    std::string exact;
    appendFoldedUtf8(lowerWord, exact);
    if (exactTerms.count(exact))
        return true;
    return !stemTerms.empty() && stemTerms.count(terms.stemTerm(lowerWord));
}

} // namespace tavenor::search
