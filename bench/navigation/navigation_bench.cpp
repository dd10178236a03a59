// Navigation on large outlines through the real main window and tree view:
// the reload on focus entry and Forward steps deep into the outline.
// Run offscreen: QT_QPA_PLATFORM=offscreen ./navigation_bench
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "pageview.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

class NullPageView final : public tavenor::PageView {
public:
    void request(const QString &address) override { last = address; }
    QString documentTitle() const override { return last; }
    QByteArray renderPdf() override { return {}; }
    QWidget *focusWidget() const override { return const_cast<NullPageView *>(this); }
    QString last;
};

// An outline of `lines` entries: chapters of ten entries three levels deep,
// Spanish-like texts of about 30 characters.
void writeCourse(const QString &folder, int lines)
{
    static const int pattern[] = {0, 1, 2, 3, 3, 2, 3, 1, 2, 2};
    QByteArray outline, pages;
    outline.reserve(lines * 36);
    pages.reserve(lines * 16);
    for (int i = 0; i < lines; ++i) {
        outline += QByteArray(pattern[i % 10], '\t') + "Lecci\xf3" "n " + QByteArray::number(i)
                   + " del curso de astronom\xed" "a\r\n";
        pages += "p" + QByteArray::number(i) + ".htm\r\n";
    }
    QFile o(folder + QStringLiteral("/indices.dat"));
    o.open(QIODevice::WriteOnly);
    o.write(outline);
    QFile p(folder + QStringLiteral("/paginas.txt"));
    p.open(QIODevice::WriteOnly);
    p.write(pages);
}

struct Window {
    QTemporaryDir dir;
    tavenor::TForm1 *form = nullptr;

    explicit Window(int lines)
    {
        writeCourse(dir.path(), lines);
        tavenor::TForm1Parts parts;
        parts.courseFolder = dir.path();
        parts.view = new NullPageView;
        form = new tavenor::TForm1(std::move(parts));
        form->show();
    }
    ~Window() { delete form; }
};

void BM_ReloadOnFocusEntry(benchmark::State &state)
{
    Window w(int(state.range(0)));
    for (auto _ : state)
        w.form->TreeView1Enter();
    state.counters["entries"] = double(w.form->outline().count());
}
BENCHMARK(BM_ReloadOnFocusEntry)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// One Forward step, starting near entry `range(0)` of a 100k outline; the
// cost should not depend on where in the outline the step is taken.
void BM_ForwardStep(benchmark::State &state)
{
    Window w(100'000);
    w.form->TreeView1Enter();
    const int start = int(state.range(0));
    w.form->ReturnToPage(start);
    int steps = 0;
    for (auto _ : state) {
        w.form->Action1Execute();
        if (++steps == 5000) { // stay near the start point
            state.PauseTiming();
            w.form->ReturnToPage(start);
            steps = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ForwardStep)->Arg(10)->Arg(50'000)->Arg(90'000)->Unit(benchmark::kMicrosecond);

// A reader's click on a row of the tree (rows 4, 6, 8 and 10 in turn), with
// everything it sets off in the window: the cost per click of an outline of
// `range(0)` entries, the page engine left out.
void BM_TreeClick(benchmark::State &state)
{
    Window w(int(state.range(0)));
    QTreeView *tree = w.form->TreeView1();
    w.form->TreeView1Enter();
    QApplication::processEvents();
    const int rowHeight = tree->sizeHintForRow(0);
    int row = 0;
    for (auto _ : state) {
        row = row >= 10 ? 4 : row + 2;
        const QPoint at(20, rowHeight * row + rowHeight / 2);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        tree->viewport()->repaint();
    }
}
BENCHMARK(BM_TreeClick)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A course whose second outline line is 10 MB long: the reload, and a full
// repaint of the tree showing that entry (the tree draws its first 1,000
// characters only).
void BM_LongEntry(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        QFile o(dir.path() + QStringLiteral("/indices.dat"));
        o.open(QIODevice::WriteOnly);
        o.write("Tema\r\n" + QByteArray(10'000'000, 'x') + "\r\nFin\r\n");
        QFile p(dir.path() + QStringLiteral("/paginas.txt"));
        p.open(QIODevice::WriteOnly);
        p.write("a\r\nb\r\nc\r\n");
    }
    tavenor::TForm1Parts parts;
    parts.courseFolder = dir.path();
    parts.view = new NullPageView;
    tavenor::TForm1 form(std::move(parts));
    form.show();
    const bool reload = state.range(0) == 0;
    form.TreeView1Enter();
    for (auto _ : state) {
        if (reload)
            form.TreeView1Enter();
        else
            form.TreeView1()->viewport()->repaint();
    }
    state.SetLabel(reload ? "reload" : "repaint");
}
BENCHMARK(BM_LongEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
