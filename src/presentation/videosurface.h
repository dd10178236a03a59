#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <optional>

class QVideoFrame;

namespace tavenor {

// The widget a video is drawn on: it lies over the contents of a display
// control and paints the latest frame that reaches it. It draws with
// QPainter only, so it shows on every platform plugin (offscreen, xcb) and
// grab() of the control sees the picture. Mouse input passes through it to
// the control below.
class VideoSurface final : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget *control);

    // Where the picture goes, in the control's contents coordinates; the
    // frame is stretched into it and cut at the contents' edges. Without a
    // rectangle the picture is fitted into the contents, keeping its shape.
    void setTargetRect(std::optional<QRect> rect);
    std::optional<QRect> targetRect() const { return m_target; }

    // The picture on show (null before the first frame).
    QImage currentImage() const { return m_image; }

public slots:
    void presentFrame(const QVideoFrame &frame);
    void clearPicture();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followControl();
    QRect pictureRect() const;

    QWidget *m_control;
    std::optional<QRect> m_target;
    QImage m_image;
};

} // namespace tavenor
