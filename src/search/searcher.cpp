#include "searcher.h"

#include "coursecatalog.h"
#include "indexstore.h"
#include "pagetext.h"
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
    const SearchQuery query = SearchQuery::parse(text, m_terms);
    results.onlyCommonWords = query.onlyCommon;
    if (query.all.empty() || !open())
        return results;

    Xapian::Enquire enquire(*m_db);
    enquire.set_query(query.all);
    Xapian::MSet mset = enquire.get_mset(0, Xapian::doccount(limit) + kSpare);
    if (mset.empty() && query.all.get_num_subqueries() > 1) {
        // No page has every word: rank the pages that have some of them.
        enquire.set_query(query.any);
        mset = enquire.get_mset(0, Xapian::doccount(limit) + kSpare);
    }

    const auto matches = [&](const std::string &word) { return query.wants(word, m_terms); };
    for (auto it = mset.begin(); it != mset.end() && results.hits.size() < limit; ++it) {
        const Xapian::Document doc = it.get_document();
        const CatalogPage *page = catalog.find(fromUtf8(doc.get_value(layout::kPathSlot)));
        if (!page || page->entries.isEmpty())
            continue;
        // The section and snippet come from the page as it is now.
        const PageFlow flow = readPageFlow(page->path, kSnippetPageBytes);
        const ResultSection section = findResultSection(flow, *page, matches);
        SearchHit hit;
        hit.entry = section.entry >= 0 ? section.entry : page->entries.first();
        hit.title = catalog.title(hit.entry);
        hit.place = catalog.place(hit.entry);
        Snippet snippet = section.snippet;
        // A hit in the titles only still tells the page which words to highlight.
        const Snippet inTitles = makeSnippet(page->outlineText + QLatin1Char(' ') + flow.title, matches);
        for (const QString &w : inTitles.words) {
            if (!snippet.words.contains(w, Qt::CaseInsensitive))
                snippet.words.append(w);
        }
        hit.snippetHtml = snippet.html;
        hit.words = snippet.words.isEmpty() ? results.queryWords : snippet.words;
        results.hits.append(std::move(hit));
    }
    return results;
}

} // namespace tavenor::search
