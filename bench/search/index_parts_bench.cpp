// The parts of indexing a course, one by one on one thread: reading the page files, taking their
// text with the HTML parser, making the index documents, and writing them (with a commit every
// `commitEvery` pages). Prints microseconds of this thread's processor time per page (the machine
// may be busy with other work: wall time would measure that too); never fails on a timing.
//
//   index_parts_bench PAGES [WORK_FOLDER] [COMMIT_EVERY]
// Uses the course of search_bench (generated here when missing).

#include "coursefiles.h"
#include "coursesearch.h"
#include "indexstore.h"
#include "outlinestore.h"
#include "pagetext.h"
#include "searchgen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace tavenor;
using namespace tavenor::search;

namespace {

// Processor time of the calling thread, in nanoseconds.
class ThreadClock {
public:
    ThreadClock() { restart(); }
    void restart() { m_start = now(); }
    qint64 nsecsElapsed() const { return now() - m_start; }

private:
    static qint64 now()
    {
        timespec ts {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    qint64 m_start = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::atoi(argv[1]) : 20000;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QStringLiteral("/tmp/tavenor-search-bench-%1").arg(pages);
    const int commitEvery = argc > 3 ? std::atoi(argv[3]) : 2000;
    const QString courseFolder = work + QStringLiteral("/curso");
    if (!QFile::exists(courseFolder + QStringLiteral("/paginas.txt")))
        bench::generateSearchCourse(courseFolder, pages);

    course::OutlineStore outline;
    course::openIndex(courseFolder)(outline);
    CourseSnapshot snapshot;
    snapshot.folder = courseFolder;
    snapshot.outline = outlineItems(outline);
    course::loadPages(courseFolder, snapshot.pages);
    const auto catalog = CourseCatalog::build(snapshot);
    const std::vector<CatalogPage> &all = catalog->pages();
    const double n = double(all.size());

    ThreadClock t;
    std::vector<QByteArray> files;
    files.reserve(all.size());
    for (const CatalogPage &page : all) {
        QFile f(page.path);
        f.open(QIODevice::ReadOnly);
        files.push_back(f.read(std::min<qint64>(f.size(), 8 << 20)));
    }
    std::printf("read        %7.1f us/page\n", t.nsecsElapsed() / 1e3 / n);

    t.restart();
    std::vector<PageTextUtf8> texts;
    texts.reserve(all.size());
    for (const QByteArray &html : files)
        texts.push_back(extractPageTextUtf8(html));
    std::printf("page text   %7.1f us/page\n", t.nsecsElapsed() / 1e3 / n);

    t.restart();
    DocumentMaker maker;
    std::vector<PageDocument> docs;
    docs.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        docs.push_back(maker.make(all[i], texts[i]));
    std::printf("documents   %7.1f us/page\n", t.nsecsElapsed() / 1e3 / n);

    const QString folder = work + QStringLiteral("/parts-index");
    IndexStore::discard(folder);
    IndexStore store(folder, catalog->root());
    t.restart();
    qint64 commitNs = 0;
    for (size_t i = 0; i < docs.size(); ++i) {
        store.put(docs[i]);
        if ((i + 1) % size_t(commitEvery) == 0) {
            ThreadClock c;
            store.commit();
            commitNs += c.nsecsElapsed();
        }
    }
    ThreadClock c;
    store.setComplete(true);
    store.commit();
    commitNs += c.nsecsElapsed();
    std::printf("write       %7.1f us/page (of which commits %.1f, every %d pages)\n",
                t.nsecsElapsed() / 1e3 / n, commitNs / 1e3 / n, commitEvery);
    return 0;
}
