// TForm1's navigation: tree events, Forward and Back, the reload on focus
// entry, the return to a page after a modal window, and printing the page.
#include "mainwindow.h"

#include "coursefiles.h"
#include "error.h"
#include "outlinetreeview.h"
#include "pageview.h"
#include "printjob.h"

#include <QApplication>
#include <QScopeGuard>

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
    m_view->request(PagePrefix + name);
}

void TForm1::showPageOf(int index)
{
    if (index < 0 || index >= PageList.size())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    ShowPage(PageList.at(index));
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
    const int depth = m_outline.entry(index).depth;
    if (depth != 5)
        m_outline.setImage(index, 2 * depth + 1);
}

void TForm1::TreeView1Collapsing(int index)
{
    m_outline.setImage(index, 2 * m_outline.entry(index).depth);
}

void TForm1::TreeView1Expanded(int index)
{
    if (Navigating || m_revealing > 0)
        return;
    showPageOf(index);
    selectEntry(index);
}

void TForm1::TreeView1Enter()
{
    LoadIndex();
    LoadPages();
    QCoreApplication::processEvents();
    selectEntry(0);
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

} // namespace tavenor
