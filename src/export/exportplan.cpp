/*
 * Flattens a course outline, or one subtree of it, into the bookmarks and the distinct pages of an
 * export. planExport() walks the entries in order and uses keyOf() to recognise a page it has
 * already listed. The same key lets the export later match link addresses to plan pages.
 */
#include "exportplan.h"

#include "courseaddress.h"
#include "outlinestore.h"
#include "pagelist.h"

#include <QUrl>

namespace tavenor::exporting {

namespace {

const QString PagePrefix = QStringLiteral("file:///doc/");

// The engine sees the course under its own scheme; both forms have the
// course folder as the root of their path.
QString coursePath(const QString &address)
{
    if (address.startsWith(PagePrefix, Qt::CaseInsensitive))
        return address.mid(PagePrefix.size() - 4); // "/doc/NAME"
    const QUrl url(address);
    if (url.scheme() == QLatin1String("tavenor") && url.host() == QLatin1String("curso"))
        return url.path(QUrl::FullyEncoded);
    return {};
}

QString withoutPart(QString address)
{
    const qsizetype cut = address.indexOf(QLatin1Char('#'));
    if (cut >= 0)
        address.truncate(cut);
    return address;
}

} // namespace

// The part after '#' and the query are cut and case is folded, so addresses that differ only in
// these share a key. An empty result means the address lies outside the course or has no valid
// path.
QString ExportPlan::keyOf(const QString &address)
{
    QString path = coursePath(withoutPart(address));
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    if (path.isEmpty())
        return {};
    bool ok = false;
    const QString key = CourseAddressResolver::lexicalPath(path, &ok);
    return ok ? key.toCaseFolded() : QString();
}

ExportPlan planExport(const course::OutlineStore &outline, const course::PageList &pages, int root)
{
    ExportPlan plan;
    int first = 0;
    // A root outside the outline selects all entries and leaves the title empty.
    int end = outline.size();
    int baseDepth = 0;
    if (root >= 0 && root < outline.size()) {
        first = root;
        baseDepth = outline.depth(root);
        // In pre-order the subtree ends at the first later entry no deeper than the root.
        end = root + 1;
        // With depths 0, 1, 2, 2, 1 and root 1, end stops at 4: entries 1 to 3 are taken, with
        // bookmark depths 0, 1, 1.
        while (end < outline.size() && outline.depth(end) > baseDepth)
            ++end;
        plan.title = outline.text(root);
    }
    for (int i = first; i < end; ++i) {
        ExportPlan::Bookmark mark;
        mark.title = outline.shownText(i);
        mark.depth = outline.depth(i) - baseDepth;
        if (i < pages.size()) {
            const QString name = pages.at(i);
            const QString address = withoutPart(PagePrefix + name);
            const QString key = ExportPlan::keyOf(address);
            if (!key.isEmpty() && !name.isEmpty()) {
                mark.page = plan.m_byKey.value(key, -1);
                // The first entry to name a page adds it, and its index is its position in
                // plan.pages. Later entries, such as one for another '#' part of that page, reuse
                // the index, so the page is printed once.
                if (mark.page < 0) {
                    mark.page = int(plan.pages.size());
                    plan.m_byKey.insert(key, mark.page);
                    plan.pages.push_back({address, withoutPart(name)});
                }
            }
        }
        plan.bookmarks.push_back(std::move(mark));
    }
    return plan;
}

// Compares without surrounding spaces and returns the first match, so a repeated title finds its
// earliest entry.
int findEntry(const course::OutlineStore &outline, const QString &text)
{
    const QString wanted = text.trimmed();
    for (int i = 0; i < outline.size(); ++i) {
        if (outline.text(i).trimmed() == wanted)
            return i;
    }
    return -1;
}

} // namespace tavenor::exporting
