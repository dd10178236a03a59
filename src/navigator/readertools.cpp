// TForm1's reader tools beyond the original commands: finding in the page,
// zoom, the viewer's history, and the outline following the page on show.
// All are additions: the window's own keys, menus and page requests stay.
#include "mainwindow.h"

#include "courseaddress.h"
#include "handler.h"
#include "pageview.h"
#include "coursecatalog.h"
#include "pagetext.h"
#include "searchwindow.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QUrl>

#include <functional>

namespace tavenor {

namespace {

const QString PagePrefix = QStringLiteral("file:///doc/");
// A page is read this far to find which section holds an anchor.
constexpr qint64 MaxAnchorPageBytes = 4 * 1024 * 1024;

// The part of a page address after the course root, as the resolver walks it.
QString pageKey(const QString &path)
{
    bool ok = false;
    const QString key = CourseAddressResolver::lexicalPath(path, &ok);
    return ok ? key.toCaseFolded() : QString();
}

// Whether the page name `path` cannot lead to a file named `file` (case
// folded), told from its last name alone. Only a plain ASCII last name is
// judged: escapes, "." and ".." or other letters need the name resolved.
bool plainlyNotFile(QStringView path, QStringView file)
{
    const auto separator = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    qsizetype end = path.size();
    while (end > 0 && separator(path[end - 1]))
        --end;
    qsizetype start = end;
    while (start > 0 && !separator(path[start - 1]))
        --start;
    const QStringView last = path.mid(start, end - start);
    if (last.isEmpty() || last == u"." || last == u".." || path.contains(QLatin1Char('%')))
        return false;
    for (QChar c : last) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return last.compare(file, Qt::CaseInsensitive) != 0;
}

} // namespace

void TForm1::buildReaderTools()
{
    auto windowAction = [this](const char *name, const QList<QKeySequence> &keys, std::function<void()> run) {
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, guarded(std::move(run)));
        return action;
    };

    QAction *find = windowAction("FindInPage", {QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] { m_view->openFindBar(); });
    find->setText(QStringLiteral("&Buscar en la página"));
    QAction *searchCourse = windowAction("SearchCourse", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
                                         [this] { openCourseSearch(); });
    searchCourse->setText(QStringLiteral("Buscar en el &curso"));
    Ira1->addSeparator();
    Ira1->addAction(find);
    Ira1->addAction(searchCourse);

    windowAction("ZoomIn",
                 {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                  QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)},
                 [this] { m_view->zoomIn(); });
    windowAction("ZoomOut",
                 {QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus)},
                 [this] { m_view->zoomOut(); });
    windowAction("ZoomReset", {QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0)},
                 [this] { m_view->resetZoom(); });
    windowAction("HistoryBack", {QKeySequence(Qt::ALT | Qt::Key_Left)}, [this] { m_view->back(); });
    windowAction("HistoryForward", {QKeySequence(Qt::ALT | Qt::Key_Right)}, [this] { m_view->forward(); });

    connect(m_view, &PageView::pageReached, this, guarded([this](const QString &address) { followPage(address); }));
}

// The viewer went to another course page by itself (a link, its history):
// the outline selects the entry of that page, revealed without page
// requests, so that Forward and Back go on from the section on show. A page
// no entry names leaves the outline as it is.
void TForm1::followPage(const QString &address)
{
    m_pageOnShow = address;
    const int found = entryOfPage(address, selectedIndex());
    if (found >= 0)
        selectEntry(found);
}

