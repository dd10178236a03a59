// CPU conversion of video frames to pictures: every frame layout the decoders
// give, checked against known colours and against Qt's own CPU conversion.
#include "frameimage.h"

#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <cstdlib>

using tavenor::frameToImage;
using Format = QVideoFrameFormat::PixelFormat;

namespace {

// Samples of 8 bits kept as int, so they must lie in 0 to 255: put() narrows them to bytes on
// writing.
struct Yuv {
    int y, u, v;
};

// Writes one pixel's samples into a mapped frame of `format`.
void put(QVideoFrame &f, Format format, int x, int y, Yuv s)
{
    // col counts bytes, not pixels, and rows are stepped by the stride, which may be wider than
    // the picture's data.
    auto at = [&](int plane, int col, int row) { return f.bits(plane) + row * f.bytesPerLine(plane) + col; };
    switch (format) {
    // In 4:2:0 a block of two by two pixels shares one U and one V, so its four writes hit the
    // same chroma bytes and the last one stays.
    case QVideoFrameFormat::Format_YUV420P:
        *at(0, x, y) = s.y; *at(1, x / 2, y / 2) = s.u; *at(2, x / 2, y / 2) = s.v; break;
    // Same layout as above with the chroma planes swapped: plane 1 holds V.
    case QVideoFrameFormat::Format_YV12:
        *at(0, x, y) = s.y; *at(1, x / 2, y / 2) = s.v; *at(2, x / 2, y / 2) = s.u; break;
    // Chroma is interleaved in plane 1. For x = 5, x / 2 * 2 is 4, so U goes to byte 4 and V to
    // byte 5.
    case QVideoFrameFormat::Format_NV12:
        *at(0, x, y) = s.y; *at(1, x / 2 * 2, y / 2) = s.u; *at(1, x / 2 * 2 + 1, y / 2) = s.v; break;
    case QVideoFrameFormat::Format_NV21:
        *at(0, x, y) = s.y; *at(1, x / 2 * 2, y / 2) = s.v; *at(1, x / 2 * 2 + 1, y / 2) = s.u; break;
    // Two pixels share four bytes, U Y V Y. For x = 5 the group starts at byte 8 and the odd
    // pixel's luma goes to p[3], byte 11.
    case QVideoFrameFormat::Format_UYVY: {
        uchar *p = at(0, x / 2 * 4, y);
        p[0] = s.u; p[2] = s.v; p[(x & 1) ? 3 : 1] = s.y; break;
    }
    case QVideoFrameFormat::Format_YUYV: {
        uchar *p = at(0, x / 2 * 4, y);
        p[1] = s.u; p[3] = s.v; p[(x & 1) ? 2 : 0] = s.y; break;
    }
    // A layout added to the table needs its own case; this check leaves put() alone, not the
    // calling test.
    default:
        QFAIL("format not covered by the test");
    }
}

// Each channel is judged on its own, and alpha is ignored.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QByteArray describe(QRgb c)
{
    return QByteArray::number(qRed(c)) + "," + QByteArray::number(qGreen(c)) + ","
        + QByteArray::number(qBlue(c));
}

} // namespace

class TestFrameImage : public QObject {
    Q_OBJECT
private slots:
    void yuvLayouts_data();
    void yuvLayouts();
    void rgbFrame_data();
    void rgbFrame();
    void invalidFrame();
};

void TestFrameImage::yuvLayouts_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QVideoFrameFormat::ColorSpace>("space");
    QTest::addColumn<QVideoFrameFormat::ColorRange>("range");
    QTest::addColumn<Yuv>("left");
    QTest::addColumn<QRgb>("leftRgb");
    QTest::addColumn<Yuv>("right");
    QTest::addColumn<QRgb>("rightRgb");

    const QList<std::pair<const char *, Format>> formats = {
        {"I420", QVideoFrameFormat::Format_YUV420P}, {"YV12", QVideoFrameFormat::Format_YV12},
        {"NV12", QVideoFrameFormat::Format_NV12},
        {"NV21", QVideoFrameFormat::Format_NV21},    {"UYVY", QVideoFrameFormat::Format_UYVY},
        {"YUY2", QVideoFrameFormat::Format_YUYV}};
    for (const auto &[name, format] : formats) {
        // Red beside blue, and mid grey beside white, in the usual encodings.
        QTest::addRow("%s BT.601 video range", name)
            << format << QVideoFrameFormat::ColorSpace_BT601 << QVideoFrameFormat::ColorRange_Video
            << Yuv{81, 90, 240} << qRgb(255, 0, 0) << Yuv{41, 240, 110} << qRgb(0, 0, 255);
        // These colours tell the ranges apart: decoded as video range, the left pixel's blue would
        // be about 41 instead of 50, well outside the tolerance of 3.
        QTest::addRow("%s BT.601 full range", name)
            << format << QVideoFrameFormat::ColorSpace_BT601 << QVideoFrameFormat::ColorRange_Full
            << Yuv{100, 100, 160} << qRgb(145, 87, 50) << Yuv{200, 150, 110} << qRgb(175, 205, 239);
        // The matrix matters here: with the BT.601 one, the left samples would give a red of about
        // 233, not 255.
        QTest::addRow("%s BT.709 video range", name)
            << format << QVideoFrameFormat::ColorSpace_BT709 << QVideoFrameFormat::ColorRange_Video
            << Yuv{63, 102, 240} << qRgb(255, 0, 0) << Yuv{32, 240, 118} << qRgb(0, 0, 255);
    }
}

