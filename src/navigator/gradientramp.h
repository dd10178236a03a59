#pragma once

#include <QColor>
#include <QWidget>

namespace tavenor {

// The strip behind the navigation buttons: 256 horizontal bands spread evenly
// over the height, from teal at the top to white at the bottom.
class GradientRamp final : public QWidget {
public:
    using QWidget::QWidget;

    static constexpr int Steps = 256;
    // Step k: (k, 128 + k div 2, 128 + k div 2).
    static QColor stepColor(int k) { return QColor(k, 128 + k / 2, 128 + k / 2); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tavenor
