/*
 * Turns a video frame into an opaque 32-bit QImage by reading its mapped planes pixel by pixel.
 * The pixel format is first sorted into RGB, planar, semi-planar or packed; then the frame is
 * mapped, and plane pointers and strides go to the matching converter. The YUV converters share
 * one matrix type, built from the frame's colour space and range. Plane pointers hold only between
 * map and unmap, so the conversion finishes in between.
 */
#include "frameimage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace tavenor {

namespace {

// YUV to RGB in 16.16 fixed point for one colour space and range.
struct YuvMatrix {
    int yOffset;
    int yScale;
    int rFromV, gFromU, gFromV, bFromU;

    static YuvMatrix forFormat(const QVideoFrameFormat &format)
    {
        // Any colour space other than BT709, an unset one included, takes the 0.299 and 0.114
        // pair, and any range not marked full counts as video range.
        const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
        const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
        // Kr, Kb of the colour space give the matrix; video range stretches
        // luma 16..235 and chroma 16..240 to the full scale.
        const double kr = bt709 ? 0.2126 : 0.299;
        const double kb = bt709 ? 0.0722 : 0.114;
        const double kg = 1.0 - kr - kb;
        const double ys = full ? 1.0 : 255.0 / 219.0;
        const double cs = full ? 1.0 : 255.0 / 224.0;
        // Rounds to the nearest integer, since the cast alone would cut toward zero. In video
        // range the luma scale 255/219 becomes 76309.
        auto fx = [](double v) { return int(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); };
        return {full ? 0 : 16,
                fx(ys),
                fx(cs * 2.0 * (1.0 - kr)),
                fx(-cs * 2.0 * (1.0 - kb) * kb / kg),
                fx(-cs * 2.0 * (1.0 - kr) * kr / kg),
                fx(cs * 2.0 * (1.0 - kb))};
    }

    QRgb rgb(int y, int u, int v) const
    {
        // In video range luma 235 gives 219 * 76309 = 16711671, which with neutral chroma (128)
        // comes out as 255 in each channel; luma 16 gives 0.
        const int c = (y - yOffset) * yScale;
        const int d = u - 128;
        const int e = v - 128;
        // Adding 32768, half of 65536, makes the shift round to nearest. The clamp is needed
        // because luma outside the nominal range or strong chroma can land below 0 or above 255.
        auto clamp = [](int x) { return std::clamp((x + 32768) >> 16, 0, 255); };
        return qRgb(clamp(c + rFromV * e), clamp(c + gFromU * d + gFromV * e),
                    clamp(c + bFromU * d));
    }
};

// Where a pixel's samples lie in the mapped planes.
struct Planes {
    const uchar *y, *u, *v;
    int yStride, uStride, vStride;
    int uStep, vStep;   // bytes between horizontally neighbouring chroma samples
    int xShift, yShift; // chroma subsampling
};

QImage convertPlanar(const Planes &p, int width, int height, const YuvMatrix &m)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        const uchar *y = p.y + row * p.yStride;
        // With yShift 1 two rows share a chroma row: rows 4 and 5 both read chroma row 2. Rows are
        // stepped by stride, not width, because a plane's lines may be padded.
        const uchar *u = p.u + (row >> p.yShift) * p.uStride;
        const uchar *v = p.v + (row >> p.yShift) * p.vStride;
        for (int col = 0; col < width; ++col) {
            const int c = col >> p.xShift;
            // With xShift 1 and a step of 2, column 5 uses chroma sample 2, at byte 4. Chroma is
            // repeated, not interpolated.
            out[col] = m.rgb(y[col], u[c * p.uStep], v[c * p.vStep]);
        }
    }
    return image;
}

// Packed 4:2:2: two pixels in four bytes, at the given offsets of Y0 Y1 U V.
QImage convertPacked(const uchar *bits, int stride, int width, int height, int y0, int y1,
                     int u, int v, const YuvMatrix &m)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        const uchar *in = bits + row * stride;
        for (int col = 0; col < width; ++col) {
            // Column 5 lies in the third group, at byte 8, and being odd takes y1; both pixels of
            // a group share its U and V.
            const uchar *pair = in + (col / 2) * 4;
            out[col] = m.rgb(pair[(col & 1) ? y1 : y0], pair[u], pair[v]);
        }
    }
    return image;
}

