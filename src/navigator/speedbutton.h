#pragma once

#include <QToolButton>

namespace tavenor {

// A flat picture button: no frame until the pointer is over it, then a raised
// one-pixel frame; sunken while pressed. The picture is centred, and nothing
// else is painted, so what lies behind the button shows around the picture.
// With the keyboard focus a dotted rectangle marks it.
class SpeedButton final : public QToolButton {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tavenor
