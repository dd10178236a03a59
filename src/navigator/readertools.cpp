// TForm1's reader tools beyond the original commands: finding in the page,
// zoom, the viewer's history, and the outline following the page on show.
// All are additions: the window's own keys, menus and page requests stay.
#include "mainwindow.h"

#include "courseaddress.h"
#include "handler.h"
#include "pageview.h"
#include "coursecatalog.h"
#include "searchwindow.h"

#include <QAction>
#include <QMenu>

namespace tavenor {

namespace {

const QString PagePrefix = QStringLiteral("file:///doc/");

// The part of a page address after the course root, as the resolver walks it.
QString pageKey(const QString &path)
{
    bool ok = false;
    const QString key = CourseAddressResolver::lexicalPath(path, &ok);
    return ok ? key.toCaseFolded() : QString();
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
// requests, so that Forward and Back go on from the page on show. A page
// no entry names leaves the outline as it is.
void TForm1::followPage(const QString &address)
{
    m_pageOnShow = address;
    const int found = entryOfPage(address, selectedIndex());
    if (found >= 0)
        selectEntry(found);
}

// The entry whose page is `address`: `preferred` if it names it, else the
// nearest after it, else the first; -1 when no entry names it.
int TForm1::entryOfPage(const QString &address, int preferred) const
{
    if (!address.startsWith(PagePrefix, Qt::CaseInsensitive))
        return -1;
    const QString wanted = pageKey(address.mid(PagePrefix.size() - 5)); // keeps "/doc/"
    if (wanted.isEmpty())
        return -1;
    const int count = std::min<qsizetype>(m_outline.count(), PageList.size());
    const auto names = [&](const QByteArray &name) {
        return pageKey(QStringLiteral("/doc/") + course::decodeAs(PageList.encoding(), name)) == wanted;
    };
    if (preferred >= 0 && preferred < count && names(PageList.bytes(preferred)))
        return preferred;
    // The names after the preferred entry, then those from the first up to it, read in order.
    int found = -1;
    const auto look = [&](qsizetype first, qsizetype end) {
        PageList.forEachFrom(first, [&](qsizetype i, const QByteArray &name) {
            if (i >= end)
                return true;
            if (names(name))
                found = int(i);
            return found >= 0;
        });
    };
    look(preferred + 1, count);
    if (found < 0)
        look(0, std::min(preferred + 1, count));
    return found;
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
