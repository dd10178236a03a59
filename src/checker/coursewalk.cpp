/*
 * Walks a course folder once and collects paths relative to its root, picking out as pages those
 * with an HTML extension below the pages folder.
 */
#include "coursewalk.h"

#include <QDirIterator>

namespace tavenor::checker {

bool isPageName(const QString &name)
{
    // The last dot counts, so "a.b.HTM" is a page and "a.htm.bak" is not.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView ext = QStringView(name).mid(dot + 1);
    return ext.compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0
           || ext.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0
           || ext.compare(QLatin1String("xhtml"), Qt::CaseInsensitive) == 0;
}

CourseWalk walkCourse(const QString &root, const QString &pagesFolder)
{
    CourseWalk walk;
    // The slash keeps "doc" from matching "docs/a.htm".
    const QString prefix = pagesFolder.isEmpty() ? QString() : pagesFolder + QLatin1Char('/');
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // Roots "/c" and "/c/" both give 3, so "/c/doc/a.htm" becomes "doc/a.htm".
    const qsizetype cut = root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1;
    while (it.hasNext()) {
        const QString relative = it.next().mid(cut);
        walk.files.append(relative);
        // A FIFO or device named like a page is not one.
        if (!prefix.isEmpty() && relative.startsWith(prefix) && isPageName(relative) && it.fileInfo().isFile())
            walk.pages.append(relative);
    }
    // QDirIterator promises no order.
    walk.pages.sort();
    return walk;
}

} // namespace tavenor::checker
