#pragma once

#include <QStyledItemDelegate>

namespace tavenor {
namespace course {
class OutlineModel;
}
namespace reading {
class ReadMarks;
}

// Draws an outline entry as usual and, beside its text, a discreet mark when the reader has shown
// its page, or for a chapter how many of its entries are read ("3/8") once any is.
class ReadMarkDelegate final : public QStyledItemDelegate {
public:
    ReadMarkDelegate(const reading::ReadMarks &marks, const course::OutlineModel &outline, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The text drawn beside the entry; "" when none.
    QString markOf(int entry) const { return textOf(entry, false); }
    // The same in words, for a screen reader: "leída", "3 de 8 leídas".
    QString spokenMarkOf(int entry) const { return textOf(entry, true); }
    // The entry after the last one of its chapter (of the entry itself when it has no children).
    int subtreeEnd(int entry) const;

private:
    QString textOf(int entry, bool spoken) const;

    const reading::ReadMarks &m_marks;
    const course::OutlineModel &m_outline;
};

} // namespace tavenor
