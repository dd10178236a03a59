// Arithmetic and pixels of the gradient button: MulDiv, the six patterns, the
// bevel and the caption layers, checked on rendered images.
#include "gradbtn.h"
#include "gradient.h"
#include "muldiv.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <climits>

using namespace tavenor;

namespace {

// A 75 x 25 button with nothing but its gradient: no bevel, no caption.
void bareButton(TGradBtn &b, TGradientStyle style)
{
    // Style, frame and caption are all set here, so every pixel a following renderBuffer() draws
    // comes from the gradient. The size is left alone, and tests that need another one resize
    // separately.
    b.setGradientStyle(style);
    b.setBtnFrameSize(0);
    b.setCaption(QString());
}

// The alpha byte is forced to 255 because qRgb() yields opaque values. Comparisons then depend on
// red, green and blue alone, whatever alpha the image format holds.
QRgb px(const QImage &img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

// Sends a press without a release, so the button is still down when the caller renders.
// sendEvent() delivers synchronously, which means no event loop has to run before the state is
// checked.
void pressLeft(TGradBtn &b)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&b, &e);
}

// Pixels that differ from `bg`.
QSet<QPair<int, int>> ink(const QImage &img, QRgb bg)
{
    // An empty result means that the whole image has the colour bg. bg must be opaque, as qRgb()
    // makes it, or every pixel would count as different after px() sets the alpha.
    QSet<QPair<int, int>> s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (px(img, x, y) != bg)
                s.insert({x, y});
    return s;
}

} // namespace

// Qt Test runs the private slots as test functions and pairs a slot with the one of the same name
// ending in _data, which supplies its rows. Tests build their own buttons, so no state passes from
// one to the next.
class TestGradBtnPaint : public QObject {
    Q_OBJECT

private slots:
    void mulDivCases_data();
    void mulDivCases();
    void stepColours();
    void ellipticAceptar();
    void ellipticPressedRunsTheOtherWay();
    void vertCenterRows();
    void horizontalColumns();
    void rectangleLeavesLastColumnAndRow();
    void emptyCentreStyles_data();
    void emptyCentreStyles();
    void systemColourGradientUsesRawBytes();
    void bevelRings();
    void bevelResolvesSystemColours();
    void captionLayers_data();
    void captionLayers();
    void captionMovesWhenPressed();
    void captionDrawnLiterally();
    void paintCopiesBufferToWindow();
};

void TestGradBtnPaint::mulDivCases_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("expected");
    // 1 * 6 / 12 is 0.5 and becomes 1. The next three rows move the signs around: the rounding
    // follows the sign of the quotient, so -0.5 gives -1.
    QTest::newRow("half up") << 1 << 6 << 12 << 1;
    QTest::newRow("negative half away from zero") << 1 << -6 << 12 << -1;
    QTest::newRow("negative divisor half") << 1 << 6 << -12 << -1;
    QTest::newRow("two negatives") << -1 << -6 << 12 << 1;
    QTest::newRow("below half") << 5 << 1 << 11 << 0;
    QTest::newRow("above half") << 6 << 1 << 11 << 1;
    QTest::newRow("seven and a half") << 15 << 1 << 2 << 8;
    QTest::newRow("minus seven and a half") << -15 << 1 << 2 << -8;
    QTest::newRow("exact") << 12 << 12 << 12 << 12;
    // A zero divisor is answered with -1 instead of a division. That is also an ordinary result,
    // as the -0.5 rows show, so a caller cannot recognise the failure from the value alone.
    QTest::newRow("zero divisor") << 5 << 7 << 0 << -1;
    QTest::newRow("zero divisor, zero product") << 0 << 0 << 0 << -1;
    QTest::newRow("64-bit product") << INT_MAX << INT_MAX << INT_MAX << INT_MAX;
    // The product is 10^10, beyond 32 bits, while the quotient 10000 fits. Multiplying in int
    // would break this row and the one before it.
    QTest::newRow("64-bit product, large divisor") << 100000 << 100000 << 1000000 << 10000;
    // Here the quotient itself, 4294967294, does not fit an int, and the answer is the same -1 as
    // for a zero divisor.
    QTest::newRow("result overflows") << INT_MAX << 2 << 1 << -1;
    // 75 / 256 is 0.29 and rounds to 0, while 150 / 256 is 0.59 and rounds to 1. With stripe edges
    // placed this way, stripe 0 is empty and stripe 1 covers column 0, which horizontalColumns()
    // relies on.
    QTest::newRow("stripe 1 of 75 px") << 1 << 75 << 256 << 0;
    QTest::newRow("stripe 2 of 75 px") << 2 << 75 << 256 << 1;
    QTest::newRow("green step 1/155") << 1 << 255 << 155 << 2;
    QTest::newRow("centre style -6 over 12") << 1 << -6 << 12 << -1;
}

