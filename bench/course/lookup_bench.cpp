// Page lookups that fall back to a name without regard to case, in a folder of 200,000 files:
// 2,000 names that exist in no case, as one hostile page would ask for, and 2,000 that exist
// in another case. The folder is listed once for all of them while it stays unchanged.
#include "courseaddress.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kFiles = 200'000;
constexpr int kNames = 2'000;

const QString &courseFolder()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        QDir().mkpath(dir.filePath(QStringLiteral("doc")));
        for (int i = 0; i < kFiles; ++i)
            QFile(dir.filePath(QStringLiteral("doc/Pagina%1.HTM").arg(i))).open(QIODevice::WriteOnly);
        made = true;
    }
    static const QString path = dir.path();
    return path;
}

void BM_Lookups(benchmark::State &state)
{
    const bool exist = state.range(0) == 1;
    const tavenor::CourseAddressResolver resolver(courseFolder());
    for (auto _ : state) {
        for (int i = 0; i < kNames; ++i) {
            const QString name = exist ? QStringLiteral("doc/pagina%1.htm").arg(i * 97)
                                       : QStringLiteral("doc/falta%1.png").arg(i);
            benchmark::DoNotOptimize(resolver.resolve(name));
        }
    }
    state.SetLabel(exist ? "2,000 names in another case" : "2,000 missing names");
}
BENCHMARK(BM_Lookups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
