#pragma once

#include "coursefiles.h"
#include "outline.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include <functional>
#include <vector>

namespace tavenor::course {

// The course outline as a Qt item model: one column over an OutlineStore. A model index carries
// the entry's absolute index as its internal id, so absolute index and model index convert both
// ways in constant time. Texts are decoded only for the entries a view asks about.
class OutlineModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit OutlineModel(QObject *parent = nullptr);

    // Replaces all entries (a model reset). The parent links must describe a pre-order walk:
    // the parent of entry i is entry i - 1 or one of its ancestors, or -1. depth, row and
    // childCount are derived from the parent links. Throws Error and keeps the old entries when
    // the links are not a pre-order walk.
    void setEntries(const std::vector<OutlineEntry> &entries);

    // Replaces the entries by those that `build` appends to the (empty) store it is given, in
    // one model reset. The old entries are dropped before `build` runs, and the store keeps
    // their storage, so a reload reuses the memory instead of holding two outlines at once.
    // When `build` throws, the model keeps what it appended so far and the exception passes on.
    void rebuild(const std::function<void(OutlineStore &)> &build);

    int count() const { return m_store.size(); }
    const OutlineStore &entries() const { return m_store; }

    // Throw Error("Invalid index") outside 0 .. count() - 1. entry() decodes the whole text.
    OutlineEntry entry(int absolute) const;
    int depth(int absolute) const;
    QModelIndex indexAt(int absolute) const;

    // -1 for an invalid index or one of another model.
    int absoluteIndex(const QModelIndex &index) const;

    // Sets the entry's image and selected-image number. Throws Error("Invalid index") outside.
    void setImage(int absolute, int image);

    // What the tree draws and a tooltip shows of an entry's text: the text, or its first
    // kShownTextLength characters and "…" when it is longer. The entry keeps its whole text.
    static constexpr qsizetype kShownTextLength = OutlineStore::kShownTextLength;
    static QString shownText(const QString &text) { return OutlineStore::shownText(text); }

    // The tree's image list; an image number outside it shows `blank` (no picture, but the
    // entry's text stays aligned with its siblings').
    void setImages(QList<QIcon> images, QIcon blank = {});
    const QList<QIcon> &images() const { return m_images; }

    // Words a screen reader hears after an entry's level (what the reader has read of it);
    // `note` returns "" for none. Unset: the level alone.
    void setSpokenNote(std::function<QString(int absolute)> note) { m_spokenNote = std::move(note); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void checkIndex(int absolute) const;

    OutlineStore m_store;
    QList<QIcon> m_images;
    QIcon m_blank;
    std::function<QString(int)> m_spokenNote;
};

// Loads <folder>/indices.dat into `model`, replacing all its entries, with icons assigned
// (openIndex). When the file cannot be opened the model is unchanged; on a level error it gets
// the entries built before the bad line and the Error passes on.
void loadIndex(const QString &folder, OutlineModel &model);

} // namespace tavenor::course