void TestGradBtnPaint::mulDivCases()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, expected);
    QCOMPARE(mulDiv(a, b, c), expected);
}

void TestGradBtnPaint::stepColours()
{
    QCOMPARE(gradient::step(clNavy, clAqua, 0, 155), qRgb(0, 0, 128));
    // Channels are interpolated and rounded separately: green is 255 / 155 = 1.65, so 2, and blue
    // is 128 + 127 / 155 = 128.82, so 129.
    QCOMPARE(gradient::step(clNavy, clAqua, 1, 155), qRgb(0, 2, 129));
    QCOMPARE(gradient::step(clNavy, clAqua, 155, 155), qRgb(0, 255, 255));
    // A falling channel with an exact half rounds away from zero.
    QCOMPARE(gradient::step(rgbColor(0, 6, 0), rgbColor(0, 0, 0), 1, 12), qRgb(0, 5, 0));
    // Every step of a full ramp stays in range and moves one way.
    int last = -1;
    // last starts at -1 so that green 0 at k = 0 passes. Equal neighbours are allowed; a step
    // backwards or a value above 255 is not.
    for (int k = 0; k <= 255; ++k) {
        const int g = qGreen(gradient::step(clBlack, clWhite, k, 255));
        QVERIFY(g >= last && g <= 255);
        last = g;
    }
}

void TestGradBtnPaint::ellipticAceptar()
{
    const auto shapes = gradient::patternShapes(gsElliptic, 75, 25);
    // Steps run from k = 0 to k = n = 155 inclusive, hence 156 shapes.
    QCOMPARE(int(shapes.size()), 156);
    const gradient::Shape s0 = shapes.front();
    QVERIFY(s0.ellipse);
    // The box is larger than the button so that the ellipse reaches the corners. Its half axes are
    // 55.5 and 18.5, and corner (0, 0) gives (37.5 / 55.5)^2 + (12.5 / 18.5)^2 = 0.91, which is
    // inside. QRect serves here to compare four coordinates at once.
    QCOMPARE(QRect(QPoint(s0.x1, s0.y1), QPoint(s0.x2, s0.y2)), QRect(QPoint(-18, -6), QPoint(93, 31)));
    QCOMPARE(s0.k, 0);
    QCOMPARE(shapes.back().k, 155);
    QCOMPARE(shapes.back().n, 155);
    // The boxes reach the centre point at k = 154.
    const gradient::Shape s154 = shapes[154];
    QVERIFY(s154.x2 - s154.x1 <= 1 && s154.y2 - s154.y1 <= 1);

    // The first ellipse alone covers the whole button.
    QImage img(75, 25, QImage::Format_RGB32);
    // Magenta marks pixels the ellipse would miss; one left over would show up in ink().
    img.fill(Qt::magenta);
    gradient::fillEllipse(img, s0.x1, s0.y1, s0.x2, s0.y2, qRgb(1, 2, 3));
    QVERIFY(ink(img, qRgb(1, 2, 3)).isEmpty());

    // The rendered button: the centre pixel ends in step 149 of 155, the last
    // ellipse whose box still has rows (box (35, 11)-(39, 13)).
    TGradBtn b;
    bareButton(b, gsElliptic);
    b.renderBuffer();
    // Green is 149 * 255 / 155 = 245.1 and blue is 128 + 149 * 127 / 155 = 250.1. The literal pins
    // the numbers, and the next line ties them to gradient::step().
    QCOMPARE(px(b.BufferBitmap(), 37, 12), qRgb(0, 245, 250));
    QCOMPARE(px(b.BufferBitmap(), 37, 12), gradient::step(clNavy, clAqua, 149, 155));
}

