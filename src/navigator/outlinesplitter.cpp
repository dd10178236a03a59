/*
 * Remembers the width of a splitter's first pane between sessions: dragging the handle stores it,
 * and a restore reads it back and applies it once the splitter is large enough.
 */
#include "outlinesplitter.h"

#include <QSettings>

#include <algorithm>

namespace tavenor {

namespace {

const QString WidthKey = QStringLiteral("outline/width");

QSettings settings()
{
    return QSettings(QStringLiteral("tavenor"), QStringLiteral("tavenor"));
}

} // namespace

OutlineSplitter::OutlineSplitter(QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("OutlineSplitter"));
    setChildrenCollapsible(false);
    setHandleWidth(3);
    setOpaqueResize(true);
    // setSizes() does not emit splitterMoved, so a width that applyWidth() had to clamp does not
    // overwrite the stored one.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        m_wanted = outlineWidth();
        settings().setValue(WidthKey, m_wanted);
    });
}

void OutlineSplitter::restoreOutlineWidth()
{
    // Stretch factors reach only widgets already in the splitter, so both panes must be added
    // before this call.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    bool ok = false;
    const int stored = settings().value(WidthKey).toInt(&ok);
    m_wanted = ok && stored > 0 ? stored : FirstWidth;
    m_placed = false;
    if (isVisible())
        applyWidth();
}

int OutlineSplitter::outlineWidth() const
{
    return count() > 0 ? widget(0)->width() : 0;
}

void OutlineSplitter::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    // The first real size comes with the window's layout.
    if (!m_placed && width() > std::min(m_wanted, 400) + 4 * handleWidth())
        applyWidth();
}

// The outline at its wanted width, leaving the page at least a quarter of the window.
void OutlineSplitter::applyWidth()
{
    if (count() < 2 || width() <= handleWidth())
        return;
    const int room = width() - handleWidth();
    // At width 1003 with the 3-pixel handle, room is 1000 and a wanted 900 becomes 750. The inner
    // max keeps the upper bound at 40 or more, since std::clamp is undefined when it lies below
    // the lower one.
    const int outline = std::clamp(m_wanted, 40, std::max(40, room - room / 4));
    setSizes({outline, room - outline});
    m_placed = true;
}

} // namespace tavenor
