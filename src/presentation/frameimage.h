#pragma once

#include <QImage>

class QVideoFrame;

namespace tavenor {

// The picture of a video frame, converted on the CPU.
//
// QVideoFrame::toImage() converts through a GPU context when the platform has
// OpenGL (xcb); in Qt 6.4 over GStreamer that stalls playback after the first
// frames. The frame formats GStreamer's decoders hand us (planar and
// semi-planar YUV, packed YUV 4:2:2, 32-bit RGB in any byte order) are converted here instead;
// any other format falls back to toImage().
QImage frameToImage(const QVideoFrame &frame);

} // namespace tavenor