void TestGradBtnPaint::ellipticPressedRunsTheOtherWay()
{
    TGradBtn b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    bareButton(b, gsElliptic);
    pressLeft(b);
    QVERIFY(!b.BtnUp());
    b.renderBuffer();
    const QImage pressed = b.BufferBitmap().copy();
    // The same step 149 counted from aqua: green 255 - 245 = 10, blue 255 - 122 = 133.
    QCOMPARE(px(pressed, 37, 12), qRgb(0, 10, 133));

    // The same ellipses as a released button going from aqua to navy.
    TGradBtn ref;
    bareButton(ref, gsElliptic);
    ref.setBeginColor(clAqua);
    ref.setEndColor(clNavy);
    ref.renderBuffer();
    // QImage equality covers size and format as well as pixels. The reference is not pressed, so
    // its colours have to be set in reverse by hand.
    QCOMPARE(pressed, ref.BufferBitmap());
    // The outermost band (the corners) is near the aqua end.
    QVERIFY(qGreen(px(pressed, 0, 0)) > 200);
}

void TestGradBtnPaint::vertCenterRows()
{
    TGradBtn b;
    bareButton(b, gsVertCenter);
    b.renderBuffer();
    const QImage &img = b.BufferBitmap();
    // Height 25 gives 25 / 2 = 12 steps from either edge to the centre row, and rows n and 24 - n
    // match. Row 1 has green 255 / 12 = 21.25, so 21, and blue 128 + 127 / 12 = 138.6, so 139.
    const QList<QPair<int, QRgb>> rows = {{0, qRgb(0, 0, 128)},  {24, qRgb(0, 0, 128)},
                                          {1, qRgb(0, 21, 139)}, {23, qRgb(0, 21, 139)},
                                          {12, qRgb(0, 255, 255)}};
    for (const auto &[y, colour] : rows)
        for (int x = 0; x < 75; ++x)
            QCOMPARE(px(img, x, y), colour);
    // Exact halves meet in the centre styles: -6 over h = 12 gives -1 at n = 1.
    b.setBeginColor(rgbColor(0, 6, 0));
    b.setEndColor(clBlack);
    b.renderBuffer();
    QCOMPARE(px(b.BufferBitmap(), 10, 1), qRgb(0, 5, 0));
}

void TestGradBtnPaint::horizontalColumns()
{
    TGradBtn b;
    bareButton(b, gsHorizontal);
    b.renderBuffer();
    const QImage &img = b.BufferBitmap();
    for (int y = 0; y < 25; ++y) {
        // Stripe 1 spans the rounded edges 0 to 1 and stripe 254 spans 74 to 75, since 254 * 75 /
        // 256 = 74.4 and 255 * 75 / 256 = 74.7. Stripes 0 and 255 have no width, which is why the
        // pure end colours are missing.
        QCOMPARE(px(img, 0, y), gradient::step(clNavy, clAqua, 1, 255));
        QCOMPARE(px(img, 74, y), gradient::step(clNavy, clAqua, 254, 255));
    }
    QCOMPARE(px(img, 0, 0), qRgb(0, 1, 128));
    QCOMPARE(px(img, 74, 0), qRgb(0, 254, 255));
    // Neither pure end colour is drawn.
    for (int x = 0; x < 75; ++x) {
        QVERIFY(px(img, x, 5) != qRgb(0, 0, 128));
        QVERIFY(px(img, x, 5) != qRgb(0, 255, 255));
    }
    int nonEmpty = 0;
    for (const auto &s : gradient::patternShapes(gsHorizontal, 75, 25))
        nonEmpty += s.x2 > s.x1;
    // With 256 stripes on 75 columns, a stripe is at most one pixel wide, and one non-empty stripe
    // remains for each column.
    QCOMPARE(nonEmpty, 75);
}

