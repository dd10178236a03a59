// The whole check of a generated course (entries = pages), in process, on all
// cores. The courses are written once into the temporary folder and kept.
#include "checkergen.h"
#include "coursechecker.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// CPU seconds used by all threads of the process so far.
double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QString course(int entries)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("tavenor-checker-bench-%1").arg(entries));
    if (!QFileInfo::exists(folder + QStringLiteral("/paginas.txt")))
        tavenor::bench::generateCheckerCourse(folder, entries);
    return folder;
}

void BM_CheckCourse(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const QString folder = course(entries);
    int problems = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        const tavenor::checker::Report report = tavenor::checker::checkCourse(folder);
        cpu += processCpuSeconds() - before;
        problems = int(report.problems.size());
        benchmark::DoNotOptimize(problems);
    }
    // All threads' CPU time: on an otherwise idle machine the wall time is
    // about this divided by the number of cores.
    state.counters["cpu_s_all_threads"] = cpu / double(state.iterations());
    state.counters["problems"] = problems;
    state.counters["threads"] = QThreadPool::globalInstance()->maxThreadCount();
    state.counters["pages/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_CheckCourse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
