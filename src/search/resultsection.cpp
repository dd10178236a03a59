/*
 * Picks the part of a page that best answers a query. The page's entries are turned into sorted,
 * non-overlapping sections, a snippet is made for each, and the one with the most matched words
 * wins. A second snippet, made from the winner's text without headings, then replaces the shown
 * HTML where it can.
 */
#include "resultsection.h"

#include "coursecatalog.h"
#include "pagetext.h"

#include <algorithm>
#include <vector>

namespace tavenor::search {

namespace {

struct Section {
    qsizetype begin;
    int entry;
};

std::vector<Section> sectionsOf(const PageFlow &flow, const CatalogPage &page)
{
    std::vector<Section> starts;
    for (qsizetype i = 0; i < page.entries.size(); ++i) {
        const QString fragment = page.fragments.value(i);
        // An entry without a fragment names the whole page and starts at 0; one whose anchor is
        // not in the text gets no section.
        if (fragment.isEmpty()) {
            starts.push_back({0, page.entries.at(i)});
            continue;
        }
        const auto anchor = std::find_if(flow.anchors.cbegin(), flow.anchors.cend(),
                                         [&](const PageFlow::Anchor &a) { return a.name == fragment; });
        if (anchor != flow.anchors.cend())
            starts.push_back({anchor->offset, page.entries.at(i)});
    }
    // Text before the first anchor needs an owner too, or words found there would belong to no
    // section.
    if (!page.entries.isEmpty() && std::none_of(starts.begin(), starts.end(), [](const Section &s) { return s.begin == 0; }))
        starts.push_back({0, page.entries.first()});
    // In reading order; of the entries that start at one place, the last in the outline.
    std::stable_sort(starts.begin(), starts.end(), [](const Section &a, const Section &b) { return a.begin < b.begin; });
    std::vector<Section> out;
    for (const Section &s : starts) {
        // The stable sort keeps outline order among equal offsets, so overwriting leaves the last:
        // entries 5 at 0, 6 at 120 and 7 at 120 give sections for 5 and 7.
        if (!out.empty() && out.back().begin == s.begin)
            out.back() = s;
        else
            out.push_back(s);
    }
    return out;
}

// The text from `begin` to `end` without its headings.
QString withoutHeadings(const PageFlow &flow, qsizetype begin, qsizetype end)
{
    QString out;
    qsizetype at = begin;
    for (const auto &[hb, he] : flow.headings) {
        if (he <= at || hb >= end)
            continue;
        if (hb > at) {
            out += QStringView(flow.text).mid(at, hb - at);
            // The space keeps the words on either side of a removed heading from running together.
            out += QLatin1Char(' ');
        }
        // Never moves back, so overlapping headings are not copied in again.
        at = std::max(at, he);
    }
    if (at < end)
        out += QStringView(flow.text).mid(at, end - at);
    return out;
}

} // namespace

ResultSection findResultSection(const PageFlow &flow, const CatalogPage &page,
                                const std::function<bool(const std::string &)> &matches)
{
    const std::vector<Section> sections = sectionsOf(flow, page);
    ResultSection best;
    qsizetype bestWords = 0;
    qsizetype bestBegin = 0;
    qsizetype bestEnd = flow.text.size();
    for (size_t i = 0; i < sections.size(); ++i) {
        const qsizetype begin = sections[i].begin;
        const qsizetype end = i + 1 < sections.size() ? sections[i + 1].begin : flow.text.size();
        Snippet s = makeSnippet(flow.text.mid(begin, end - begin), matches);
        // Strictly more, so the first of equals stays. A section without words cannot win, which
        // leaves the entry at -1 and the range at the whole text.
        if (s.words.size() > bestWords) {
            bestWords = s.words.size();
            best.entry = sections[i].entry;
            best.snippet = std::move(s);
            bestBegin = begin;
            bestEnd = end;
        }
    }
    const QString body = withoutHeadings(flow, bestBegin, bestEnd);
    Snippet inBody = makeSnippet(body, matches);
    // A winning section keeps its own word list, which includes words found in headings; only its
    // HTML is swapped, and only if the body holds a word. Without a winner, both come from the
    // body.
    if (best.entry < 0 || !inBody.words.isEmpty()) {
        best.snippet.html = inBody.html;
        if (best.entry < 0)
            best.snippet.words = inBody.words;
    }
    return best;
}

} // namespace tavenor::search
