#include "searcher.h"

#include "coursecatalog.h"
#include "indexstore.h"
#include "pagetext.h"
#include "phrasecheck.h"
#include "resultsection.h"
#include "searchquery.h"
#include "snippet.h"
#include "textfold.h"

#include <QRegularExpression>

#include <set>

namespace tavenor::search {

namespace {

std::string utf8(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

QString fromUtf8(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Enough candidates to fill `limit` hits when some documents are of pages the outline no
// longer names (removed from the index by the update under way).
constexpr Xapian::doccount kSpare = 32;
// Snippets are taken from the beginning of a page: a huge page costs no more than this.
constexpr qint64 kSnippetPageBytes = 512 * 1024;
// A phrase is looked for in the pages that hold its words and whose pair filters let it through,
// best ranked first, each read from its beginning. The reading stops after this many pages or
// bytes, and the results say so: a phrase must not keep the reader waiting.
constexpr qint64 kPhrasePageBytes = 1024 * 1024;
constexpr int kMaxPhrasePages = 400;
constexpr qint64 kMaxPhraseBytes = 8 * 1024 * 1024;

// Leaves out, during the match, the pages whose pair filters rule out a phrase.
class PhraseDecider final : public Xapian::MatchDecider {
public:
    explicit PhraseDecider(const PhraseCheck &phrases)
        : m_phrases(phrases)
    {
    }
    bool operator()(const Xapian::Document &doc) const override
    {
        return m_phrases.mayHoldAll(doc.get_value(layout::kPairsSlot));
    }

private:
    const PhraseCheck &m_phrases;
};

QStringList splitWords(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\w]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return text.split(separators, Qt::SkipEmptyParts);
}

} // namespace

Searcher::Searcher(QString folder)
    : m_folder(std::move(folder))
{
}

bool Searcher::open()
{
    try {
        if (m_db) {
            m_db->reopen();
        } else {
            Xapian::Database db(utf8(m_folder));
            if (db.get_metadata(layout::kFormatKey) != layout::kFormat) {
                m_damaged = true; // not ours
                return false;
            }
            m_db = std::move(db);
        }
        return true;
    } catch (const Xapian::DatabaseNotFoundError &) {
        m_db.reset(); // not written yet
        return false;
    } catch (const Xapian::Error &) {
        m_db.reset();
        m_damaged = true;
        return false;
    }
}

bool Searcher::indexComplete()
{
    if (!open())
        return false;
    try {
        return m_db->get_metadata(layout::kCompleteKey) == "1";
    } catch (const Xapian::Error &) {
        m_db.reset();
        return false;
    }
}

SearchResults Searcher::search(const QString &text, const CourseCatalog &catalog, int limit)
{
    // A reader that meets a commit of the writer mid-query opens the new revision and asks again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            return run(text, catalog, limit);
        } catch (const Xapian::DatabaseModifiedError &) {
            continue;
        } catch (const Xapian::DatabaseOpeningError &) {
            m_db.reset(); // being replaced by the writer, most likely
        } catch (const Xapian::DatabaseError &) {
            // The index opened but could not be read: damaged.
            m_db.reset();
            m_damaged = true;
            break;
        } catch (const Xapian::Error &) {
            m_db.reset();
        }
    }
    SearchResults none;
    none.queryWords = splitWords(text);
    return none;
}