void TestGradBtnPaint::rectangleLeavesLastColumnAndRow()
{
    const auto s0 = gradient::patternShapes(gsRectangle, 75, 25).front();
    // The right and bottom edges are exclusive, so a box ending at (74, 24) fills columns up to 73
    // and rows up to 23.
    QCOMPARE(QRect(QPoint(s0.x1, s0.y1), QPoint(s0.x2, s0.y2)), QRect(QPoint(0, 0), QPoint(74, 24)));

    TGradBtn b;
    // Something else first, so that the last column and row hold known pixels.
    bareButton(b, gsHorizontal);
    b.renderBuffer();
    // A deep copy, because the same button is rendered again below and these pixels are the
    // reference for what must stay untouched.
    const QImage before = b.BufferBitmap().copy();
    b.setGradientStyle(gsRectangle);
    b.renderBuffer();
    const QImage &img = b.BufferBitmap();
    for (int y = 0; y < 25; ++y)
        QCOMPARE(px(img, 74, y), px(before, 74, y));
    for (int x = 0; x < 75; ++x)
        QCOMPARE(px(img, x, 24), px(before, x, 24));
    // Rectangles 0 to 5 still reach columns 0 and 73 (dx = 75 / 2 / 255),
    // rectangles 0 to 19 row 0 (dy = 25 / 2 / 255).
    QCOMPARE(px(img, 73, 10), gradient::step(clNavy, clAqua, 5, 255));
    // Later rectangles paint over earlier ones, so the last one to reach an edge decides its
    // colour. Six insets of 75 / 2 / 255 make 0.88 pixel and a seventh 1.03, which leaves
    // rectangle 5 as the last here. For the rows, twenty insets of 25 / 2 / 255 make 0.98.
    QCOMPARE(px(img, 0, 10), gradient::step(clNavy, clAqua, 5, 255));
    QCOMPARE(px(img, 37, 0), gradient::step(clNavy, clAqua, 19, 255));

    // With a bevel the last column and row are the bevel's bottom-right edges.
    b.setBtnShadowClr(clRed);
    b.setBtnFrameSize(1);
    b.renderBuffer();
    for (int y = 0; y < 25; ++y)
        QCOMPARE(px(b.BufferBitmap(), 74, y), qRgb(255, 0, 0));
    for (int x = 0; x < 75; ++x)
        QCOMPARE(px(b.BufferBitmap(), x, 24), qRgb(255, 0, 0));
}

void TestGradBtnPaint::emptyCentreStyles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QSize>("size");
    // Half of 1 is 0 in integer division, so a centre style has no steps to draw at size 1, just
    // as at size 0.
    QTest::newRow("vert centre, height 1") << int(gsVertCenter) << QSize(75, 1);
    QTest::newRow("vert centre, height 0") << int(gsVertCenter) << QSize(75, 0);
    QTest::newRow("horiz centre, width 1") << int(gsHorizCenter) << QSize(1, 25);
    QTest::newRow("horiz centre, width 0") << int(gsHorizCenter) << QSize(0, 25);
}

void TestGradBtnPaint::emptyCentreStyles()
{
    QFETCH(int, style);
    QFETCH(QSize, size);
    // Shapes may still be listed, but none may enclose an area. An empty list passes too.
    for (const auto &s : gradient::patternShapes(TGradientStyle(style), size.width(), size.height()))
        QVERIFY(s.x1 == s.x2 || s.y1 == s.y2);
    // The two zero sizes go through the widget, whose buffer is then a null image. The two
    // one-pixel sizes go on to a real image below.
    if (size.isEmpty()) {
        TGradBtn b;
        b.resize(size);
        b.setGradientStyle(TGradientStyle(style));
        b.renderBuffer(); // nothing to draw, nothing to fail
        QVERIFY(b.BufferBitmap().isNull());
        return;
    }
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    gradient::fillPattern(img, TGradientStyle(style), clNavy, clAqua);
    // Navy to aqua has no red in any step, so a single painted pixel would differ from magenta.
    QVERIFY(ink(img, qRgb(255, 0, 255)).isEmpty());
}

void TestGradBtnPaint::systemColourGradientUsesRawBytes()
{
    TGradBtn b;
    QPalette pal = b.palette();
    pal.setColor(QPalette::Light, QColor(200, 200, 200));
    b.setPalette(pal);
    bareButton(b, gsVertCenter);
    b.setBeginColor(clBtnHighlight);
    b.renderBuffer();
    // A gradient that looked up the palette would start at (200, 200, 200). It takes the bytes of
    // the colour constant itself, unlike the bevel in bevelResolvesSystemColours(), which does
    // follow the palette.
    QCOMPARE(px(b.BufferBitmap(), 30, 0), qRgb(20, 0, 0));
    QCOMPARE(px(b.BufferBitmap(), 30, 12), qRgb(0, 255, 255));
}

