#include "readmarkdelegate.h"

#include "outlinemodel.h"
#include "readmarks.h"

#include <QApplication>
#include <QPainter>

namespace tavenor {

namespace {
constexpr int Gap = 6; // between the entry's text and its mark
const QString ReadMark = QStringLiteral("\u2713"); // a check mark
} // namespace

ReadMarkDelegate::ReadMarkDelegate(const reading::ReadMarks &marks, const course::OutlineModel &outline,
                                   QObject *parent)
    : QStyledItemDelegate(parent), m_marks(marks), m_outline(outline)
{
}

int ReadMarkDelegate::subtreeEnd(int entry) const
{
    const course::OutlineStore &store = m_outline.entries();
    // The next sibling of the entry or of its nearest ancestor that has one: a bounded number of
    // steps for each level above it.
    for (int j = entry; j >= 0;) {
        const int parent = store.parent(j);
        const int siblings = parent < 0 ? store.topCount() : store.childCount(parent);
        const int row = store.row(j);
        if (row + 1 < siblings)
            return store.childAt(parent, row + 1);
        j = parent;
    }
    return store.size();
}

QString ReadMarkDelegate::textOf(int entry, bool spoken) const
{
    if (m_marks.isEmpty() || entry < 0 || entry >= m_outline.count())
        return {};
    if (m_outline.entries().hasChildren(entry)) {
        const int end = subtreeEnd(entry);
        const int read = m_marks.countIn(entry + 1, end);
        if (read > 0)
            return (spoken ? QStringLiteral("%1 de %2 leídas") : QStringLiteral("%1/%2")).arg(read).arg(end - entry - 1);
    }
    if (!m_marks.isRead(entry))
        return {};
    return spoken ? QStringLiteral("leída") : ReadMark;
}

void ReadMarkDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QString mark = markOf(m_outline.absoluteIndex(index));
    if (mark.isEmpty())
        return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int textWidth = opt.fontMetrics.horizontalAdvance(opt.text);
    QRect where(text.left() + textWidth + Gap, text.top(), opt.fontMetrics.horizontalAdvance(mark) + 2, text.height());
    // The mark takes no room of its own (the tree's width and its tooltips for cut entries
    // follow the text alone): drawn where it fits.
    if (where.left() >= option.rect.right())
        return;
    painter->save();
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    // The text's own colour: the mark keeps the text's contrast in any colour scheme.
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    painter->drawText(where, Qt::AlignLeft | Qt::AlignVCenter, mark);
    painter->restore();
}

} // namespace tavenor
