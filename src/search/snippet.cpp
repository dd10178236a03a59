/*
 * Splits the text into words, numbers each distinct accent-folded form that matches, then slides a
 * window of a fixed count of words along to find where the most different numbers meet. That
 * stretch becomes escaped HTML with its matches in bold. Words are held as offsets into the
 * original text, so the reader sees its own accents and case.
 */
#include "snippet.h"

#include "textfold.h"

#include <QHash>

#include <vector>

namespace tavenor::search {

namespace {

struct Word {
    qsizetype begin;
    qsizetype end;
    int match; // the match's number, or -1
};

// Marks count as part of a word, so a combining accent does not split it in two.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

// Limits only the returned word list: later matches still count for the window and are still set
// in bold.
constexpr int kMaxHighlightWords = 20;

} // namespace

Snippet makeSnippet(const QString &text, const std::function<bool(const std::string &)> &matches, int length)
{
    Snippet out;
    std::vector<Word> words;
    QHash<QString, int> matchNumbers; // folded lower form -> number
    const QString folded = foldAccents(text); // one character for one: positions carry over
    for (qsizetype i = 0; i < text.size();) {
        if (!isWordChar(text.at(i))) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && isWordChar(text.at(j)))
            ++j;
        // The first spelling met decides for its folded form, so `matches` runs once per form.
        const QString key = folded.mid(i, j - i).toLower();
        int match = -1;
        auto known = matchNumbers.constFind(key);
        if (known != matchNumbers.constEnd()) {
            match = known.value();
        } else if (matches(text.mid(i, j - i).toLower().toStdString())) {
            match = int(matchNumbers.size());
            matchNumbers.insert(key, match);
            if (out.words.size() < kMaxHighlightWords)
                out.words.append(text.mid(i, j - i));
        } else {
            matchNumbers.insert(key, -1);
        }
        words.push_back({i, j, match});
        i = j;
    }
    // Cache entries for non-matches make matchNumbers larger than the number of matches.
    if (words.empty())
        return out;

    // The window with the most different matches (the first such), by a sliding count.
    const int n = int(words.size());
    const int span = std::min(length, n);
    QHash<int, int> inWindow;
    auto add = [&](int w, int d) {
        const int m = words[size_t(w)].match;
        if (m < 0)
            return;
        int &c = inWindow[m];
        c += d;
        // Entries at zero must go, because the size of inWindow is read as the number of different
        // matches.
        if (c == 0)
            inWindow.remove(m);
    };
    for (int w = 0; w < span; ++w)
        add(w, +1);
    int best = 0;
    qsizetype bestCount = inWindow.size();
    for (int start = 1; start + span <= n; ++start) {
        add(start - 1, -1);
        add(start + span - 1, +1);
        if (inWindow.size() > bestCount) {
            bestCount = inWindow.size();
            best = start;
        }
    }
    // Open the window a little before the first match, so the words read in context.
    if (bestCount > 0) {
        int first = best;
        while (first < best + span && words[size_t(first)].match < 0)
            ++first;
        // With 100 words, a span of 28 and one match at word 50, best is 23 and first is 50: the
        // window moves to 46. Near the end, n - span keeps it full.
        best = std::max(0, std::min(first - 4, n - span));
    }

    QString html;
    if (best > 0)
        html += QStringLiteral("… ");
    for (int w = best; w < best + span; ++w) {
        const Word &word = words[size_t(w)];
        // Spaces and punctuation come from the gap before each word but the first.
        if (w > best)
            html += text.mid(words[size_t(w - 1)].end, word.begin - words[size_t(w - 1)].end).toHtmlEscaped();
        const QString shown = text.mid(word.begin, word.end - word.begin).toHtmlEscaped();
        if (word.match >= 0)
            html += QStringLiteral("<b>") + shown + QStringLiteral("</b>");
        else
            html += shown;
    }
    if (best + span < n)
        html += QStringLiteral(" …");
    out.html = html;
    return out;
}

} // namespace tavenor::search
