/*
 * Counts how many of a set of phrases a page holds. The constructor prepares each phrase's word
 * pairs and matching table; mayHoldAll() can rule a page out from its stored filter alone, while
 * phrasesIn() reads the page's words. Matching progress is kept inside the phrases, so one object
 * must not count on two threads at once.
 */
#include "phrasecheck.h"

#include "coursecatalog.h"
#include "pairfilter.h"
#include "pageterms.h"
#include "pagetext.h"

namespace tavenor::search {

PhraseCheck::PhraseCheck(std::vector<std::vector<std::string>> phrases)
{
    for (std::vector<std::string> &words : phrases) {
        // An empty phrase would make the matcher read words[0] of nothing.
        if (words.empty())
            continue;
        Phrase p;
        p.words = std::move(words);
        // For each prefix, the longest shorter prefix that ends it (Knuth-Morris-Pratt): "a b a c"
        // read as "a b a b a c" still matches.
        p.fallback.assign(p.words.size(), 0);
        // "a b a c" gives 0, 0, 1, 0: when "b" comes instead of "c", three matched words fall back
        // to one, and "b" makes it two.
        for (size_t i = 1, k = 0; i < p.words.size(); ++i) {
            while (k > 0 && p.words[i] != p.words[k])
                k = p.fallback[k - 1];
            if (p.words[i] == p.words[k])
                ++k;
            p.fallback[i] = k;
        }
        for (size_t i = 1; i < p.words.size(); ++i)
            p.pairs.push_back(PairFilter::pairHash(PairFilter::wordHash(p.words[i - 1]), PairFilter::wordHash(p.words[i])));
        m_phrases.push_back(std::move(p));
    }
}

bool PhraseCheck::mayHoldAll(std::string_view filter) const
{
    // One missing pair is enough to say no. A one-word phrase has no pairs, so it never rules a
    // page out.
    for (const Phrase &p : m_phrases) {
        for (std::uint64_t pair : p.pairs) {
            if (!PairFilter::mayHold(filter, pair))
                return false;
        }
    }
    return true;
}

int PhraseCheck::phrasesIn(const std::vector<std::string_view> &parts, PageTerms &terms)
{
    for (Phrase &p : m_phrases)
        p.found = false;
    int found = 0;
    const int wanted = int(m_phrases.size());
    for (std::string_view part : parts) {
        if (found == wanted)
            break;
        for (Phrase &p : m_phrases)
            p.matched = 0; // a phrase never runs from one part into the next
        terms.forEachWord(part, [&](const std::string &word, bool common) {
            if (common || found == wanted)
                return; // common words are skipped, as the index skips them
            for (Phrase &p : m_phrases) {
                // A found phrase has matched == words.size(), so going on would read past its last
                // word.
                if (p.found)
                    continue;
                while (p.matched > 0 && p.words[p.matched] != word)
                    p.matched = p.fallback[p.matched - 1];
                if (p.words[p.matched] == word)
                    ++p.matched;
                if (p.matched == p.words.size()) {
                    p.found = true;
                    ++found;
                }
            }
        });
    }
    return found;
}

int PhraseCheck::phrasesIn(const CatalogPage &page, PageTerms &terms, qint64 maxBytes)
{
    bool readable = false;
    const PageTextUtf8 text = readPageTextUtf8(page.path, maxBytes, &readable);
    // An unreadable page counts as 0, even if its outline text holds a phrase.
    if (!readable)
        return 0;
    const QByteArray outline = page.outlineText.toUtf8();
    const auto view = [](const QByteArray &b) { return std::string_view(b.constData(), size_t(b.size())); };
    return phrasesIn({view(outline), view(text.title), view(text.headings), view(text.body)}, terms);
}

} // namespace tavenor::search
