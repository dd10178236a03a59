#include "indexbuilder.h"

#include "indexstore.h"
#include "pagetext.h"

#include <QElapsedTimer>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tavenor::search {

namespace {

// A page larger than this is indexed by its beginning: a course file can be anything.
constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;
// How often the pages indexed so far are made visible to searches.
constexpr qint64 kCommitEveryMs = 1000;
constexpr int kFirstCommitPages = 500;
// Xapian keeps the changes since the last commit in memory, in trees that grow with the pages:
// past about a thousand pages each further page costs more to add than the commit saves.
constexpr int kCommitEveryPages = 1000;
// Documents made and waiting for the writer; the writer is woken when this many wait.
constexpr size_t kQueueLength = 256;
constexpr size_t kWakeWriterAt = 32;

} // namespace

IndexBuilder::IndexBuilder(QString folder, const std::atomic_bool *cancel)
    : m_folder(std::move(folder))
    , m_cancel(cancel)
{
}

void IndexBuilder::update(const CourseSnapshot &course, bool discardFirst)
{
    if (discardFirst) {
        IndexStore::discard(m_folder);
        Q_EMIT reset();
    }
    // A damaged index can also show itself while it is being updated: it is thrown away and
    // built afresh once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (run(course))
                Q_EMIT finished(true, QString());
            return;
        } catch (const Xapian::DatabaseLockError &) {
            Q_EMIT finished(false, tr("El índice de búsqueda está en uso por otra copia del programa."));
            return;
        } catch (const Xapian::Error &) {
        } catch (const std::exception &) {
        }
        IndexStore::discard(m_folder);
        Q_EMIT reset();
    }
    Q_EMIT finished(false, tr("No se pudo escribir el índice de búsqueda."));
}

bool IndexBuilder::run(const CourseSnapshot &course)
{
    const auto cancelled = [this] { return m_cancel->load(std::memory_order_relaxed); };
    const std::shared_ptr<const CourseCatalog> catalog = CourseCatalog::build(course, m_cancel);
    if (!catalog)
        return false;
    Q_EMIT catalogReady(catalog);

    IndexStore store(m_folder, catalog->root());
    if (store.startedAfresh())
        Q_EMIT reset();

    // What changed since the last update.
    std::vector<Xapian::docid> stale;
    QHash<QString, IndexStore::Record> records = store.records(&stale);
    struct Todo {
        const CatalogPage *page;
        Xapian::docid replace;
    };
    std::vector<Todo> todo;
    for (const CatalogPage &page : catalog->pages()) {
        const auto found = records.constFind(page.path);
        if (found == records.constEnd()) {
            todo.push_back({&page, 0});
            continue;
        }
        if (found->stamp != page.stamp())
            todo.push_back({&page, found->id});
        records.erase(found);
    }
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        stale.push_back(it->id); // pages no entry names any more

    const int total = int(todo.size());
    Q_EMIT progress(0, total);
    if (todo.empty() && stale.empty()) {
        if (!store.isComplete()) { // an earlier update was cut short just at its end
            store.setComplete(true);
            store.commit();
        }
        return true;
    }

    store.setComplete(false);
    for (Xapian::docid id : stale)
        store.remove(id);

    // Reading and parsing pages and making their documents runs on every core; this thread
    // writes the documents, in the order they come. The two sides meet in batches rather than
    // page by page (a wake-up per page costs more than the handing over), and the documents
    // written go back to the makers to be freed where they were made: this thread is the one
    // the others wait for.
    struct Made {
        const Todo *item;
        std::optional<PageDocument> doc; // empty: the page could not be read
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable room;
    std::vector<Made> queue;
    std::vector<Made> spent;
    std::atomic<size_t> next{0};
    std::atomic_bool stop{false};
    int producersLeft = std::max(1, QThread::idealThreadCount());
    const auto produce = [&] {
        DocumentMaker maker;
        std::vector<Made> toFree;
        for (size_t i; !stop.load(std::memory_order_relaxed) && !cancelled() && (i = next++) < todo.size();) {
            toFree.clear(); // outside the lock
            Made made{&todo[i], std::nullopt};
            try {
                bool readable = false;
                const PageTextUtf8 text = readPageTextUtf8(todo[i].page->path, kMaxPageBytes, &readable);
                if (readable)
                    made.doc = maker.make(*todo[i].page, text);
            } catch (const std::exception &) {
            } catch (const Xapian::Error &) {
            }
            std::unique_lock lock(mutex);
            room.wait(lock, [&] { return queue.size() < kQueueLength || stop.load(); });
            queue.push_back(std::move(made));
            if (queue.size() == kWakeWriterAt)
                ready.notify_one();
            if (!spent.empty())
                toFree.swap(spent);
        }
        std::lock_guard lock(mutex);
        --producersLeft;
        ready.notify_one();
    };
    std::vector<std::thread> producers;
    for (int t = producersLeft; t > 0; --t)
        producers.emplace_back(produce);
    const auto stopProducers = [&] {
        stop = true;
        room.notify_all();
        for (std::thread &t : producers)
            t.join();
        producers.clear();
    };

    QElapsedTimer sinceCommit;
    sinceCommit.start();
    int done = 0;
    int pagesSinceCommit = 0;
    try {
        std::vector<Made> batch;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (spent.empty())
                    spent.swap(batch);
            }
            batch.clear(); // only when the makers have not taken the batch before
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return queue.size() >= kWakeWriterAt || producersLeft == 0; });
                if (queue.empty())
                    break;
                batch.swap(queue);
                room.notify_all();
            }
            for (const Made &made : batch) {
                if (cancelled()) {
                    stopProducers();
                    store.commit();
                    return false;
                }
                if (made.doc)
                    store.put(*made.doc, made.item->replace);
                else if (made.item->replace)
                    store.remove(made.item->replace); // gone since the check: the next check sees it again
                ++done;
                ++pagesSinceCommit;
                if ((done == kFirstCommitPages && done < total) || pagesSinceCommit >= kCommitEveryPages
                    || sinceCommit.elapsed() >= kCommitEveryMs) {
                    store.commit();
                    sinceCommit.restart();
                    pagesSinceCommit = 0;
                    Q_EMIT progress(done, total);
                    Q_EMIT committed();
                }
            }
        }
    } catch (...) {
        stopProducers();
        throw;
    }
    stopProducers();
    if (cancelled()) { // the makers may have stopped before the last page
        store.commit();
        return false;
    }
    store.setComplete(true);
    store.commit();
    Q_EMIT progress(total, total);
    Q_EMIT committed();
    return true;
}

} // namespace tavenor::search