void TestGradBtnPaint::bevelRings()
{
    TGradBtn b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    bareButton(b, gsVertCenter);
    b.setBtnHiliteClr(clRed);
    b.setBtnShadowClr(clBlue);
    b.setBtnFrameSize(2);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    // The released state has to come first: one button serves both passes and pressLeft() does not
    // let go of it.
    for (bool pressed : {false, true}) {
        if (pressed)
            pressLeft(b);
        b.renderBuffer();
        const QImage &img = b.BufferBitmap();
        const QRgb tl = pressed ? blue : red, br = pressed ? red : blue;
        for (int j = 0; j < 2; ++j) {
            // Ring j lies j pixels inside the button: ring 0 has corners (0, 0) and (74, 24), ring
            // 1 has (1, 1) and (73, 23).
            const int l = j, t = j, r = 74 - j, bt = 24 - j;
            QCOMPARE(px(img, l, t), tl);
            // The top and left edges stop one pixel short of the far corners, because the bottom
            // and right edges own those.
            QCOMPARE(px(img, r - 1, t), tl);
            QCOMPARE(px(img, l, bt - 1), tl);
            // The bottom-left and top-right corners are in the bottom-right colour.
            QCOMPARE(px(img, r, t), br);
            QCOMPARE(px(img, l, bt), br);
            QCOMPARE(px(img, r, bt), br);
            QCOMPARE(px(img, (l + r) / 2, bt), br);
            QCOMPARE(px(img, r, 12), br);
        }
        // Inside the rings the gradient shows (its colours exchanged while pressed).
        QCOMPARE(px(img, 2, 12), pressed ? qRgb(0, 0, 128) : qRgb(0, 255, 255));
    }
}

void TestGradBtnPaint::bevelResolvesSystemColours()
{
    TGradBtn b;
    QPalette pal = b.palette();
    pal.setColor(QPalette::Light, QColor(1, 2, 3));
    pal.setColor(QPalette::Dark, QColor(4, 5, 6));
    b.setPalette(pal);
    bareButton(b, gsVertCenter);
    b.setBtnFrameSize(1);
    b.renderBuffer();
    // No bevel colours are set in this test, so the defaults are what gets resolved: Light for the
    // top-left edge and Dark for the bottom-right one.
    QCOMPARE(px(b.BufferBitmap(), 0, 0), qRgb(1, 2, 3));
    QCOMPARE(px(b.BufferBitmap(), 74, 24), qRgb(4, 5, 6));
}

void TestGradBtnPaint::captionLayers_data()
{
    QTest::addColumn<int>("textStyle");
    QTest::addColumn<int>("shade");
    // Layers in drawing order below the font-coloured one: colour, dx, dy.
    QTest::addColumn<QList<QList<int>>>("layers");
    // Indexes into colours[] in captionLayers(), where 1 is the highlight red and 2 the shadow
    // lime.
    const int hi = 1, sh = 2;
    // The heavy shade is chosen on purpose: a normal caption has no extra layers even then.
    QTest::newRow("normal") << int(tsNormal) << int(stHeavy) << QList<QList<int>>{};
    QTest::newRow("raised light") << int(tsRaised) << int(stLight) << QList<QList<int>>{{hi, -1, -1}};
    QTest::newRow("raised heavy") << int(tsRaised) << int(stHeavy)
                                  << QList<QList<int>>{{hi, -1, -1}, {sh, 1, 1}};
    // Inset puts the highlight at the lower right. The heavy variant below draws the shadow first,
    // so the highlight wins where the two overlap.
    QTest::newRow("inset light") << int(tsInset) << int(stLight) << QList<QList<int>>{{hi, 1, 1}};
    QTest::newRow("inset heavy") << int(tsInset) << int(stHeavy)
                                 << QList<QList<int>>{{sh, -1, -1}, {hi, 1, 1}};
}

void TestGradBtnPaint::captionLayers()
{
    QFETCH(int, textStyle);
    QFETCH(int, shade);
    QFETCH(QList<QList<int>>, layers);
    // Navy at both ends makes the gradient a flat background, so whatever differs from bg is
    // caption.
    const QRgb bg = qRgb(0, 0, 128), fg = qRgb(0, 0, 0);
    const QRgb colours[] = {0, qRgb(255, 0, 0), qRgb(0, 255, 0)};

    // The glyph mask: the caption alone in the font colour.
    TGradBtn plain;
    bareButton(plain, gsHorizontal);
    plain.setBeginColor(clNavy);
    plain.setEndColor(clNavy);
    plain.setCaption(QStringLiteral("Aceptar"));
    plain.setTextStyle(tsNormal);
    plain.renderBuffer();
    const auto mask = ink(plain.BufferBitmap(), bg);
    // Guards against a caption that draws nothing, which would let the comparison below pass
    // without testing a layer.
    QVERIFY(mask.size() > 20);
    // Glyph pixels must be fully in the font colour. Blended edges would break the method used
    // below, which rebuilds layers by stamping the mask in solid colours.
    for (const auto &p : mask)
        QCOMPARE(px(plain.BufferBitmap(), p.first, p.second), fg);

    TGradBtn b;
    bareButton(b, gsHorizontal);
    b.setBeginColor(clNavy);
    b.setEndColor(clNavy);
    b.setCaption(QStringLiteral("Aceptar"));
    b.setTxtHiliteClr(clRed);
    b.setTxtShadowClr(clLime);
    b.setTextStyle(TTextStyle(textStyle));
    b.setTextShadeType(TShadeType(shade));
    b.renderBuffer();

    QImage expected(75, 25, QImage::Format_RGB32);
    expected.fill(bg);
    // Stamps the mask at an offset. Shifted pixels can fall outside the image, and the contains()
    // test drops them before setPixel().
    auto paintMask = [&](QRgb c, int dx, int dy) {
        for (const auto &p : mask)
            if (QRect(0, 0, 75, 25).contains(p.first + dx, p.second + dy))
                expected.setPixel(p.first + dx, p.second + dy, c);
    };
    for (const auto &l : layers)
        paintMask(colours[l[0]], l[1], l[2]);
    // The font-coloured layer goes last and unshifted, covering the parts of the others that lie
    // beneath it.
    paintMask(fg, 0, 0);
    // The conversion is needed because images of different formats do not compare equal.
    QCOMPARE(b.BufferBitmap().convertToFormat(QImage::Format_RGB32), expected);
}

