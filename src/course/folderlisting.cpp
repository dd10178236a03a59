/*
 * Finds a directory entry by name without regard to case, using listings cached by folder path.
 * Each call stats the folder first and lists it again when device, inode or modification time
 * differ from the cached listing. One mutex guards the table; a stored listing is never changed,
 * so the final lookup runs outside the lock.
 */
#include "folderlisting.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <memory>

#include <sys/stat.h>

namespace tavenor {

namespace {

// Listings kept at most: a course reads pages from a few folders.
constexpr qsizetype kMaxFolders = 16;

struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    QHash<QString, QString> byFoldedName; // case-folded name -> first entry in sorted order
};

bool sameFolder(const Listing &listing, const struct stat &st)
{
    return listing.device == st.st_dev && listing.inode == st.st_ino
        && listing.modified.tv_sec == st.st_mtim.tv_sec && listing.modified.tv_nsec == st.st_mtim.tv_nsec;
}

std::shared_ptr<const Listing> listFolder(const QString &folder, const struct stat &st)
{
    auto listing = std::make_shared<Listing>();
    // `st` was taken before the names are read, so if the folder's time moves on during the
    // listing, the next call sees a difference and lists again.
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    listing->modified = st.st_mtim;
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    listing->byFoldedName.reserve(entries.size());
    // Backwards: insert replaces, so the first of names equal but for case is the one kept.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        listing->byFoldedName.insert(it->toCaseFolded(), *it);
    return listing;
}

} // namespace

QString caseInsensitiveEntry(const QString &folder, const QString &name)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Listing>> listings;
    std::shared_ptr<const Listing> listing;
    {
        QMutexLocker lock(&mutex);
        listing = listings.value(folder);
        if (!listing || !sameFolder(*listing, st)) {
            // Drops the whole table, not one entry. A thread still searching an old listing keeps
            // it alive through its shared_ptr.
            if (listings.size() >= kMaxFolders)
                listings.clear();
            listing = listFolder(folder, st);
            listings.insert(folder, listing);
        }
    }
    return listing->byFoldedName.value(name.toCaseFolded());
}

} // namespace tavenor