void TestFrameImage::yuvLayouts()
{
    QFETCH(Format, format);
    QFETCH(QVideoFrameFormat::ColorSpace, space);
    QFETCH(QVideoFrameFormat::ColorRange, range);
    QFETCH(Yuv, left);
    QFETCH(QRgb, leftRgb);
    QFETCH(Yuv, right);
    QFETCH(QRgb, rightRgb);

    // Both sizes are even so chroma blocks are complete, and the colours meet at x = 8, also even,
    // so no chroma sample is shared between them.
    const int w = 16, h = 6;
    QVideoFrameFormat ff(QSize(w, h), format);
    ff.setColorSpace(space);
    ff.setColorRange(range);
    QVideoFrame frame(ff);
    QVERIFY(frame.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(frame, format, x, y, x < w / 2 ? left : right);
    // Qt refuses a second mapping while a frame is mapped for writing, so the frame could not be
    // mapped for reading without this.
    frame.unmap();

    const QImage image = frameToImage(frame);
    QCOMPARE(image.size(), QSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb want = x < w / 2 ? leftRgb : rightRgb;
            QVERIFY2(near(image.pixel(x, y), want, 3),
                     QByteArray("pixel ") + QByteArray::number(x) + "," + QByteArray::number(y)
                         + " is " + describe(image.pixel(x, y)) + ", want " + describe(want));
        }

    // Qt's own CPU conversion (offscreen platform) agrees where it applies:
    // in Qt 6.4 it always decodes BT.601 video range.
    if (space != QVideoFrameFormat::ColorSpace_BT601 || range != QVideoFrameFormat::ColorRange_Video)
        return;
    // Six of the eighteen rows get this far, one for each layout.
    const QImage reference = frame.toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(reference.size(), image.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            QVERIFY2(near(image.pixel(x, y), reference.pixel(x, y), 3),
                     QByteArray("differs from Qt at ") + QByteArray::number(x) + ","
                         + QByteArray::number(y) + ": " + describe(image.pixel(x, y)) + " vs "
                         + describe(reference.pixel(x, y)));
}

void TestFrameImage::rgbFrame_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("order"); // the bytes of one pixel, in memory
    QTest::newRow("XRGB") << QVideoFrameFormat::Format_XRGB8888 << QByteArray("xrgb");
    // The letter x stands for alpha too: the test fills it with 255, so formats with and without
    // alpha expect the same opaque result.
    QTest::newRow("ARGB") << QVideoFrameFormat::Format_ARGB8888 << QByteArray("xrgb");
    QTest::newRow("BGRX") << QVideoFrameFormat::Format_BGRX8888 << QByteArray("bgrx");
    QTest::newRow("BGRA") << QVideoFrameFormat::Format_BGRA8888 << QByteArray("bgrx");
    QTest::newRow("RGBX") << QVideoFrameFormat::Format_RGBX8888 << QByteArray("rgbx");
    QTest::newRow("RGBA") << QVideoFrameFormat::Format_RGBA8888 << QByteArray("rgbx");
    QTest::newRow("XBGR") << QVideoFrameFormat::Format_XBGR8888 << QByteArray("xbgr");
    QTest::newRow("ABGR") << QVideoFrameFormat::Format_ABGR8888 << QByteArray("xbgr");
}

void TestFrameImage::rgbFrame()
{
    QFETCH(Format, format);
    QFETCH(QByteArray, order);
    QVideoFrame frame(QVideoFrameFormat(QSize(4, 2), format));
    QVERIFY(frame.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < 2; ++y) {
        uchar *row = frame.bits(0) + y * frame.bytesPerLine(0);
        // Red runs 0, 60, 120, 180 while green stays 100 and blue 200, so a swap of channels or of
        // pixels shows up in the result.
        for (int x = 0; x < 4; ++x)
            for (int i = 0; i < 4; ++i)
                row[x * 4 + i] = order[i] == 'r' ? uchar(x * 60)
                    : order[i] == 'g'            ? 100
                    : order[i] == 'b'            ? 200
                                                 : 255;
    }
    frame.unmap();
    const QImage image = frameToImage(frame);
    QCOMPARE(image.size(), QSize(4, 2));
    // Exact match, with no tolerance: RGB bytes are merely reordered, with no colour matrix to
    // round.
    for (int x = 0; x < 4; ++x)
        QCOMPARE(image.pixel(x, 1), qRgb(x * 60, 100, 200));
}

void TestFrameImage::invalidFrame()
{
    // A default-made frame has no format and no data; a null image is the expected answer, not an
    // exception.
    QVERIFY(frameToImage(QVideoFrame()).isNull());
}

QTEST_MAIN(TestFrameImage)
#include "tst_frameimage.moc"