// 32-bit RGB: the byte offsets of red, green and blue in each pixel (the
// format names give the byte order in memory).
struct RgbOffsets {
    int r, g, b;
};

std::optional<RgbOffsets> rgbOffsets(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_XRGB8888:
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
        // Alpha is not read, so the premultiplied format shares these offsets and its colours are
        // taken as stored.
        return RgbOffsets{1, 2, 3};
    case QVideoFrameFormat::Format_BGRX8888:
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
        return RgbOffsets{2, 1, 0};
    case QVideoFrameFormat::Format_RGBX8888:
    case QVideoFrameFormat::Format_RGBA8888:
        return RgbOffsets{0, 1, 2};
    case QVideoFrameFormat::Format_XBGR8888:
    case QVideoFrameFormat::Format_ABGR8888:
        return RgbOffsets{3, 2, 1};
    default:
        return std::nullopt;
    }
}

QImage convertRgb(const uchar *bits, int stride, int width, int height, RgbOffsets o)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        const uchar *in = bits + row * stride;
        for (int col = 0; col < width; ++col, in += 4)
            out[col] = qRgb(in[o.r], in[o.g], in[o.b]);
    }
    return image;
}

} // namespace

QImage frameToImage(const QVideoFrame &source)
{
    if (!source.isValid())
        return {};
    // Mapping is not a const operation, so a copy of the handle is mapped; it shares the source's
    // buffer.
    QVideoFrame frame(source);
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    const std::optional<RgbOffsets> rgb = rgbOffsets(format);
    const bool planar = format == QVideoFrameFormat::Format_YUV420P
        || format == QVideoFrameFormat::Format_YV12
        || format == QVideoFrameFormat::Format_YUV422P;
    const bool semiPlanar = format == QVideoFrameFormat::Format_NV12
        || format == QVideoFrameFormat::Format_NV21;
    const bool packed = format == QVideoFrameFormat::Format_UYVY
        || format == QVideoFrameFormat::Format_YUYV;
    // Checked before mapping, so that toImage() gets a frame this function has not mapped.
    if (!rgb && !planar && !semiPlanar && !packed)
        return frame.toImage();
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};

    const int width = frame.width();
    const int height = frame.height();
    const YuvMatrix matrix = YuvMatrix::forFormat(frame.surfaceFormat());
    QImage image;
    if (rgb) {
        image = convertRgb(frame.bits(0), frame.bytesPerLine(0), width, height, *rgb);
    } else if (planar) {
        const bool yv12 = format == QVideoFrameFormat::Format_YV12;
        // YV12 stores the V plane before the U plane; the converter takes them by role, so only
        // the plane numbers swap.
        const int u = yv12 ? 2 : 1, v = yv12 ? 1 : 2;
        const int yShift = format == QVideoFrameFormat::Format_YUV422P ? 0 : 1;
        image = convertPlanar({frame.bits(0), frame.bits(u), frame.bits(v),
                               frame.bytesPerLine(0), frame.bytesPerLine(u),
                               frame.bytesPerLine(v), 1, 1, 1, yShift},
                              width, height, matrix);
    } else if (semiPlanar) {
        const uchar *uv = frame.bits(1);
        const bool nv21 = format == QVideoFrameFormat::Format_NV21;
        // Both chroma pointers go into the one interleaved plane, a byte apart, and step by 2;
        // NV21 has V first, NV12 U first.
        image = convertPlanar({frame.bits(0), uv + (nv21 ? 1 : 0), uv + (nv21 ? 0 : 1),
                               frame.bytesPerLine(0), frame.bytesPerLine(1),
                               frame.bytesPerLine(1), 2, 2, 1, 1},
                              width, height, matrix);
    } else if (format == QVideoFrameFormat::Format_UYVY) {
        // The bytes of a group run U Y0 V Y1 here, and Y0 U Y1 V in the branch below.
        image = convertPacked(frame.bits(0), frame.bytesPerLine(0), width, height, 1, 3, 0, 2,
                              matrix);
    } else {
        image = convertPacked(frame.bits(0), frame.bytesPerLine(0), width, height, 0, 2, 1, 3,
                              matrix);
    }
    // The image owns its pixels, so it stays valid after the planes are released.
    frame.unmap();
    return image;
}

} // namespace tavenor
