#pragma once

#include <QTreeView>

#include <vector>

namespace tavenor {

// The outline's tree view, with the input rules of the platform tree the
// navigator was made for:
// - only the left button selects; the reader can never clear the selection
//   (a click on empty space or a Ctrl+click keeps it);
// - keypad '*' opens the chapters under the current entry, never a leaf;
// - closing a chapter that holds the selected entry selects the chapter;
// - plus/minus boxes, and an empty image slot for an entry without a picture.
// It reports every left click anywhere in it and the final release of a key
// (not auto-repeats, however the window system sends them), and shows an
// entry's full text as a tooltip only when the entry does not fit.
class OutlineTreeView final : public QTreeView {
    Q_OBJECT
public:
    explicit OutlineTreeView(QWidget *parent = nullptr);

    // With `on`, the next left press and its release are handled by the
    // window (the focus entered the tree with that press and the tree was
    // rebuilt under it): the view ignores them and reports no click. The
    // window turns it off again at its next press.
    void takeOverNextClick(bool on);

    // Keypad '*' opens the chapters a few thousand at a time between events, so that the window
    // keeps answering; `expanded` is emitted for each, and expandedAll once all are open.
    bool isExpandingAll() const { return !m_expandWork.empty(); }

signals:
    void clickedAnywhere();
    void keyReleased(int key);
    // After the view has handled the press (an arrow key has moved the selection).
    void keyPressed(int key);
    // Keypad '*' has opened every chapter under its entry; `lastChapter` is the last one opened
    // (invalid when none was closed).
    void expandedAll(const QModelIndex &lastChapter);

protected:
    void reset() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    void expandChaptersUnder(const QModelIndex &index);
    void continueExpanding();
    void showInactiveSelection();
    void selectClosingChapter(const QModelIndex &chapter);
    void announceOpening(const QModelIndex &chapter, bool open);
    bool keyStillDown(quint32 nativeScanCode) const;

    // The walk of keypad '*' in pre-order: per level, the chapter and its next row.
    struct ExpandCursor {
        QModelIndex parent;
        int row;
        int count;
    };
    std::vector<ExpandCursor> m_expandWork;
    QModelIndex m_lastExpanded;
    bool m_skipPress = false;
    bool m_skipRelease = false;
    bool m_settingPalette = false;
};

} // namespace tavenor
