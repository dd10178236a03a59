#pragma once

#include <QPointer>
#include <QWidget>

namespace tavenor {

// A frame drawn over the edge of `target` while the keyboard focus is inside
// it, so that a reader without a mouse sees that the page has the focus even
// when no link in it is focused. It takes no input and covers only the edge.
class FocusRing final : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget *target);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QPointer<QWidget> m_target;
};

} // namespace tavenor
