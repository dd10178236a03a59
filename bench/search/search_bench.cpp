// Search across the course at scale: a synthetic course (100,000 pages by default) indexed from
// nothing, the up-to-date check with nothing changed, an update after a few pages changed, and
// queries to the first ten results. Prints figures; never fails on a timing.
//
//   search_bench [PAGES] [WORK_FOLDER] [again]
// The course is generated once in WORK_FOLDER (default: a folder under /tmp) and reused.

#include "coursefiles.h"
#include "coursesearch.h"
#include "indexstore.h"
#include "outlinestore.h"
#include "searchgen.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <cstdio>
#include <vector>

using namespace tavenor;
using namespace tavenor::search;

namespace {

CourseSnapshot load(const QString &folder)
{
    course::OutlineStore outline;
    course::openIndex(folder)(outline);
    CourseSnapshot s;
    s.folder = folder;
    s.outline = outlineItems(outline);
    course::loadPages(folder, s.pages);
    return s;
}

qint64 folderBytes(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += QFileInfo(it.next()).size();
    return bytes;
}

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time used so far by the live threads of this process named `name` (Linux: from
// /proc). The index is written by one thread, which the page makers feed: its time is the
// least the build can take however idle the cores are.
double threadSeconds(const QByteArray &name)
{
    double seconds = 0;
    QDirIterator it(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString task = it.next();
        QFile comm(task + QStringLiteral("/comm"));
        QFile stat(task + QStringLiteral("/stat"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the command (which ends with the last ')'): utime and stime are 14 and 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            seconds += (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

// Processor time of the calling thread, in milliseconds.
double threadMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double loadAverage()
{
    double load[1] = {0};
    getloadavg(load, 1);
    return load[0];
}

struct UpdateFigures {
    double seconds = 0;
    double cpu = 0;           // processor time of the whole process meanwhile (all threads)
    double longestStallMs = 0;   // the longest the owner's event loop was kept from running
    double firstHitsSeconds = -1; // when a search first answered with hits
    int pages = -1;
};

// Waits for the update under way, with the event loop running a 5 ms timer to see whether the
// owner's thread (the window's) stays free, and a search after each part written.
UpdateFigures waitForUpdate(CourseSearch &search, const QString &probe)
{
    UpdateFigures f;
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer tick;
    tick.start();
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        f.longestStallMs = std::max(f.longestStallMs, tick.nsecsElapsed() / 1e6 - 5.0);
        tick.restart();
    });
    timer.start();
    QEventLoop loop;
    QObject::connect(&search, &CourseSearch::progressChanged, [&](int, int total) { f.pages = total; });
    QObject::connect(&search, &CourseSearch::indexChanged, [&] {
        if (f.firstHitsSeconds < 0 && !search.search(probe, 10).hits.isEmpty())
            f.firstHitsSeconds = clock.nsecsElapsed() / 1e9;
    });
    QObject::connect(&search, &CourseSearch::updateFinished, &loop, &QEventLoop::quit);
    loop.exec();
    f.seconds = clock.nsecsElapsed() / 1e9;
    f.cpu = cpuSeconds() - cpuBefore;
    QObject::disconnect(&search, nullptr, nullptr, nullptr);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QStringLiteral("/tmp/tavenor-search-bench-%1").arg(pages);
    const QString courseFolder = work + QStringLiteral("/curso");
    const QString indexRoot = work + QStringLiteral("/cache");

    QElapsedTimer clock;
    if (!QFile::exists(courseFolder + QStringLiteral("/paginas.txt"))) {
        clock.start();
        bench::generateSearchCourse(courseFolder, pages);
        std::printf("generated %d pages (%.1f MB) in %.1f s\n", pages,
                    folderBytes(courseFolder + QStringLiteral("/doc")) / 1e6, clock.nsecsElapsed() / 1e9);
    }
    clock.start();
    const CourseSnapshot course = load(courseFolder);
    std::printf("course files loaded: %lld entries in %.0f ms\n", (long long)course.outline.size(),
                clock.nsecsElapsed() / 1e6);

    // "again" as third argument keeps the index of an earlier run and times the rest.
    const bool again = argc > 3 && QByteArray(argv[3]) == "again";
    if (!again)
        QDir(indexRoot).removeRecursively();
    if (!again) {
        CourseSearch search(course, indexRoot);
        const UpdateFigures f = waitForUpdate(search, QStringLiteral("planeta"));
        std::printf("index from nothing: %d pages in %.2f s (%.0f pages/s), %.2f s of processor time "
                    "(%d cores, load average %.1f), %.2f s of it in the writing thread; first hits after %.2f s; "
                    "longest stall of the owner thread %.1f ms; index %.1f MB\n",
                    f.pages, f.seconds, f.pages / f.seconds, f.cpu, QThread::idealThreadCount(), loadAverage(),
                    threadSeconds("indice-del-curs"), f.firstHitsSeconds, f.longestStallMs,
                    folderBytes(search.indexFolder()) / 1e6);
    }
    for (int run = 0; run < 3; ++run) {
        CourseSearch search(course, indexRoot);
        const UpdateFigures f = waitForUpdate(search, QStringLiteral("planeta"));
        std::printf("up-to-date check, nothing changed (new start, run %d): %.3f s (%.3f s processor), "
                    "%d pages to index\n", run + 1, f.seconds, f.cpu, f.pages);
    }

    {
        // The parts of a check, one by one.
        QElapsedTimer t;
        t.start();
        const auto catalog = CourseCatalog::build(course);
        const double catalogMs = t.nsecsElapsed() / 1e6;
        t.restart();
        const QString folder = IndexStore::folderFor(indexRoot, catalog->root());
        IndexStore store(folder, catalog->root());
        const double openMs = t.nsecsElapsed() / 1e6;
        t.restart();
        const auto records = store.records();
        std::printf("check parts: course resolved and examined %.0f ms (%zu pages), index opened and "
                    "validated %.0f ms, records read %.0f ms (%lld)\n", catalogMs, catalog->pages().size(),
                    openMs, t.nsecsElapsed() / 1e6, (long long)records.size());
    }

    CourseSearch search(course, indexRoot);
    waitForUpdate(search, QStringLiteral("planeta"));
    {
        search.refresh();
        const UpdateFigures f = waitForUpdate(search, QStringLiteral("planeta"));
        std::printf("up-to-date check, nothing changed (same session): %.3f s (%.3f s processor)\n",
                    f.seconds, f.cpu);
    }
    {
        // 100 pages rewritten, one of them with a word no other page has.
        for (int i = 0; i < 100; ++i) {
            const int n = i * (pages / 100);
            QFile page(courseFolder + QStringLiteral("/doc/tema%1/leccion_%2.htm").arg(n / 1000).arg(n));
            if (page.open(QIODevice::WriteOnly | QIODevice::Truncate))
                page.write(QByteArray("<html><body><p>P\xc3\xa1gina nueva: zanahoria ") + QByteArray::number(i)
                           + "</p></body></html>");
        }
        search.refresh();
        const UpdateFigures f = waitForUpdate(search, QStringLiteral("zanahoria"));
        std::printf("update after 100 pages changed: %.3f s, %d pages indexed, %lld hits for the new word\n",
                    f.seconds, f.pages, (long long)search.search(QStringLiteral("zanahoria"), 200).hits.size());
    }

    const QStringList queries = {
        QStringLiteral("planeta"), QStringLiteral("astronomia"), QStringLiteral("estrellas galaxia"),
        QStringLiteral("órbita de los planetas"), QStringLiteral("supernova enana blanca"),
        QStringLiteral("calotercani"), QStringLiteral("zanahoria"), QStringLiteral("de la"),
        QStringLiteral("quásar inexistente"), QStringLiteral("sol tierra luna"),
        // Phrases: one the pages often hold, one they seldom hold, and one of frequent words that
        // hardly any page holds in that order (the check reads candidates up to its bound).
        QStringLiteral("\"planeta de la estrella\""), QStringLiteral("\"enana blanca\""),
        QStringLiteral("\"galaxia sistema planeta\""),
    };
    std::printf("queries over %d pages, to the first ten results (30 runs each):\n", pages);
    for (const QString &q : queries) {
        std::vector<double> ms;
        std::vector<double> cpu;
        SearchResults results;
        for (int run = 0; run < 30; ++run) {
            QElapsedTimer t;
            t.start();
            const double cpuBefore = threadMs();
            results = search.search(q, 10);
            cpu.push_back(threadMs() - cpuBefore);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        const double first = ms.front();
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("  %-28s first run %6.2f ms, median %6.2f ms (processor %6.2f ms), max %6.2f ms, %d hits%s\n",
                    q.toUtf8().constData(), first, ms[ms.size() / 2], cpu[cpu.size() / 2], ms.back(),
                    int(results.hits.size()), results.phrasesCut ? " (phrase check cut at its bound)" : "");
    }
    return 0;
}
