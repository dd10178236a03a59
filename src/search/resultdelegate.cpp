/*
 * Draws a list item in two layers: the style paints the item with its text emptied, then a
 * QTextDocument made from the item's HTML goes on top. Painting and measuring set the document up
 * the same way, so a row's hint fits what is drawn as long as both see the same width.
 */
#include "resultdelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

namespace tavenor::search {

namespace {

constexpr int kMargin = 4;

void prepare(QTextDocument &doc, const QStyleOptionViewItem &option, const QString &html)
{
    doc.setDefaultFont(option.font);
    doc.setDocumentMargin(kMargin);
    doc.setHtml(html);
    // A size may be asked for before the item has a rect; wrapping at 400 then still gives a
    // usable height.
    doc.setTextWidth(option.rect.width() > 0 ? option.rect.width() : 400);
}

} // namespace

void ResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString html = opt.text;
    // Emptied once copied, or the style would draw the raw markup under the document.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    QTextDocument doc;
    prepare(doc, opt, html);
    QAbstractTextDocumentLayout::PaintContext context;
    const bool selected = opt.state & QStyle::State_Selected;
    context.palette = opt.palette;
    context.palette.setColor(QPalette::Text, opt.palette.color(
        opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive,
        selected ? QPalette::HighlightedText : QPalette::Text));
    painter->save();
    painter->translate(opt.rect.topLeft());
    // The origin is now the item's corner, so the clip moves with it: a rect at (0, 120) clips
    // from (0, 0).
    painter->setClipRect(opt.rect.translated(-opt.rect.topLeft()));
    doc.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize ResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QTextDocument doc;
    prepare(doc, opt, opt.text);
    return QSize(int(doc.idealWidth()), int(doc.size().height()));
}

} // namespace tavenor::search
