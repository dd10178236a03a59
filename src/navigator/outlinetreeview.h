#pragma once

#include <QTreeView>

namespace tavenor {

// The outline's tree view: reports every click anywhere in it and the final
// release of a key (not auto-repeats), and shows an entry's full text as a
// tooltip only when the entry does not fit.
class OutlineTreeView final : public QTreeView {
    Q_OBJECT
public:
    explicit OutlineTreeView(QWidget *parent = nullptr);

signals:
    void clickedAnywhere();
    void keyReleased(int key);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
};

} // namespace tavenor
