/*
 * Gives the reader a writable copy of the demo course, built in a temporary folder and then
 * renamed into place. A failure on the way throws, and the temporary folder is removed as it goes
 * out of scope. The other two functions only work out the paths of the source and the copy.
 */
#include "democourse.h"

#include "error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tavenor {

namespace {

// Copies the regular files and folders of `from` into the existing folder `to`
// and makes them writable by their owner. Links and special files are skipped.
void copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    // The iterator gives paths under `from`, and the relative part of each is rebuilt under `to`.
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry.filePath());
        if (entry.isDir()) {
            if (!QDir().mkpath(target))
                throw Error(QStringLiteral("Cannot create folder %1").arg(target));
        } else if (entry.isFile()) {
            if (!QFile::copy(entry.filePath(), target))
                throw Error(QStringLiteral("Cannot copy %1 to %2").arg(entry.filePath(), target));
            // QFile::copy carries the permissions over, so a file installed read-only would stay
            // read-only in the copy.
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        }
    }
}

} // namespace

QString prepareDemoCourse(const QString &installed, const QString &copy)
{
    const QFileInfo target(copy);
    // exists() follows links and is false for a broken one; the second test leaves such a link
    // alone too.
    if (target.exists() || target.isSymLink())
        return copy;
    if (!QFileInfo(installed).isDir())
        throw Error(QStringLiteral("El curso de demostración no está instalado: %1").arg(installed));
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        throw Error(QStringLiteral("Cannot create folder %1").arg(parent));

    // Made in the same parent folder so that the rename stays within one file system and needs no
    // copying.
    QTemporaryDir partial(parent + QStringLiteral("/.course-XXXXXX"));
    if (!partial.isValid())
        throw Error(QStringLiteral("Cannot create a folder in %1").arg(parent));
    copyTree(installed, partial.path());
    QFile::setPermissions(partial.path(), QFile::permissions(partial.path()) | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QDir().rename(partial.path(), copy)) {
        // Another start may have made it in the meantime; that copy wins.
        if (QFileInfo(copy).isDir())
            return copy;
        throw Error(QStringLiteral("Cannot create folder %1").arg(copy));
    }
    // The folder now lives under its final name, so there is nothing left at the temporary path to
    // remove.
    partial.setAutoRemove(false);
    return copy;
}

QString installedDemoCourse(const QString &executableFolder)
{
    return QDir::cleanPath(executableFolder + QStringLiteral("/" TAVENOR_DEMO_FROM_BINDIR));
}

QString userDemoCourse()
{
    // The generic location does not depend on the application's name, which is why the subfolder
    // is spelled out.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/tavenor/course");
}

} // namespace tavenor
