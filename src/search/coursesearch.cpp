#include "coursesearch.h"

#include "abandonedwork.h"
#include "indexbuilder.h"
#include "indexstore.h"
#include "searcher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace tavenor::search {

namespace {
// An index that cannot be rebuilt (a full disk, say) is not thrown away at every keystroke.
constexpr qint64 kDamagedQuietMs = 3000;
// How long the owner waits for the builder to notice it is cancelled: it checks between pages and
// between the parts of a page, so this is a page's worth of work on a loaded machine.
constexpr int kStopWaitMs = 800;
} // namespace

class CourseSearch::Impl {
public:
    CourseSnapshot course;
    QString folder;
    Searcher searcher;
    std::shared_ptr<const CourseCatalog> catalog;
    std::atomic_bool cancel{false};
    QThread thread;
    IndexBuilder *builder = nullptr; // lives in `thread`
    bool updating = false;
    bool again = false;      // one more update asked for while one ran
    bool complete = false;   // the index held the whole course when last seen
    int done = 0;
    int total = -1;
    QElapsedTimer sinceUpdate; // since the last update ended
    QElapsedTimer sinceRebuild; // since a damaged index was last thrown away

    explicit Impl(QString f)
        : folder(f)
        , searcher(std::move(f))
    {
    }
};

CourseSearch::CourseSearch(CourseSnapshot course, const QString &indexRoot, QObject *parent)
    : QObject(parent)
{
    const QString root = indexRoot.isEmpty() ? defaultIndexRoot() : indexRoot;
    QString courseRoot = QFileInfo(course.folder).canonicalFilePath();
    if (courseRoot.isEmpty())
        courseRoot = QFileInfo(course.folder).absoluteFilePath();
    QDir().mkpath(root);
    d = std::make_unique<Impl>(IndexStore::folderFor(root, courseRoot));
    d->course = std::move(course);
    d->complete = d->searcher.indexComplete();
    d->searcher.takeDamaged(); // the first update checks the index anyway

    d->builder = new IndexBuilder(d->folder, &d->cancel);
    d->builder->moveToThread(&d->thread);
    connect(&d->thread, &QThread::finished, d->builder, &QObject::deleteLater);
    connect(d->builder, &IndexBuilder::catalogReady, this,
            [this](std::shared_ptr<const CourseCatalog> catalog) {
                d->catalog = std::move(catalog);
                Q_EMIT indexChanged(); // the outline as it is now: hits map to its entries
            });
    connect(d->builder, &IndexBuilder::progress, this, [this](int done, int total) {
        d->done = done;
        d->total = total;
        if (done < total)
            d->complete = false;
        Q_EMIT progressChanged(done, total);
    });
    connect(d->builder, &IndexBuilder::committed, this, &CourseSearch::indexChanged);
    connect(d->builder, &IndexBuilder::reset, this, [this] {
        d->searcher.reset();
        d->complete = false;
    });
    connect(d->builder, &IndexBuilder::finished, this, &CourseSearch::onFinished);
    d->thread.setObjectName(QStringLiteral("indice-del-curso"));
    d->thread.start(QThread::LowPriority);
    start();
}

CourseSearch::~CourseSearch()
{
    d->cancel = true;
    d->thread.quit();
    if (!d->thread.wait(QDeadlineTimer(kStopWaitMs))) {
        // Never waited on without a bound: the builder keeps what it uses (the flag, the thread)
        // and is left to the end of the process.
        ++abandonedWork();
        (void)d.release();
    }
}

QString CourseSearch::defaultIndexRoot()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("tavenor/busqueda"));
}

QString CourseSearch::indexFolder() const
{
    return d->folder;
}

void CourseSearch::setCourse(CourseSnapshot course)
{
    d->course = std::move(course);
    refresh();
}

void CourseSearch::refresh()
{
    if (d->updating) {
        d->again = true;
        return;
    }
    start();
}

void CourseSearch::refreshIfIdle(int quietMs)
{
    if (d->updating || (d->sinceUpdate.isValid() && d->sinceUpdate.elapsed() < quietMs))
        return;
    start();
}

void CourseSearch::start(bool discardFirst)
{
    d->updating = true;
    d->again = false;
    d->done = 0;
    d->total = -1;
    IndexBuilder *builder = d->builder;
    QMetaObject::invokeMethod(builder, [builder, course = d->course, discardFirst] {
        builder->update(course, discardFirst);
    }, Qt::QueuedConnection);
}

void CourseSearch::onFinished(bool ok, const QString &message)
{
    d->updating = false;
    d->sinceUpdate.start();
    // Also when another copy of the program holds the index: it may be complete all the same.
    d->complete = ok || d->searcher.indexComplete();
    // What a search found before this update is not news: the update checked the index.
    if (ok)
        d->searcher.takeDamaged();
    Q_EMIT indexChanged();
    Q_EMIT updateFinished(ok, message);
    if (d->again)
        start();
}

SearchResults CourseSearch::search(const QString &text, int limit)
{
    SearchResults results;
    if (d->catalog)
        results = d->searcher.search(text, *d->catalog, limit);
    // Never trusted when damaged: built afresh (unless an update is at work on it already).
    if (d->searcher.takeDamaged() && !d->updating
        && (!d->sinceRebuild.isValid() || d->sinceRebuild.elapsed() > kDamagedQuietMs)) {
        d->sinceRebuild.start();
        start(true);
    }
    // Before the first check has read the course, entries cannot be told yet.
    results.partial = isPartial() || !d->catalog;
    return results;
}

bool CourseSearch::isUpdating() const
{
    return d->updating;
}

int CourseSearch::pagesDone() const
{
    return d->done;
}

int CourseSearch::pagesToDo() const
{
    return d->updating ? d->total : 0;
}

bool CourseSearch::isPartial() const
{
    if (!d->updating)
        return !d->complete;
    return d->total < 0 ? !d->complete : d->done < d->total;
}

} // namespace tavenor::search
