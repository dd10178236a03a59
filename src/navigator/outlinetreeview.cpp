#include "outlinetreeview.h"

#include "atspistate.h"
#include "contrast.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTextDocument>
#include <QToolTip>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tavenor {

namespace {

bool leftButtonEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent *>(event)->buttons() & Qt::LeftButton;
    default:
        return true; // not a mouse event
    }
}

// Entries laid out as the platform tree does: the picture right after the
// indent and the text 3 pixels further, with 1-pixel margins, instead of the
// style's wider padding, so that as much of an entry shows as there.
class OutlineStyle final : public QProxyStyle {
public:
    explicit OutlineStyle(QObject *parent)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
        setParent(parent);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_FocusFrameHMargin)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

OutlineTreeView::OutlineTreeView(QWidget *parent)
    : QTreeView(parent)
{
    setStyle(new OutlineStyle(this));
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setSortingEnabled(false);
    setUniformRowHeights(true); // keeps a million entries cheap to lay out
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    setIconSize(QSize(16, 16));
    // One column as wide as the view: an entry too long for it is cut short
    // and shows its full text as a tooltip. (Sizing the column to its contents
    // would lay out text on every opening of a chapter.)
    header()->setStretchLastSection(true);

    showInactiveSelection();

    connect(this, &QTreeView::collapsed, this, &OutlineTreeView::selectClosingChapter);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &chapter) { announceOpening(chapter, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &chapter) { announceOpening(chapter, false); });
}

// The tree view tells a screen reader nothing when a chapter opens or closes. Keypad '*' opens
// thousands one after another: only the reader's own openings are told.
void OutlineTreeView::announceOpening(const QModelIndex &chapter, bool open)
{
    if (!QAccessible::isActive() || isExpandingAll() || !chapter.isValid())
        return;
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface *table = tree ? tree->tableInterface() : nullptr;
    const QRect at = visualRect(chapter);
    const int height = rowHeight(chapter);
    if (!table || at.isEmpty() || height <= 0)
        return;
    // Rows are of one height: the chapter's row among those the tree lays out.
    const int row = (at.top() + verticalOffset()) / height;
    QAccessibleInterface *cell = row < table->rowCount() ? table->cellAt(row, 0) : nullptr;
    if (!cell)
        return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(cell, changed);
    QAccessible::updateAccessibility(&event);
    sendAtSpiStateChange(cell, "expanded", open);
}

// Where the reader is stays visible while the focus is elsewhere (after a
// link, a search result, in the page): the unfocused selection is a pale
// tint of the highlight under the ordinary text colour, or the highlight
// itself where the tint would not leave the text readable.
void OutlineTreeView::showInactiveSelection()
{
    QPalette p = palette();
    const QColor base = p.color(QPalette::Active, QPalette::Base);
    const QColor highlight = p.color(QPalette::Active, QPalette::Highlight);
    const QColor text = p.color(QPalette::Active, QPalette::Text);
    const auto mix = [](const QColor &a, const QColor &b, double t) {
        return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                                float(a.blueF() * (1 - t) + b.blueF() * t));
    };
    const QColor tint = mix(base, highlight, 0.35);
    if (contrastRatio(tint, text) >= 4.5 && contrastRatio(tint, base) >= 1.2) {
        p.setColor(QPalette::Inactive, QPalette::Highlight, tint);
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    } else {
        p.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    }
    setPalette(p);
}

void OutlineTreeView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange && !m_settingPalette) {
        m_settingPalette = true;
        setPalette(QPalette()); // the new desktop palette, then the tint again
        showInactiveSelection();
        m_settingPalette = false;
    }
}

void OutlineTreeView::takeOverNextClick(bool on)
{
    m_skipPress = on;
    m_skipRelease = on;
}

QItemSelectionModel::SelectionFlags OutlineTreeView::selectionCommand(const QModelIndex &index,
                                                                      const QEvent *event) const
{
    // Only an entry can be selected, only by the left button or the keyboard,
    // and nothing deselects: one entry stays selected whatever the modifiers.
    if (!index.isValid() || (event && !leftButtonEvent(event)))
        return QItemSelectionModel::NoUpdate;
    if (event && event->type() == QEvent::MouseButtonRelease)
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void OutlineTreeView::mousePressEvent(QMouseEvent *event)
{
    if (m_skipPress && event->button() == Qt::LeftButton) {
        m_skipPress = false;
        event->accept();
        return;
    }
    m_skipRelease = false;
    // Right and middle buttons neither select nor open anything.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void OutlineTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (m_skipRelease) {
        m_skipRelease = false;
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
    emit clickedAnywhere();
}

void OutlineTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void OutlineTreeView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_skipRelease) {
        event->accept(); // the press was the window's: no drag-selection from it
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void OutlineTreeView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Asterisk:
        // The view's own version also "opens" every leaf.
        if (current.isValid())
            expandChaptersUnder(current);
        event->accept();
        return;
    case Qt::Key_Plus:
        if (current.isValid() && !model()->hasChildren(current)) {
            event->accept(); // a leaf has nothing to open
            return;
        }
        break;
    default:
        break;
    }
    QTreeView::keyPressEvent(event);
    emit keyPressed(event->key());
}

