/*
 * Shows a flat store of outline entries to Qt's views as a one-column tree, without a node object
 * per entry. Views walk it through index(), parent() and rowCount(), each of which turns the
 * internal id back into an entry number and asks the store. Replacing the entries happens inside a
 * model reset, so indexes taken before it must not be used afterwards. Later image changes keep
 * the indexes and are announced through dataChanged.
 */
#include "outlinemodel.h"

#include "error.h"

#include <utility>

namespace tavenor::course {

OutlineModel::OutlineModel(QObject *parent) : QAbstractItemModel(parent) {}

void OutlineModel::setEntries(const std::vector<OutlineEntry> &entries)
{
    // Built aside first: links that are not a pre-order walk leave the model as it was.
    OutlineStore store;
    store.reserve(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        store.append(entries[i].parent, entries[i].text.toUtf8());
        // Each append adds one entry, so the entry just appended has number i.
        store.setImage(int(i), entries[i].image);
    }
    beginResetModel();
    m_store = std::move(store);
    endResetModel();
}

void OutlineModel::rebuild(const std::function<void(OutlineStore &)> &build)
{
    beginResetModel();
    m_store.clear();
    // A begun reset has to be ended on the failing path too, or the attached views would go on
    // waiting for its end. It ends before the rethrow, so they already match the partial outline
    // when the caller sees the exception.
    try {
        build(m_store);
    } catch (...) {
        m_store.trim();
        endResetModel();
        throw;
    }
    m_store.trim();
    endResetModel();
}

void OutlineModel::checkIndex(int absolute) const
{
    // On an empty outline even 0 is refused; Action1Execute and Action2Execute count on this
    // throw.
    if (absolute < 0 || absolute >= count())
        throw Error(QStringLiteral("Invalid index"));
}

OutlineEntry OutlineModel::entry(int absolute) const
{
    checkIndex(absolute);
    return m_store.entry(absolute);
}

int OutlineModel::depth(int absolute) const
{
    checkIndex(absolute);
    return m_store.depth(absolute);
}

QModelIndex OutlineModel::indexAt(int absolute) const
{
    checkIndex(absolute);
    // The row counts among siblings, the id over the whole outline: with parents -1, 0, 0, -1,
    // entry 2 is row 1 under entry 0 and entry 3 is row 1 of the top level.
    return createIndex(m_store.row(absolute), 0, quintptr(absolute));
}

int OutlineModel::absoluteIndex(const QModelIndex &index) const
{
    // Another model's internal id would be misread as an entry number here.
    if (!index.isValid() || index.model() != this)
        return -1;
    return int(index.internalId());
}

void OutlineModel::setImage(int absolute, int image)
{
    checkIndex(absolute);
    // An unchanged image sends no signal, which spares the views a repaint.
    if (m_store.image(absolute) == image)
        return;
    m_store.setImage(absolute, image);
    const QModelIndex idx = createIndex(m_store.row(absolute), 0, quintptr(absolute));
    emit dataChanged(idx, idx, {Qt::DecorationRole});
}

void OutlineModel::setImages(QList<QIcon> images, QIcon blank)
{
    m_images = std::move(images);
    m_blank = std::move(blank);
    if (m_store.topCount() > 0) {
        // A range over the top level makes the views repaint everything they show.
        emit dataChanged(index(0, 0), index(m_store.topCount() - 1, 0), {Qt::DecorationRole});
    }
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // -1 stands for the invisible root, whose children are the top-level entries.
    int p = -1;
    if (parent.isValid()) {
        if (parent.model() != this || parent.column() != 0)
            return {};
        p = int(parent.internalId());
    }
    const int rows = p < 0 ? m_store.topCount() : m_store.childCount(p);
    if (row >= rows)
        return {};
    return createIndex(row, 0, quintptr(m_store.childAt(p, row)));
}

QModelIndex OutlineModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int p = m_store.parent(int(child.internalId()));
    // A top-level entry answers with an invalid index, which is how Qt denotes the root.
    if (p < 0)
        return {};
    return createIndex(m_store.row(p), 0, quintptr(p));
}

// Goes from the entry to its parent's number directly, where the inherited version would first
// build the parent's model index.
QModelIndex OutlineModel::sibling(int row, int column, const QModelIndex &index) const
{
    if (!index.isValid() || column != 0 || row < 0)
        return {};
    if (row == index.row())
        return index;
    const int p = m_store.parent(int(index.internalId()));
    const int rows = p < 0 ? m_store.topCount() : m_store.childCount(p);
    if (row >= rows)
        return {};
    return createIndex(row, 0, quintptr(m_store.childAt(p, row)));
}

int OutlineModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_store.topCount();
    if (parent.column() != 0 || parent.model() != this)
        return 0;
    return m_store.childCount(int(parent.internalId()));
}

int OutlineModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool OutlineModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_store.topCount() > 0;
    return parent.column() == 0 && parent.model() == this && m_store.hasChildren(int(parent.internalId()));
}

QVariant OutlineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int i = int(index.internalId());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_store.shownText(i);
    case Qt::DecorationRole: {
        const int image = m_store.image(i);
        // TreeView1Expanding and TreeView1Collapsing set 2 * depth + 1 and 2 * depth, so depth 2
        // gives 5 and 4; with a list of five images, 5 falls through to the blank icon.
        if (image >= 0 && image < m_images.size())
            return m_images.at(image);
        if (!m_blank.isNull())
            return m_blank;
        return {};
    }
    // Depth 0 is spoken as "Nivel 1"; depth 2 with the note "x" gives "Nivel 3, x".
    case Qt::AccessibleDescriptionRole: {
        // A screen reader hears how deep the entry lies (the tree's cells carry no level of their
        // own on the accessibility bus), then what the reader has read of it.
        const QString level = QStringLiteral("Nivel %1").arg(m_store.depth(i) + 1);
        const QString note = m_spokenNote ? m_spokenNote(i) : QString();
        return note.isEmpty() ? level : level + QStringLiteral(", ") + note;
    }
    default:
        return {};
    }
}

Qt::ItemFlags OutlineModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// openIndex runs while the argument is evaluated, before rebuild is entered; the function it
// returns does the appending.
void loadIndex(const QString &folder, OutlineModel &model)
{
    // The file is opened before the reset, so a refused file leaves the tree as it was; the old
    // outline is released before the new one is built, so a reload reuses its memory.
    model.rebuild(openIndex(folder));
}

} // namespace tavenor::course
