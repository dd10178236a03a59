/*
 * Lists bookmarks and turns keys, clicks and in-place edits into signals. setRows() stores the
 * rows, and fill() rebuilds the tree from them whenever the rows or the chosen order change. Each
 * tree item carries its row's position in m_rows, so current() and the signals work the same in
 * either order. Renames and removals are applied to m_rows before they are signalled, so whoever
 * keeps the real bookmarks has to make the same change for later positions to agree.
 */
#include "bookmarkswindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <numeric>

namespace tavenor::reading {

namespace {
// Holds the item's index into m_rows, which differs from its visible row once the list is sorted.
constexpr int BookmarkRole = Qt::UserRole;
const QString GoneNote = QStringLiteral(" (la página ya no está en el curso)");
} // namespace

BookmarksWindow::BookmarksWindow(QWidget *parent)
    : QDialog(parent), m_order(new QComboBox(this)), m_list(new QTreeWidget(this)),
      m_go(new QPushButton(QStringLiteral("&Ir"), this)), m_rename(new QPushButton(QStringLiteral("&Renombrar"), this)),
      m_remove(new QPushButton(QStringLiteral("&Borrar"), this))
{
    setObjectName(QStringLiteral("BookmarksWindow"));
    setWindowTitle(QStringLiteral("Marcadores"));
    setAccessibleName(QStringLiteral("Marcadores"));

    auto *orderLabel = new QLabel(QStringLiteral("&Orden:"), this);
    orderLabel->setBuddy(m_order);
    m_order->setAccessibleName(QStringLiteral("Orden de los marcadores"));
    m_order->addItems({QStringLiteral("Del curso"), QStringLiteral("Por fecha")});

    m_list->setObjectName(QStringLiteral("BookmarkList"));
    m_list->setAccessibleName(QStringLiteral("Lista de marcadores"));
    m_list->setHeaderLabels({QStringLiteral("Marcador"), QStringLiteral("Añadido")});
    m_list->setRootIsDecorated(false);
    // Double click is left out of the edit triggers because it goes to the bookmark instead.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    m_list->installEventFilter(this);

    auto *close = new QPushButton(QStringLiteral("&Cerrar"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_go, m_rename, m_remove})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    // QDialog makes its push buttons auto-default, so Enter pressed elsewhere in the window, such
    // as in the order box, would click one of them. Turning this off on all four leaves Enter to
    // the list.
    m_go->setAutoDefault(false);
    m_rename->setAutoDefault(false);
    m_remove->setAutoDefault(false);
    close->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(orderLabel);
    top->addWidget(m_order, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(420, 320);

    connect(m_order, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { goToCurrent(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // fill() sets texts and flags on items already in the tree, and each change fires this
        // signal; the flag keeps those from being taken for renames.
        if (m_filling || column != 0)
            return;
        const int i = item->data(0, BookmarkRole).toInt();
        const QString title = item->text(0).trimmed();
        if (title.isEmpty() || title == m_rows.at(i).title) {
            fill(); // nothing to keep: the old name comes back
            return;
        }
        // Neither order looks at the title, so the item stays where it is and no refill is needed.
        m_rows[i].title = title;
        emit renamed(i, title);
    });
    connect(m_go, &QPushButton::clicked, this, [this] { goToCurrent(); });
    connect(m_rename, &QPushButton::clicked, this, [this] {
        // Opens the same editor as the edit key, so the new name also arrives through itemChanged
        // above.
        if (QTreeWidgetItem *item = m_list->currentItem())
            m_list->editItem(item, 0);
    });
    connect(m_remove, &QPushButton::clicked, this, [this] { removeCurrent(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void BookmarksWindow::setRows(const QList<BookmarkRow> &rows)
{
    m_rows = rows;
    fill();
}

void BookmarksWindow::fill()
{
    // Read before clear(), which destroys the item that holds the selected position.
    const int keep = current();
    m_filling = true;
    m_list->clear();
    // Sorts positions rather than rows, so m_rows keeps the numbering the signals use. Example: in
    // course order, rows with entries 4, -1 and 2 give the order 2, 0, 1. The stable sort leaves
    // rows with equal keys in the order they were given.
    std::vector<int> order(size_t(m_rows.size()));
    std::iota(order.begin(), order.end(), 0);
    const bool byDate = m_order->currentIndex() == 1;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const BookmarkRow &x = m_rows.at(a), &y = m_rows.at(b);
        if (byDate)
            return x.added > y.added; // newest first
        // Course order; bookmarks whose page has gone come last.
        const int ex = x.entry < 0 ? INT_MAX : x.entry, ey = y.entry < 0 ? INT_MAX : y.entry;
        return ex < ey;
    });
    for (int i : order) {
        const BookmarkRow &row = m_rows.at(i);
        auto *item = new QTreeWidgetItem(m_list);
        item->setData(0, BookmarkRole, i);
        item->setText(0, row.title);
        // The program speaks Spanish whatever the system's locale.
        item->setText(1, QLocale(QLocale::Spanish, QLocale::Spain)
                             .toString(row.added.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm")));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The note is added to the shown text only, not to the stored title. Editing is switched
        // off for such a row, since the editor would start with the note in it and save it as part
        // of the name.
        if (row.entry < 0) {
            item->setText(0, row.title + GoneNote);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        }
        if (i == keep)
            m_list->setCurrentItem(item);
    }
    // Reached when nothing was selected before or the kept position no longer exists; a list with
    // rows thus ends up with a current item.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_filling = false;
    updateButtons();
}

int BookmarksWindow::current() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->data(0, BookmarkRole).toInt() : -1;
}

void BookmarksWindow::goToCurrent()
{
    // Enter and double click arrive here without passing the Ir button, so its enabling condition
    // has to be checked again.
    const int i = current();
    if (i >= 0 && m_rows.at(i).entry >= 0)
        emit goTo(i);
}

void BookmarksWindow::removeCurrent()
{
    const int i = current();
    if (i < 0)
        return;
    // The item still carries position i when fill() reads it, and that now names the following
    // row. Example: with three rows, removing 1 selects the former row 2, while removing 2 finds
    // no match and selects the first listed item.
    m_rows.removeAt(i);
    emit removed(i);
    // Positions after it moved down by one.
    fill();
}

void BookmarksWindow::updateButtons()
{
    const int i = current();
    m_go->setEnabled(i >= 0 && m_rows.at(i).entry >= 0);
    m_rename->setEnabled(i >= 0 && m_rows.at(i).entry >= 0);
    // A bookmark whose page has gone can still be deleted, though not followed or renamed.
    m_remove->setEnabled(i >= 0);
}

void BookmarksWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_list->setFocus(); // the keys act on the list at once
}

// A name editor is open over the list (it closes only after the key that ends the edit).
bool BookmarksWindow::editingName() const
{
    // The item view creates its editor as a child of the viewport. Visibility is tested because a
    // closed editor may exist a little longer, hidden, until its deferred deletion.
    const QList<QLineEdit *> editors = m_list->viewport()->findChildren<QLineEdit *>();
    return std::any_of(editors.begin(), editors.end(), [](const QLineEdit *e) { return e->isVisible(); });
}

bool BookmarksWindow::eventFilter(QObject *watched, QEvent *event)
{
    // While a name is edited the keys go to the editor, not to the list; the Return that ends the
    // edit comes on to the list from the editor and follows no bookmark.
    if (watched == m_list && event->type() == QEvent::KeyPress && !editingName()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete) {
            removeCurrent();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            goToCurrent();
            // The key is consumed even when the bookmark has no page to go to. Keys not handled
            // here, such as the arrows and the edit key, go on to the list.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavenor::reading
