// Paint time of the 75 x 25 "Aceptar" button for each gradient pattern.
// Run with QT_QPA_PLATFORM=offscreen.
//   render: the whole button into its off-screen image (pattern, bevel, caption)
//   paint:  a full paint event, render plus the copy to the window surface
//   fill:   the pattern alone
#include "gradbtn.h"
#include "gradient.h"

#include <QApplication>
#include <QFont>
#include <QImage>

#include <benchmark/benchmark.h>

using namespace tavenor;

namespace {

const char *const styleNames[] = {"gsHorizontal", "gsVertical",   "gsElliptic",
                                  "gsRectangle",  "gsVertCenter", "gsHorizCenter"};

void aceptar(TGradBtn &b, TGradientStyle style)
{
    b.setCaption(QStringLiteral("Aceptar"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    f.setBold(true);
    b.setFont(f);
    b.setFontColor(clNavy);
    b.setGradientStyle(style);
    b.setTextStyle(tsRaised);
}

void BM_Render(benchmark::State &state)
{
    const auto style = TGradientStyle(state.range(0));
    state.SetLabel(styleNames[style]);
    TGradBtn b;
    aceptar(b, style);
    for (auto _ : state) {
        b.renderBuffer();
        benchmark::DoNotOptimize(b.BufferBitmap().constBits());
    }
}

void BM_Paint(benchmark::State &state)
{
    const auto style = TGradientStyle(state.range(0));
    state.SetLabel(styleNames[style]);
    TGradBtn b;
    aceptar(b, style);
    QImage surface(75, 25, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        b.render(&surface);
        benchmark::DoNotOptimize(surface.constBits());
    }
}

void BM_Fill(benchmark::State &state)
{
    const auto style = TGradientStyle(state.range(0));
    state.SetLabel(styleNames[style]);
    QImage img(75, 25, QImage::Format_RGB32);
    for (auto _ : state) {
        gradient::fillPattern(img, style, clNavy, clAqua);
        benchmark::DoNotOptimize(img.constBits());
    }
}

BENCHMARK(BM_Render)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
