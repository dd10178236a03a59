// TForm1's navigation: tree events, Forward and Back, the reload on focus
// entry (and the press that caused it), the return to a page after a modal
// window, and printing the page.
#include "mainwindow.h"

#include "coursefiles.h"
#include "error.h"
#include "handler.h"
#include "outlinetreeview.h"
#include "pageview.h"
#include "printjob.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScopeGuard>

#include <utility>

namespace tavenor {

namespace {
const QString PagePrefix = QStringLiteral("file:///doc/");
}

int TForm1::selectedIndex() const
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : m_outline.absoluteIndex(rows.first());
}

void TForm1::ShowPage(const QString &name)
{
    m_pageOnShow = PagePrefix + name;
    m_view->request(m_pageOnShow);
}

void TForm1::showPageOf(int index)
{
    if (index < 0 || index >= PageList.size())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    ShowPage(PageList.at(index));
    notePlace(index);
}

QString TForm1::pageAddressOf(int index) const
{
    if (index < 0 || index >= PageList.size() || index >= m_outline.count())
        return {};
    return PagePrefix + PageList.at(index);
}

// Pages are made ready only when the reader is about to ask for them: the
// entry under a pointer that rests on the tree, the entry an arrow key has
// moved to (its page is asked for when the key is released), the one Forward
// or Back leads to while the pointer is on it. Nothing loads behind a page the
// reader merely reads.
void TForm1::prepareHoveredEntry()
{
    prepareEntry(m_outline.absoluteIndex(m_tree->indexAt(m_tree->viewport()->mapFromGlobal(QCursor::pos()))));
}

void TForm1::prepareEntry(int index)
{
    const QString address = pageAddressOf(index);
    if (!address.isEmpty())
        m_view->prepare({address});
}

// Selects an entry by program, opening the closed chapters on its path. Such
// openings only switch the chapter icons: they request no page and leave the
// selection alone, so the page shown afterwards is the selected entry's.
void TForm1::selectEntry(int index)
{
    const QModelIndex target = m_outline.indexAt(index);
    if (selectedIndex() == index)
        return;
    reveal(index);
    m_tree->selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_tree->scrollTo(target);
}

// Opens the closed chapters on the entry's path, as a selection by program does.
void TForm1::reveal(int index)
{
    const QModelIndex target = m_outline.indexAt(index);
    QModelIndexList path;
    for (QModelIndex p = target.parent(); p.isValid(); p = p.parent())
        path.prepend(p);
    {
        ++m_revealing;
        const auto done = qScopeGuard([this] { --m_revealing; });
        for (const QModelIndex &chapter : std::as_const(path))
            if (!m_tree->isExpanded(chapter))
                m_tree->expand(chapter);
    }
}

void TForm1::LoadIndex()
{
    course::loadIndex(m_parts.courseFolder, m_outline);
    PageList.clear(); // keeps its storage for the reload that follows
}

void TForm1::LoadPages()
{
    course::loadPages(m_parts.courseFolder, PageList);
    rebuildReadMarks();
}

void TForm1::TreeView1Click()
{
    const int i = selectedIndex();
    if (i >= 0)
        showPageOf(i);
}

void TForm1::TreeView1KeyUp(int key)
{
    if (key != Qt::Key_Down && key != Qt::Key_Up)
        return;
    const int i = selectedIndex();
    if (i >= 0)
        showPageOf(i);
}

void TForm1::TreeView1Expanding(int index)
{
    const int depth = m_outline.depth(index);
    if (depth != 5)
        m_outline.setImage(index, 2 * depth + 1);
}

void TForm1::TreeView1Collapsing(int index)
{
    m_outline.setImage(index, 2 * m_outline.depth(index));
}

void TForm1::TreeView1Expanded(int index)
{
    if (Navigating || m_revealing > 0)
        return;
    showPageOf(index);
    selectEntry(index);
}

// After the reload the reader's place is kept: the entry of the page on
// show is selected (revealed, no page requested), the one selected before
// if it still names that page; entry 0 when no entry names it.
void TForm1::TreeView1Enter()
{
    const int before = selectedIndex();
    LoadIndex();
    LoadPages();
    QCoreApplication::processEvents();
    const int onShow = entryOfPage(m_pageOnShow, before);
    selectEntry(onShow >= 0 ? onShow : 0);
}

