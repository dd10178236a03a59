// Peak memory of a focus-entry reload of a large course: prints VmHWM (the process's peak
// resident memory) after generating the files, after the first load and after a reload into a
// model that already holds the course, and the peak's growth over the generated files per
// outline entry (outline and page list together). Usage: course_memprobe [lines] (default 1000000).

#include "course.h"
#include "outlinemodel.h"
#include "coursegen.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace tavenor;
using namespace tavenor::course;

namespace {

long statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// CPU time of the process, which moves less than the wall time when other work shares the cores.
qint64 cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void report(const char *stage, qint64 ms, qint64 cpu)
{
    std::printf("%-28s %6lld ms (CPU %6lld ms)   VmHWM %7.1f MiB   VmRSS %7.1f MiB\n", stage, (long long)ms,
                (long long)cpu, double(statusKiB("VmHWM:")) / 1024.0, double(statusKiB("VmRSS:")) / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    QTemporaryDir dir;
    bench::generateCourse(dir.path(), lines, bench::CourseEncoding::Windows1252);
    std::printf("%d lines: indices.dat %lld bytes, paginas.txt %lld bytes\n", lines,
                (long long)QFileInfo(dir.filePath("indices.dat")).size(),
                (long long)QFileInfo(dir.filePath("paginas.txt")).size());
    report("files generated", 0, 0);
    const long before = statusKiB("VmHWM:");

    OutlineModel model;
    PageList pageList;
    QElapsedTimer t;
    for (const char *stage : {"first load", "reload (model holds course)"}) {
        t.start();
        const qint64 cpu = cpuMs();
        loadIndex(dir.path(), model);
        pageList.clear();
        loadPages(dir.path(), pageList);
        report(stage, t.elapsed(), cpuMs() - cpu);
    }
    std::printf("%-28s %6.1f bytes\n", "peak growth per entry",
                double(statusKiB("VmHWM:") - before) * 1024.0 / double(std::max(lines, 1)));
    return model.count() == lines && pageList.size() == lines ? 0 : 1;
}
