// The read marks on a million-entry outline, through the real main window and tree view: a
// repaint of the tree, a page switch (Forward) and the reload on focus entry, each without
// marks and with 20,000 entries read all over the outline; and "Marcar como no leída".
// Run offscreen: QT_QPA_PLATFORM=offscreen ./reading_bench
#include "coursegen.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "pageview.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class NullPageView final : public tavenor::PageView {
public:
    void request(const QString &address) override { last = address; }
    QString documentTitle() const override { return last; }
    QByteArray renderPdf() override { return {}; }
    QWidget *focusWidget() const override { return const_cast<NullPageView *>(this); }
    QString last;
};

constexpr int kEntries = 1'000'000;
constexpr int kRead = 20'000;
constexpr int kShownFrom = 500'000; // the tree shows the outline from about here

// One window on one generated course, kept for all the benchmarks; `marks` chooses whether the
// reader has read entries in it.
struct Window {
    QTemporaryDir course;
    QTemporaryDir state;
    std::unique_ptr<tavenor::TForm1> form;
    bool marked = false;

    Window()
    {
        tavenor::bench::generateCourse(course.path(), kEntries, tavenor::bench::CourseEncoding::Windows1252);
        tavenor::TForm1Parts parts;
        parts.courseFolder = course.path();
        parts.view = new NullPageView;
        parts.readingFolder = state.path();
        form = std::make_unique<tavenor::TForm1>(std::move(parts));
        form->resize(800, 900);
        form->show();
        form->TreeView1Enter();
        showEntry(kShownFrom, false);
        form->ShowPage(form->PageList.at(kShownFrom)); // its page, not counted as read
    }

    // Selects the entry (its chapters opened, at the top of the tree) and, with `click`, shows
    // its page as a click on it does: the entry is then read.
    void showEntry(int entry, bool click = true)
    {
        tavenor::OutlineTreeView *tree = form->TreeView1();
        const QModelIndex index = form->outline().indexAt(entry);
        form->Navigating = true; // chapters opened here show no page of their own
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            tree->expand(p);
        form->Navigating = false;
        tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree->scrollTo(index, QAbstractItemView::PositionAtTop);
        if (click)
            form->TreeView1Click();
    }

    // Reads kRead entries spread over the outline, and a run of them where the tree shows. The
    // spread ones are selected without opening their chapters.
    void markOnce()
    {
        if (marked)
            return;
        marked = true;
        tavenor::OutlineTreeView *tree = form->TreeView1();
        tree->setAutoScroll(false);
        for (int i = 0; i < kRead - 40; ++i) {
            const QModelIndex index = form->outline().indexAt(int(qint64(i) * kEntries / (kRead - 40)));
            tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            form->TreeView1Click();
        }
        tree->setAutoScroll(true);
        for (int i = 0; i < 40; ++i)
            showEntry(kShownFrom + i);
        showEntry(kShownFrom);
        QCoreApplication::processEvents();
    }
};

Window &window(bool marks)
{
    static Window w;
    if (marks)
        w.markOnce();
    return w;
}

void BM_TreeRepaint(benchmark::State &state)
{
    Window &w = window(state.range(0) != 0);
    w.showEntry(kShownFrom, false);
    for (auto _ : state)
        w.form->TreeView1()->viewport()->repaint();
    state.SetLabel(state.range(0) ? "20k read" : "none read");
}

void BM_ForwardStep(benchmark::State &state)
{
    Window &w = window(state.range(0) != 0);
    w.showEntry(kShownFrom);
    int steps = 0;
    for (auto _ : state) {
        w.form->Action1Execute();
        if (++steps == 200) { // stay where the marks are
            state.PauseTiming();
            w.showEntry(kShownFrom);
            steps = 0;
            state.ResumeTiming();
        }
    }
    state.SetLabel(state.range(0) ? "20k read" : "none read before the steps");
}

void BM_ReloadOnFocusEntry(benchmark::State &state)
{
    Window &w = window(state.range(0) != 0);
    for (auto _ : state)
        w.form->TreeView1Enter();
    state.SetLabel(state.range(0) ? "20k read" : "none read");
}

// "Marcar como no leída" on the shown entry, read again after each: only the marked entries are
// looked at.
void BM_MarkUnread(benchmark::State &state)
{
    Window &w = window(true);
    w.showEntry(kShownFrom + 100);
    for (auto _ : state) {
        w.form->MarcarNoLeida1->trigger();
        state.PauseTiming();
        w.form->TreeView1Click(); // read again
        state.ResumeTiming();
    }
    state.SetLabel("20k read");
}

// Without marks first: marks, once made, stay for the rest of the run. Forward steps read the
// entries they pass, so they come after the others of their group.
BENCHMARK(BM_ReloadOnFocusEntry)->Arg(0)->MinTime(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRepaint)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardStep)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReloadOnFocusEntry)->Arg(1)->MinTime(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRepaint)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardStep)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkUnread)->Unit(benchmark::kMillisecond);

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
