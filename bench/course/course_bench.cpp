// Focus-entry reload of the course files: read, cut, decode and build the outline, reset the
// model, then read the page list. Files are generated once per size into a temporary folder.

#include "course.h"
#include "outlinemodel.h"
#include "coursegen.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace tavenor;
using namespace tavenor::course;

namespace {

// One generated course per (size, encoding), kept for the whole run.
const QString &courseFolder(int lines, bench::CourseEncoding encoding)
{
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> dirs;
    auto &dir = dirs[{lines, int(encoding)}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        bench::generateCourse(dir->path(), lines, encoding);
    }
    static QString path;
    path = dir->path();
    return path;
}

long peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The focus-entry sequence. clear() empties the page list but keeps its array, as the
// navigator's "new, empty list" can; `freshList` assigns a new list instead.
void reload(const QString &folder, OutlineModel &model, PageList &pageList, bool freshList = false)
{
    loadIndex(folder, model);
    if (freshList)
        pageList = PageList();
    else
        pageList.clear();
    loadPages(folder, pageList);
}

void BM_Reload(benchmark::State &state, bench::CourseEncoding encoding, bool freshList)
{
    const int lines = int(state.range(0));
    const QString folder = courseFolder(lines, encoding);
    OutlineModel model;
    PageList pageList;
    reload(folder, model, pageList); // a model that already holds the course, as on a reload
    for (auto _ : state) {
        reload(folder, model, pageList, freshList);
        benchmark::DoNotOptimize(model.count());
    }
    if (model.count() != lines || pageList.size() != lines)
        state.SkipWithError("wrong entry count");
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetBytesProcessed(state.iterations()
                            * (QFileInfo(folder + "/indices.dat").size()
                               + QFileInfo(folder + "/paginas.txt").size()));
    state.counters["peak_rss_MiB"] = double(peakRssKiB()) / 1024.0;
}

void BM_LoadIndex(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const QString folder = courseFolder(lines, bench::CourseEncoding::Windows1252);
    OutlineModel model;
    loadIndex(folder, model);
    for (auto _ : state)
        loadIndex(folder, model);
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_LoadPages(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const QString folder = courseFolder(lines, bench::CourseEncoding::Windows1252);
    for (auto _ : state) {
        PageList pageList;
        loadPages(folder, pageList);
        benchmark::DoNotOptimize(pageList.size());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

// Lookups the navigation makes on every step: absolute index <-> model index, at both ends.
void BM_IndexLookup(benchmark::State &state)
{
    const int lines = 1'000'000;
    OutlineModel model;
    loadIndex(courseFolder(lines, bench::CourseEncoding::Windows1252), model);
    const int at = int(state.range(0));
    for (auto _ : state) {
        const QModelIndex idx = model.indexAt(at);
        benchmark::DoNotOptimize(model.absoluteIndex(model.parent(idx)));
        benchmark::DoNotOptimize(model.absoluteIndex(model.index(idx.row(), 0, model.parent(idx))));
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Reload, cp1252, bench::CourseEncoding::Windows1252, false)
    ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reload, utf8, bench::CourseEncoding::Utf8, false)
    ->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reload, cp1252_fresh_page_list, bench::CourseEncoding::Windows1252, true)
    ->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIndex)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPages)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexLookup)->Arg(10)->Arg(900'000);

BENCHMARK_MAIN();
