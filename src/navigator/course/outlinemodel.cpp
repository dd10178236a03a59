/*
 * Presents a flat pre-order vector of outline entries to Qt's views as a one-column tree. link()
 * checks the parent links and derives depth, rows, child counts and the child lists, then
 * install() moves the result into the members. setEntries() and rebuild() run the two around a
 * model reset. The lookup methods answer from those tables without searching, because an index's
 * internal id is the entry's position in the vector. An index taken before a reset must therefore
 * not be used after it.
 */
#include "outlinemodel.h"

#include "error.h"

#include <climits>

namespace tavenor::course {

QString OutlineModel::shownText(const QString &text)
{
    if (text.size() <= kShownTextLength)
        return text;
    // Laying out megabytes of text on every repaint would freeze the window. Cut between
    // characters, not inside a surrogate pair.
    qsizetype cut = kShownTextLength;
    // If unit 999 is a high surrogate, the cut moves to 999 and the whole pair is dropped, so the
    // result is 999 units plus the ellipsis.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

OutlineModel::OutlineModel(QObject *parent) : QAbstractItemModel(parent) {}

void OutlineModel::link(std::vector<OutlineEntry> &entries, Links &links)
{
    const size_t n = entries.size();
    // Positions, rows and counts are ints, so the entry count has to stay below INT_MAX for the
    // casts further down to hold.
    if (n >= size_t(INT_MAX))
        throw Error(QStringLiteral("Outline too large"));

    // Check the links and derive depth, row and child counts. `path` holds the ancestors of the
    // previous entry by depth; a valid parent is one of them (or the previous entry itself).
    std::vector<int> path;
    int topCount = 0;
    for (size_t i = 0; i < n; ++i) {
        OutlineEntry &e = entries[i];
        int depth;
        if (e.parent == -1) {
            depth = 0;
        } else {
            if (e.parent < 0 || size_t(e.parent) >= i)
                throw Error(QStringLiteral("Invalid outline structure"));
            depth = entries[size_t(e.parent)].depth + 1;
            // With parents -1, 0, 1, 0, 1, entry 3 shortens the path to {0, 3}. Entry 4 names
            // parent 1 and would get depth 2, but path[1] is 3, so it is refused: entry 1's
            // subtree has already ended.
            if (size_t(depth) > path.size() || path[size_t(depth) - 1] != e.parent)
                throw Error(QStringLiteral("Invalid outline structure"));
        }
        e.depth = depth;
        // Incoming counts are ignored. Parents precede their children, so a count is zeroed here
        // before any child raises it.
        e.childCount = 0;
        e.row = e.parent < 0 ? topCount++ : entries[size_t(e.parent)].childCount++;
        path.resize(size_t(depth) + 1);
        path[size_t(depth)] = int(i);
    }

    // Children lists: offsets by prefix sums, then every entry is placed at its parent's
    // offset plus its row.
    links.topCount = topCount;
    // Slot 0 belongs to the top level and slot p + 1 to entry p, so parent -1 needs no special
    // case.
    links.firstChild.resize(n + 1);
    int offset = topCount;
    links.firstChild[0] = 0;
    for (size_t i = 0; i < n; ++i) {
        // Parents -1, 0, 0, -1 give topCount 2, firstChild {0, 2, 4, 4, 4} and children {0, 3, 1,
        // 2}: the top level comes first, then the children of entry 0.
        links.firstChild[i + 1] = offset;
        offset += entries[i].childCount;
    }
    links.children.resize(static_cast<size_t>(offset));
    for (size_t i = 0; i < n; ++i) {
        const OutlineEntry &e = entries[i];
        links.children[size_t(links.firstChild[size_t(e.parent + 1)] + e.row)] = int(i);
    }
}

void OutlineModel::install(std::vector<OutlineEntry> &&entries, Links &&links)
{
    // Call this only between beginResetModel() and endResetModel(): it replaces the tables that
    // existing indexes point into.
    m_entries = std::move(entries);
    m_firstChild = std::move(links.firstChild);
    m_children = std::move(links.children);
    m_topCount = links.topCount;
}

void OutlineModel::setEntries(std::vector<OutlineEntry> entries)
{
    Links links;
    // Linking works on the parameter before the reset begins, so a throw leaves both the model and
    // its views as they were.
    link(entries, links);
    beginResetModel();
    install(std::move(entries), std::move(links));
    endResetModel();
}

void OutlineModel::rebuild(const std::function<void(std::vector<OutlineEntry> &)> &build)
{
    beginResetModel();
    // Free the old texts but keep the storage of the vectors for the new outline.
    m_entries.clear();
    // Moving a cleared vector hands over its capacity, which is what lets the new outline reuse
    // the storage.
    std::vector<OutlineEntry> fresh = std::move(m_entries);
    m_entries = {};
    Links links{std::move(m_firstChild), std::move(m_children), 0};
    m_firstChild = {};
    m_children = {};
    // While `build` runs the members describe an empty model, so count() and the top-level
    // rowCount() return 0 rather than stale numbers.
    m_topCount = 0;

    const auto finish = [&] {
        // Some slack is kept for the next reload. With 10,000 entries, room for 30,000 is released
        // (above 24,096), while room for 24,000 stays.
        if (fresh.capacity() > 2 * fresh.size() + 4096)
            fresh.shrink_to_fit();
        link(fresh, links);
        install(std::move(fresh), std::move(links));
    };
    try {
        build(fresh);
    } catch (...) {
        try {
            finish();
        } catch (const Error &) {
            // Links that are not a pre-order walk: the model stays empty.
        }
        // The reset must be closed before the exception leaves, or attached views would never
        // learn that it ended.
        endResetModel();
        throw;
    }
    try {
        finish();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void OutlineModel::checkIndex(int absolute) const
{
    if (absolute < 0 || absolute >= count())
        throw Error(QStringLiteral("Invalid index"));
}

const OutlineEntry &OutlineModel::entry(int absolute) const
{
    checkIndex(absolute);
    return m_entries[size_t(absolute)];
}

QModelIndex OutlineModel::indexAt(int absolute) const
{
    checkIndex(absolute);
    return createIndex(m_entries[size_t(absolute)].row, 0, quintptr(absolute));
}

int OutlineModel::absoluteIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    return int(index.internalId());
}

void OutlineModel::setImage(int absolute, int image)
{
    checkIndex(absolute);
    OutlineEntry &e = m_entries[size_t(absolute)];
    // An unchanged number emits nothing, which spares the views a repaint.
    if (e.image == image)
        return;
    e.image = image;
    const QModelIndex idx = createIndex(e.row, 0, quintptr(absolute));
    emit dataChanged(idx, idx, {Qt::DecorationRole});
}

void OutlineModel::setImages(QList<QIcon> images, QIcon blank)
{
    m_images = std::move(images);
    m_blank = std::move(blank);
    if (m_topCount > 0) {
        // A range over the top level makes the views repaint everything they show.
        emit dataChanged(index(0, 0), index(m_topCount - 1, 0), {Qt::DecorationRole});
    }
}

int OutlineModel::childAt(int parent, int row) const
{
    // In the example in link(), childAt(0, 1) reads children[2 + 1], which is entry 2. Callers
    // check the row first.
    return m_children[size_t(m_firstChild[size_t(parent + 1)] + row)];
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    int p = -1;
    if (parent.isValid()) {
        if (parent.model() != this || parent.column() != 0)
            return {};
        // The id is trusted as a position without a range check, so the parent index must come
        // from the present outline.
        p = int(parent.internalId());
    }
    const int rows = p < 0 ? m_topCount : m_entries[size_t(p)].childCount;
    if (row >= rows)
        return {};
    return createIndex(row, 0, quintptr(childAt(p, row)));
}

QModelIndex OutlineModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int p = m_entries[size_t(child.internalId())].parent;
    if (p < 0)
        return {};
    return createIndex(m_entries[size_t(p)].row, 0, quintptr(p));
}

QModelIndex OutlineModel::sibling(int row, int column, const QModelIndex &index) const
{
    if (!index.isValid() || column != 0 || row < 0)
        return {};
    // The common case of asking for the same row returns without touching the tables.
    if (row == index.row())
        return index;
    // Goes straight to the shared parent's child list, without building a parent index first.
    const int p = m_entries[size_t(index.internalId())].parent;
    const int rows = p < 0 ? m_topCount : m_entries[size_t(p)].childCount;
    if (row >= rows)
        return {};
    return createIndex(row, 0, quintptr(childAt(p, row)));
}

int OutlineModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_topCount;
    if (parent.column() != 0 || parent.model() != this)
        return 0;
    return m_entries[size_t(parent.internalId())].childCount;
}

int OutlineModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool OutlineModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant OutlineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const OutlineEntry &e = m_entries[size_t(index.internalId())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return shownText(e.text);
    case Qt::DecorationRole:
        // A number outside the list, such as -1, falls through to the blank icon, or to no
        // decoration when that is null.
        if (e.image >= 0 && e.image < m_images.size())
            return m_images.at(e.image);
        if (!m_blank.isNull())
            return m_blank;
        return {};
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

} // namespace tavenor::course
