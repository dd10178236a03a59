#pragma once

#include <QStyledItemDelegate>

namespace tavenor::search {

// Paints a result as a small rich-text block: the entry's title, its place in the outline and
// the snippet. The item's display text is that block as HTML, built from escaped course text.
class ResultDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tavenor::search
