/*
 * Finds where a page list slips against its outline. Both sides are first reduced to a comparable
 * form, then the split point slides down one entry at a time with two running counts, so the
 * number of comparisons grows linearly with the entries.
 */
#include "alignment.h"

#include <vector>

namespace tavenor::checker {

namespace {
// Counted after comparable(): a shorter text such as "uso" must match exactly, since it could turn
// up inside unrelated titles.
constexpr qsizetype kMinContainedLength = 4;
}

QString comparable(const QString &text)
{
    // Form D splits "é" into "e" and a combining mark, which the loop drops.
    const QString decomposed = text.simplified().normalized(QString::NormalizationForm_D);
    QString s;
    s.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            s.append(c);
    return s.toCaseFolded();
}

int misalignedFrom(const QStringList &entryTexts, const QStringList &titles)
{
    const qsizetype entries = entryTexts.size();
    const qsizetype lines = titles.size();
    const qsizetype shift = lines - entries;
    std::vector<QString> entry(static_cast<size_t>(entries));
    for (qsizetype i = 0; i < entries; ++i)
        entry[size_t(i)] = comparable(entryTexts.at(i));
    std::vector<QString> title(static_cast<size_t>(lines));
    for (qsizetype i = 0; i < lines; ++i)
        title[size_t(i)] = comparable(titles.at(i));
    // Manuals title a page "Chapter 3. Installing" for the entry "Installing":
    // one text holding the other (of some length) agrees too.
    const auto agrees = [&](qsizetype i, qsizetype line) {
        // With fewer lines than entries the shift is negative, so line can be below 0.
        if (line < 0 || line >= lines || entry[size_t(i)].isEmpty() || title[size_t(line)].isEmpty())
            return 0;
        const QString &e = entry[size_t(i)];
        const QString &t = title[size_t(line)];
        if (e == t)
            return 1;
        const QString &shorter = e.size() < t.size() ? e : t;
        const QString &longer = e.size() < t.size() ? t : e;
        return shorter.size() >= kMinContainedLength && longer.contains(shorter) ? 1 : 0;
    };

    // score(k) = agreements of entries before k unshifted + of entries from k on shifted.
    int shifted = 0;
    for (qsizetype i = 0; i < entries; ++i)
        shifted += agrees(i, i + shift);
    int bestScore = shifted;
    qsizetype best = 0;
    int unshifted = 0;
    // Entries A B C against titles A X B C (shift 1) score 2, 3, 2, 1 for k = 0 to 3, giving 1,
    // the line of X.
    for (qsizetype k = 1; k <= entries; ++k) {
        unshifted += agrees(k - 1, k - 1);
        shifted -= agrees(k - 1, k - 1 + shift);
        // Strictly greater, so a tie keeps the earliest split.
        if (unshifted + shifted > bestScore) {
            bestScore = unshifted + shifted;
            best = k;
        }
    }
    if (bestScore == 0)
        return -1;
    return int(best);
}

} // namespace tavenor::checker
