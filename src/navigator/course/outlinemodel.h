#pragma once

#include "outline.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include <functional>
#include <vector>

namespace tavenor::course {

// The course outline as a Qt item model: one column, entries in pre-order in a flat vector.
// A model index carries the entry's absolute index as its internal id, so absolute index and
// model index convert both ways in constant time; the children of every entry are listed once,
// when the entries are set.
class OutlineModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit OutlineModel(QObject *parent = nullptr);

    // Replaces all entries (a model reset). The parent links must describe a pre-order walk:
    // the parent of entry i is entry i - 1 or one of its ancestors, or -1. depth, row and
    // childCount are derived from the parent links. Throws Error and keeps the old entries when
    // the links are not a pre-order walk.
    void setEntries(std::vector<OutlineEntry> entries);

    // Replaces the entries by those that `build` appends to the (empty) vector it is given, in
    // one model reset. The old entries are released before `build` runs, and the vector keeps
    // their storage, so a reload reuses the memory instead of holding two outlines at once. When `build` throws, the model
    // takes what it appended so far (if those links are sound; else it is left empty) and the
    // exception passes on.
    void rebuild(const std::function<void(std::vector<OutlineEntry> &)> &build);

    int count() const { return int(m_entries.size()); }
    const std::vector<OutlineEntry> &entries() const { return m_entries; }

    // Throw Error("Invalid index") outside 0 .. count() - 1.
    const OutlineEntry &entry(int absolute) const;
    QModelIndex indexAt(int absolute) const;

    // -1 for an invalid index or one of another model.
    int absoluteIndex(const QModelIndex &index) const;

    // Sets the entry's image and selected-image number. Throws Error("Invalid index") outside.
    void setImage(int absolute, int image);

    // What the tree draws and a tooltip shows of an entry's text: the text, or its first
    // kShownTextLength characters and "…" when it is longer. The entry keeps its whole text.
    static constexpr qsizetype kShownTextLength = 1000;
    static QString shownText(const QString &text);

    // The tree's image list; an image number outside it shows `blank` (no picture, but the
    // entry's text stays aligned with its siblings').
    void setImages(QList<QIcon> images, QIcon blank = {});
    const QList<QIcon> &images() const { return m_images; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Links {
        std::vector<int> firstChild;
        std::vector<int> children;
        int topCount = 0;
    };
    // Checks the parent links of `entries`, derives depth, row and child counts, and lists the
    // children. Throws Error when the links are not a pre-order walk.
    // `links` is filled in place, reusing its vectors' storage.
    static void link(std::vector<OutlineEntry> &entries, Links &links);
    void install(std::vector<OutlineEntry> &&entries, Links &&links);

    void checkIndex(int absolute) const;
    // Absolute index of the row-th child of `parent` (-1 = top level); no range check.
    int childAt(int parent, int row) const;

    std::vector<OutlineEntry> m_entries;
    // Children lists, all in one array: the children of entry p are
    // m_children[m_firstChild[p + 1] .. + childCount), the top level at m_firstChild[0].
    std::vector<int> m_firstChild;
    std::vector<int> m_children;
    int m_topCount = 0;
    QList<QIcon> m_images;
    QIcon m_blank;
};

} // namespace tavenor::course