// The entry whose page is `address`. With a "#part": the entry that names the
// page with that part, else the entry whose section (from its anchor to the
// next entry's anchor) holds the part's target. Else, and without a part, the
// page's entry: `preferred` if it names the page, else the nearest after it,
// else the first. -1 when no entry names the page.
int TForm1::entryOfPage(const QString &address, int preferred) const
{
    if (!address.startsWith(PagePrefix, Qt::CaseInsensitive))
        return -1;
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    const QString fragment = hash < 0 ? QString() : QUrl::fromPercentEncoding(address.mid(hash + 1).toUtf8());
    const QString pagePath = address.mid(PagePrefix.size() - 5, hash < 0 ? -1 : hash - (PagePrefix.size() - 5));
    const QString wanted = pageKey(pagePath); // keeps "/doc/"
    if (wanted.isEmpty())
        return -1;
    const int count = std::min<qsizetype>(m_outline.count(), PageList.size());
    if (m_unlisted.page == wanted && m_unlisted.names == PageList.fingerprint() && m_unlisted.entries == count)
        return -1;
    // A page name's page and its "#part". Resolving a name costs a microsecond,
    // a second over a million names: one whose file name plainly differs from the
    // wanted one is passed over unresolved.
    const QStringView wantedFile = QStringView(wanted).mid(wanted.lastIndexOf(QLatin1Char('/')) + 1);
    const auto split = [&](const QByteArray &name) {
        const QString decoded = course::decodeAs(PageList.encoding(), name);
        const qsizetype at = decoded.indexOf(QLatin1Char('#'));
        const QString part = at < 0 ? QString() : QUrl::fromPercentEncoding(decoded.mid(at + 1).toUtf8());
        const QStringView path = QStringView(decoded).left(at < 0 ? decoded.size() : at);
        const bool page = !plainlyNotFile(path, wantedFile) && pageKey(QStringLiteral("/doc/") + path.toString()) == wanted;
        return std::pair(page, part);
    };
    // The first entry `fits`, from the preferred one on, then from the first up to it.
    const auto find = [&](const std::function<bool(bool, const QString &)> &fits) {
        if (preferred >= 0 && preferred < count) {
            const auto [page, part] = split(PageList.bytes(preferred));
            if (fits(page, part))
                return preferred;
        }
        int found = -1;
        const auto look = [&](qsizetype first, qsizetype end) {
            PageList.forEachFrom(first, [&](qsizetype i, const QByteArray &name) {
                if (i >= end)
                    return true;
                const auto [page, part] = split(name);
                if (fits(page, part))
                    found = int(i);
                return found >= 0;
            });
        };
        look(preferred + 1, count);
        if (found < 0)
            look(0, std::min(preferred + 1, count));
        return found;
    };

    int found = -1;
    if (!fragment.isEmpty()) {
        found = find([&](bool page, const QString &part) { return page && part == fragment; });
        if (found < 0) {
            QList<std::pair<int, QString>> sections; // the page's entries with a "#part"
            PageList.forEachFrom(0, [&](qsizetype i, const QByteArray &name) {
                if (i >= count)
                    return true;
                if (name.contains('#')) {
                    const auto [page, part] = split(name);
                    if (page && !part.isEmpty())
                        sections.append({int(i), part});
                }
                return false;
            });
            found = entryHoldingAnchor(pagePath, fragment, sections);
        }
    }
    if (found < 0)
        found = find([](bool page, const QString &) { return page; });
    if (found < 0)
        m_unlisted = {wanted, PageList.fingerprint(), count};
    return found;
}


// The entry whose section holds the page's anchor `fragment`, read from the
// page file: of the page's entries with a "#part", the one whose anchor comes
// last before the target (the last in the outline among those at one place);
// -1 when the page, its target or such an entry is not found.
int TForm1::entryHoldingAnchor(const QString &pagePath, const QString &fragment,
                               const QList<std::pair<int, QString>> &sections) const
{
    if (sections.isEmpty())
        return -1;
    const CoursePath file = CourseAddressResolver(m_parts.courseFolder)
                                .resolve(QUrl(QStringLiteral("file://") + pagePath).path(QUrl::FullyEncoded));
    if (file.kind != CoursePath::Kind::File)
        return -1;
    const search::PageFlow flow = search::readPageFlow(file.path, MaxAnchorPageBytes);
    QHash<QString, qsizetype> offsets;
    for (auto a = flow.anchors.crbegin(); a != flow.anchors.crend(); ++a)
        offsets.insert(a->name, a->offset); // the first of a name wins: inserted last
    const qsizetype target = offsets.value(fragment, -1);
    if (target < 0)
        return -1;
    int best = -1;
    qsizetype bestOffset = -1;
    for (const auto &[entry, part] : sections) {
        const qsizetype at = offsets.value(part, -1);
        if (at >= 0 && at <= target && at >= bestOffset) {
            best = entry;
            bestOffset = at;
        }
    }
    return best;
}

// The search window over the course as the window loaded it; one for the
// window's life, brought back when asked again.
void TForm1::openCourseSearch()
{
    if (!m_search) {
        m_search = new search::SearchWindow(m_parts.courseFolder, search::outlineItems(m_outline.entries()),
                                            PageList.toStringList(), this);
        connect(m_search, &search::SearchWindow::pageChosen, this,
                guarded([this](int index, const QStringList &words) { showFoundPage(index, words); }));
    } else {
        m_search->setCourse(search::outlineItems(m_outline.entries()), PageList.toStringList());
    }
    m_search->show();
    m_search->raise();
    m_search->activateWindow();
}

// A result chosen in the search window: its entry is selected (revealed
// without page requests), its page shown and the words marked in it.
void TForm1::showFoundPage(int index, const QStringList &words)
{
    m_outline.indexAt(index); // "Invalid index" when the course changed meanwhile
    selectEntry(index);
    showPageOf(index);
    m_view->highlightWords(words);
}

} // namespace tavenor
