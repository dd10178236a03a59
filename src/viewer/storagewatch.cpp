/*
 * Watches a folder tree through inotify and emits overLimit() when its files together exceed the
 * limit. Events wake readEvents(), which only starts a timer; when that fires, measure() walks the
 * tree and adds up the sizes. Nothing is measured at construction, so files already there first
 * count after the next change.
 */
#include "storagewatch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace tavenor {

namespace {

// Measured this long after a write: a page writing without pause is measured
// ten times a second, not at every one of its writes.
constexpr int SettleMs = 100;
// Deletions are left out, since they can only lower the total.
constexpr uint32_t Changes = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE;

// Files named so neither add to the total nor set off a measurement.
bool isVisitedLinks(const QString &name) { return name.startsWith(QLatin1String("Visited Links")); }

} // namespace

StorageWatch::StorageWatch(const QString &folder, qint64 limit, QObject *parent)
    : QObject(parent), m_folder(folder), m_limit(limit)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &StorageWatch::measure);
    QDir().mkpath(folder);
    // Non-blocking, so that the loop in readEvents() ends when the queue is empty instead of
    // hanging the thread.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        qWarning("tavenor: what the course stores cannot be watched: %s", strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StorageWatch::readEvents);
    watchTree(folder);
}

StorageWatch::~StorageWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 StorageWatch::storedBytes(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!isVisitedLinks(it.fileName()))
            bytes += it.fileInfo().size();
    }
    return bytes;
}

void StorageWatch::watchTree(const QString &folder)
{
    // inotify does not reach into subfolders, so each needs its own watch. Watching comes before
    // listing: a subfolder made in between is still reported, and adding it twice yields the same
    // descriptor.
    const int watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), Changes | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (watch < 0)
        return;
    m_folders.insert(watch, folder);
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (it.hasNext())
        watchTree(it.next());
}

void StorageWatch::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    bool written = false;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Events vary in length with the name that follows them. Moving on before the tests
            // lets `continue` reach the next one.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // The kernel has ended this watch, for instance because the folder was deleted.
            if (event->mask & IN_IGNORED) {
                m_folders.remove(event->wd);
                continue;
            }
            const QString name = event->len ? QFile::decodeName(event->name) : QString();
            // Files written into a new folder before its watch exists raise no event, but the
            // folder's own event starts a measurement that finds them.
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                if (const auto folder = m_folders.constFind(event->wd); folder != m_folders.cend())
                    watchTree(*folder + QLatin1Char('/') + name);
            }
            if (!isVisitedLinks(name))
                written = true;
        }
    }
    // A running timer is not restarted, or steady writing would put the measurement off for ever:
    // writes at 0, 40 and 80 ms are measured at 100.
    if (written && !m_settle.isActive())
        m_settle.start();
}

void StorageWatch::measure()
{
    // Exactly at the limit is still allowed; above it, every measurement emits again.
    if (storedBytes(m_folder) > m_limit)
        emit overLimit();
}

} // namespace tavenor