void TForm1::Action1Execute()
{
    Navigating = true;
    const auto done = qScopeGuard([this] { Navigating = false; });
    const int last = m_outline.count() - 1;
    m_outline.indexAt(last); // "Invalid index" on an empty outline
    const int i = selectedIndex();
    if (i < 0 || i == last)
        return;
    selectEntry(i + 1);
    showPageOf(selectedIndex());
}

void TForm1::Action2Execute()
{
    Navigating = true;
    const auto done = qScopeGuard([this] { Navigating = false; });
    m_outline.indexAt(0); // "Invalid index" on an empty outline
    const int i = selectedIndex();
    if (i <= 0)
        return;
    selectEntry(i - 1);
    showPageOf(selectedIndex());
}

void TForm1::ReturnToPage(int index)
{
    showPageOf(index);
    QCoreApplication::processEvents();
    m_tree->setFocus(Qt::OtherFocusReason); // from the viewer this reloads the course
    selectEntry(index);
}

void TForm1::Action3Execute()
{
    const QString title = m_view->documentTitle();
    PrintJob::requireDefaultPrinter();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const QByteArray pdf = m_view->renderPdf();
    PrintJob::submitPdf(pdf, title);
}

void TForm1::onFocusChanged(QWidget *, QWidget *now)
{
    if (!now || now->window() != this)
        return;
    const bool entering = now == m_tree && m_lastFocus != m_tree;
    m_lastFocus = now;
    const EnteringPress press = std::exchange(m_enteringPress, EnteringPress());
    if (!entering)
        return;
    runHandler([&] {
        TreeView1Enter();
        if (press.kind != EnteringPress::None)
            applyEnteringPress(press);
    });
    if (!m_offered)
        runHandler([this] { offerToContinue(); });
}

// Seen before the press reaches the tree and moves the focus there: when the
// focus enters the tree with this press, the reload collapses the tree under
// the pointer, so what the reader aimed at is noted now, by absolute index,
// and the tree leaves the press and its release to the window.
bool TForm1::takeEnteringPress(QEvent *event)
{
    m_enteringPress = {};
    m_tree->takeOverNextClick(false); // a press before that never reached the tree
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || m_lastFocus == m_tree || !m_tree->isVisible()
        || !m_tree->isEnabled())
        return false;
    const QPoint at = m_tree->viewport()->mapFrom(this, mouse->position().toPoint());
    if (!m_tree->viewport()->rect().contains(at))
        return false;

    EnteringPress press;
    const QModelIndex index = m_tree->indexAt(at);
    if (!index.isValid()) {
        press.kind = EnteringPress::Empty;
    } else {
        press.index = m_outline.absoluteIndex(index);
        const QRect row = m_tree->visualRect(index);
        const bool onButton = m_outline.hasChildren(index) && at.x() < row.left()
                              && at.x() >= row.left() - m_tree->indentation();
        press.kind = onButton ? EnteringPress::Button : EnteringPress::Entry;
        press.opens = onButton && !m_tree->isExpanded(index);
    }
    m_enteringPress = press;
    m_tree->takeOverNextClick(true);
    return true;
}

// The press that gave the tree the focus, acted out on the reloaded tree: an
// entry is revealed (openings by program show no page) and selected; a plus
// button opens its chapter as the reader's opening does; a minus button
// closes its chapter when the reload kept it open (the place of the page on
// show lies in it). Then, as for every click, the selected entry's
// page is shown. An entry the reloaded outline no longer has leaves the
// reload's own selection.
void TForm1::applyEnteringPress(const EnteringPress &press)
{
    if (press.index >= 0 && press.index < m_outline.count()) {
        if (press.kind == EnteringPress::Entry) {
            selectEntry(press.index);
        } else if (press.kind == EnteringPress::Button) {
            const QModelIndex chapter = m_outline.indexAt(press.index);
            if (press.opens) {
                reveal(press.index);
                m_tree->expand(chapter);
            } else if (m_tree->isExpanded(chapter)) {
                m_tree->collapse(chapter); // kept open by the reload: closed as the reader aimed
            }
        }
    }
    TreeView1Click();
}

} // namespace tavenor