SearchResults Searcher::run(const QString &text, const CourseCatalog &catalog, int limit)
{
    SearchResults results;
    results.queryWords = splitWords(text);
    if (results.queryWords.isEmpty() || limit <= 0)
        return results;
    const bool opened = open();
    const SearchQuery query = SearchQuery::parse(text, m_terms, [&](const std::string &stem) {
        std::vector<std::string> forms;
        if (opened) {
            for (auto it = m_db->synonyms_begin(stem); it != m_db->synonyms_end(stem); ++it)
                forms.push_back(*it);
        }
        return forms;
    });
    results.onlyCommonWords = query.onlyCommon;
    if (query.all.empty() || !opened)
        return results;

    const auto matches = [&](const std::string &word) { return query.wants(word, m_terms); };
    PhraseCheck phrases(query.phrases);
    int pagesChecked = 0;
    qint64 bytesChecked = 0;
    Xapian::Enquire enquire(*m_db);
    const PhraseDecider decider(phrases);
    // The candidates of `q`, best first, until `limit` hits. With phrases, a candidate is a hit
    // when its page holds every phrase (`every`: the pages whose pair filters rule one out are
    // not candidates), or one of them or a word outside them; the candidates are then read on,
    // batch after batch, until enough hold them or the check's bound is reached.
    const auto collect = [&](const Xapian::Query &q, bool every) {
        enquire.set_query(q);
        const Xapian::MatchDecider *filter = every && phrases.count() > 0 ? &decider : nullptr;
        const Xapian::doccount batch = Xapian::doccount(limit) + kSpare;
        for (Xapian::doccount first = 0;; first += batch) {
            const Xapian::MSet mset = enquire.get_mset(first, batch, 0, nullptr, filter);
            for (auto it = mset.begin(); it != mset.end(); ++it) {
                if (results.hits.size() >= limit)
                    return;
                const CatalogPage *page = catalog.find(fromUtf8(it.get_document().get_value(layout::kPathSlot)));
                if (!page || page->entries.isEmpty())
                    continue;
                if (phrases.count() > 0 && (every || !matchesWord(enquire, it, query))) {
                    if (pagesChecked >= kMaxPhrasePages || bytesChecked >= kMaxPhraseBytes) {
                        results.phrasesCut = true;
                        return;
                    }
                    ++pagesChecked;
                    bytesChecked += std::min(page->size, kPhrasePageBytes);
                    const int held = phrases.phrasesIn(*page, m_terms, kPhrasePageBytes);
                    if (every ? held < phrases.count() : held == 0)
                        continue;
                }
                SearchHit hit = hitFor(*page, catalog, matches);
                if (hit.words.isEmpty())
                    hit.words = results.queryWords;
                results.hits.append(std::move(hit));
            }
            if (phrases.count() == 0 || mset.size() < batch || results.hits.size() >= limit)
                return;
        }
    };
    collect(query.all, true);
    // No page has every word (or phrase): rank the pages that have some of them.
    if (results.hits.isEmpty() && !results.phrasesCut && query.parts > 1)
        collect(query.any, false);
    return results;
}

bool Searcher::matchesWord(const Xapian::Enquire &enquire, const Xapian::MSetIterator &it, const SearchQuery &query)
{
    for (auto t = enquire.get_matching_terms_begin(it); t != enquire.get_matching_terms_end(it); ++t) {
        if (query.wordTerms.count(*t))
            return true;
    }
    return false;
}

SearchHit Searcher::hitFor(const CatalogPage &page, const CourseCatalog &catalog,
                           const std::function<bool(const std::string &)> &matches)
{
    // The section and snippet come from the page as it is now.
    const PageFlow flow = readPageFlow(page.path, kSnippetPageBytes);
    const ResultSection section = findResultSection(flow, page, matches);
    SearchHit hit;
    hit.entry = section.entry >= 0 ? section.entry : page.entries.first();
    hit.title = catalog.title(hit.entry);
    hit.place = catalog.place(hit.entry);
    Snippet snippet = section.snippet;
    // A hit in the titles only still tells the page which words to highlight.
    const Snippet inTitles = makeSnippet(page.outlineText + QLatin1Char(' ') + flow.title, matches);
    for (const QString &w : inTitles.words) {
        if (!snippet.words.contains(w, Qt::CaseInsensitive))
            snippet.words.append(w);
    }
    hit.snippetHtml = snippet.html;
    hit.words = snippet.words;
    return hit;
}

} // namespace tavenor::search