void TestGradBtnPaint::captionMovesWhenPressed()
{
    TGradBtn b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    bareButton(b, gsVertCenter);
    b.setBeginColor(clNavy);
    b.setEndColor(clNavy);
    // Both ends are navy, so an exchange would not show in the pixels; the BeginColor() check at
    // the end covers that side.
    b.setSwapColors(false);
    b.setCaption(QStringLiteral("Aceptar"));
    b.setTxtHiliteClr(clRed);
    b.renderBuffer();
    // The button is rendered again after the press, so the released picture has to be copied out
    // first.
    const QImage released = b.BufferBitmap().copy();
    pressLeft(b);
    b.renderBuffer();
    const QImage &pressed = b.BufferBitmap();
    QVERIFY(ink(released, qRgb(0, 0, 128)).size() > 20);
    // The loops end one short of the last row and column to keep x + 1 and y + 1 inside the image.
    // Comparing every pixel shows that highlight and text move together, by exactly one pixel
    // right and down.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 74; ++x)
            QCOMPARE(px(pressed, x + 1, y + 1), px(released, x, y));
    // The gradient stayed in place: SwapColors is off.
    QCOMPARE(b.BeginColor(), clNavy);
}

void TestGradBtnPaint::captionDrawnLiterally()
{
    // The ampersand is a character like any other; a caption wider than the
    // button starts left of it and is cut at both sides.
    auto inkColumns = [](const QString &caption, int width) {
        // White at both ends gives a flat background, and collecting x values alone measures how
        // far the text spreads, whatever its height.
        TGradBtn b;
        b.resize(width, 25);
        bareButton(b, gsHorizontal);
        b.setBeginColor(clWhite);
        b.setEndColor(clWhite);
        b.setTextStyle(tsNormal);
        b.setCaption(caption);
        b.renderBuffer();
        QSet<int> columns;
        for (const auto &p : ink(b.BufferBitmap(), qRgb(255, 255, 255)))
            columns.insert(p.first);
        return columns;
    };
    const QSet<int> ab = inkColumns(QStringLiteral("AB"), 75);
    const QSet<int> aAmpB = inkColumns(QStringLiteral("A&B"), 75);
    QVERIFY(!ab.isEmpty());
    // Were the ampersand taken as a shortcut marker, it would not be drawn as a glyph and the
    // width would stay close to that of AB. More than three extra inked columns show that it was.
    QVERIFY(aAmpB.size() > ab.size() + 3);
    const QSet<int> wide = inkColumns(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), 75);
    // Ink in both the first and the last column means that the text runs past both sides. A
    // caption aligned to the left edge would not be told apart by the right column alone.
    QVERIFY(wide.contains(0));
    QVERIFY(wide.contains(74));
}

void TestGradBtnPaint::paintCopiesBufferToWindow()
{
    TGradBtn b;
    b.setCaption(QStringLiteral("Aceptar"));
    b.setGradientStyle(gsElliptic);
    // grab() runs the paint code without showing the window, and the test makes no renderBuffer()
    // call of its own. The buffer read afterwards is therefore the one painting used.
    const QImage shown = b.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(75, 25));
    QCOMPARE(shown, b.BufferBitmap().convertToFormat(QImage::Format_RGB32));
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestGradBtnPaint)
#include "tst_gradbtn_paint.moc"
