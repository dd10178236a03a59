#include "suggestions.h"

#include <algorithm>
#include <vector>

namespace tavenor::checker {

namespace {

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// "x.htm" and "x.html" name the same page to most authors.
QString withoutHtmlL(const QString &name)
{
    return name.endsWith(QLatin1String(".html")) ? name.chopped(1) : name;
}

} // namespace

QString Suggestions::fold(const QString &name)
{
    QString s = name.normalized(QString::NormalizationForm_C).toCaseFolded();
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

int Suggestions::distance(const QString &a, const QString &b, int limit)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    if (std::abs(n - m) > limit)
        return limit + 1;
    // Optimal string alignment distance over three rows.
    std::vector<int> prev2(size_t(m + 1)), prev(size_t(m + 1)), row(size_t(m + 1));
    for (qsizetype j = 0; j <= m; ++j)
        prev[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        row[0] = int(i);
        int best = row[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int v = std::min({prev[size_t(j)] + 1, row[size_t(j - 1)] + 1, prev[size_t(j - 1)] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                v = std::min(v, prev2[size_t(j - 2)] + 1);
            row[size_t(j)] = v;
            best = std::min(best, v);
        }
        if (best > limit)
            return limit + 1;
        std::swap(prev2, prev);
        std::swap(prev, row);
    }
    return std::min(prev[size_t(m)], limit + 1);
}

Suggestions::Suggestions(const QStringList &files)
    : m_files(files)
{
}

void Suggestions::index() const
{
    // Built on the first name that leads nowhere: most courses have none.
    if (m_indexed)
        return;
    m_indexed = true;
    m_byFolded.reserve(m_files.size());
    for (const QString &file : m_files) {
        const QString folded = fold(file);
        m_byFolded.insert(folded, file);
        m_byFolder[folderOf(folded)].append(file);
    }
}

QString Suggestions::suggest(const QString &wanted) const
{
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_cache.constFind(wanted);
        if (it != m_cache.constEnd())
            return *it;
    }
    {
        QMutexLocker lock(&m_indexMutex);
        index();
    }
    QString found = m_byFolded.value(fold(wanted));
    if (found.isEmpty())
        found = nearby(wanted);
    QMutexLocker lock(&m_mutex);
    m_cache.insert(wanted, found);
    return found;
}

QString Suggestions::nearby(const QString &wanted) const
{
    const QString folded = fold(wanted);
    const QString name = nameOf(folded);
    const auto files = m_byFolder.constFind(folderOf(folded));
    if (files == m_byFolder.constEnd() || name.isEmpty())
        return {};
    // Every name of the folder is compared: in a folder of hundreds of thousands of files, for
    // thousands of wrong names, that would take hours. Such folders get no nearby-name guess
    // (a name differing only by case or accents is still found, by its folded form).
    constexpr qsizetype kMostCompared = 5000;
    if (files->size() > kMostCompared)
        return {};
    // Short names need a closer match to be a likely typing mistake.
    const int limit = name.size() <= 4 ? 1 : 2;
    QString best;
    int bestDistance = limit + 1;
    for (const QString &file : *files) {
        const QString candidate = nameOf(fold(file));
        int d = distance(name, candidate, limit);
        if (withoutHtmlL(name) == withoutHtmlL(candidate))
            d = std::min(d, 1);
        if (d < bestDistance || (d == bestDistance && !best.isEmpty() && file < best)) {
            bestDistance = d;
            best = file;
        }
    }
    return bestDistance <= limit ? best : QString();
}

} // namespace tavenor::checker
