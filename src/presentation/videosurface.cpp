/*
 * Keeps the latest converted frame and paints it over the control. presentFrame() and
 * clearPicture() change the stored image, setTargetRect() its placement; they only schedule a
 * repaint, and paintEvent() draws from that state. An event filter on the control keeps this
 * widget's geometry in step.
 */
#include "videosurface.h"

#include "frameimage.h"

#include <QEvent>
#include <QPainter>
#include <QVideoFrame>

namespace tavenor {

VideoSurface::VideoSurface(QWidget *control)
    : QWidget(control), m_control(control)
{
    setObjectName(QStringLiteral("VideoSurface"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    followControl();
    // A child added to a control that is already visible stays hidden until shown.
    show();
}

void VideoSurface::setTargetRect(std::optional<QRect> rect)
{
    if (m_target == rect)
        return;
    m_target = rect;
    update();
}

void VideoSurface::presentFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    // A frame that cannot be converted leaves the previous picture in place.
    QImage image = frameToImage(frame);
    if (image.isNull())
        return;
    m_image = std::move(image);
    update();
}

void VideoSurface::clearPicture()
{
    m_image = QImage();
    update();
}

bool VideoSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control
        && (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange
            || event->type() == QEvent::StyleChange))
        followControl();
    return QWidget::eventFilter(watched, event);
}

void VideoSurface::followControl()
{
    setGeometry(m_control->contentsRect());
    update();
}

QRect VideoSurface::pictureRect() const
{
    if (m_target)
        return *m_target;
    // Example: a 640x480 image on a 297x201 surface becomes 268x201, drawn from x = 14, y = 0.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), m_image);
}

} // namespace tavenor