void OutlineTreeView::expandChaptersUnder(const QModelIndex &index)
{
    // Pre-order, so that each chapter opens after its parent, as the reader
    // would open them.
    m_expandWork.clear();
    m_lastExpanded = QModelIndex();
    if (!model()->hasChildren(index))
        return;
    scheduleDelayedItemsLayout(); // one layout for many openings, not one each
    m_expandWork.push_back({index, 0, model()->rowCount(index)});
    if (!isExpanded(index)) {
        m_lastExpanded = index;
        expand(index);
    }
    continueExpanding();
}

void OutlineTreeView::reset()
{
    m_expandWork.clear(); // a reloaded outline ends the walk of keypad '*'
    QTreeView::reset();
}

void OutlineTreeView::continueExpanding()
{
    // A slice of the walk, short enough that input is never held up for long; the rest
    // follows once the events that came meanwhile (a paint, a key) have been handled.
    constexpr qint64 kSliceMs = 25;
    QElapsedTimer slice;
    slice.start();
    scheduleDelayedItemsLayout();
    int steps = 0;
    while (!m_expandWork.empty()) {
        if (++steps % 64 == 0 && slice.elapsed() >= kSliceMs) {
            QTimer::singleShot(0, this, [this] { continueExpanding(); });
            return;
        }
        ExpandCursor &top = m_expandWork.back();
        if (top.row >= top.count) {
            m_expandWork.pop_back();
            continue;
        }
        const QModelIndex child = model()->index(top.row++, 0, top.parent);
        if (!model()->hasChildren(child))
            continue;
        if (!isExpanded(child)) {
            m_lastExpanded = child;
            expand(child); // its handlers may move the selection; the walk goes on regardless
        }
        m_expandWork.push_back({child, 0, model()->rowCount(child)});
    }
    emit expandedAll(m_lastExpanded);
}

void OutlineTreeView::selectClosingChapter(const QModelIndex &chapter)
{
    // A hidden entry cannot stay selected: the chapter that hides it takes over.
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    for (QModelIndex p = current.parent(); p.isValid(); p = p.parent()) {
        if (p == chapter) {
            selectionModel()->setCurrentIndex(chapter, QItemSelectionModel::ClearAndSelect
                                                           | QItemSelectionModel::Rows);
            return;
        }
    }
}

void OutlineTreeView::keyReleaseEvent(QKeyEvent *event)
{
    QTreeView::keyReleaseEvent(event);
    if (event->isAutoRepeat())
        return;
    // Without detectable auto-repeat the X server sends a release before every
    // repeated press, and Qt does not always flag it: such a release comes
    // while the key is still down.
    if (keyStillDown(event->nativeScanCode()))
        return;
    emit keyReleased(event->key());
}

bool OutlineTreeView::keyStillDown(quint32 keycode) const
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || keycode == 0 || keycode > 255)
        return false;
    xcb_connection_t *connection = x11->connection();
    xcb_query_keymap_reply_t *reply =
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!reply)
        return false;
    const bool down = reply->keys[keycode / 8] & (1u << (keycode % 8));
    std::free(reply);
    return down;
}

void OutlineTreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // A plus/minus box in the entry's own indent cell; no connecting lines.
    if (!model()->hasChildren(index))
        return;
    const int cell = indentation();
    const QRect box(rect.right() + 1 - cell + (cell - 9) / 2, rect.top() + (rect.height() - 9) / 2, 8, 8);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QColor(128, 128, 128));
    painter->setBrush(Qt::white);
    painter->drawRect(box);
    painter->setPen(Qt::black);
    const QPoint c = box.center() + QPoint(1, 1);
    painter->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    if (!isExpanded(index))
        painter->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
    painter->restore();
}

bool OutlineTreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            const int needed = visualRect(index).left() + itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (needed <= viewport()->width()) {
                QToolTip::hideText();
                return true;
            }
            // Entry texts come from the course: shown as they are written,
            // never read as markup.
            const QString text = index.data(Qt::ToolTipRole).toString();
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap), viewport(),
                               visualRect(index));
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}

} // namespace tavenor
