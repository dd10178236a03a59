#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace tavenor::checker {

// "Did you mean ...": for a name that leads nowhere, a file of the course
// that differs from it only by case, accents written another way or a
// backslash, or else a file of the same folder with a nearby name (one or
// two letters apart, or .htm for .html). Safe to use from several threads.
class Suggestions {
public:
    // `files`: every file of the course, relative to the course folder.
    explicit Suggestions(const QStringList &files);

    // `wanted` is relative to the course folder; "" when nothing fits.
    QString suggest(const QString &wanted) const;

    // Names compared without regard to case, Unicode form or slash kind.
    static QString fold(const QString &name);
    // Edit distance (with swaps of two neighbours), or limit + 1 when above `limit`.
    static int distance(const QString &a, const QString &b, int limit);

private:
    QString nearby(const QString &wanted) const;
    void index() const;

    QStringList m_files;
    mutable QMutex m_indexMutex;
    mutable bool m_indexed = false;
    mutable QHash<QString, QString> m_byFolded;      // folded path -> file
    mutable QHash<QString, QStringList> m_byFolder;  // folded folder -> files in it
    mutable QMutex m_mutex;
    mutable QHash<QString, QString> m_cache;
};

} // namespace tavenor::checker
