#include "coursefiles.h"

#include "error.h"
#include "filebytes.h"
#include "outline.h"
#include "pagelist.h"
#include "posixfile.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace tavenor::course {

namespace {

QString pathIn(const QString &folder, const char *name)
{
    return folder.isEmpty() ? QString::fromLatin1(name)
                            : QDir(folder).filePath(QString::fromLatin1(name));
}

constexpr qsizetype kReadBlock = 64 * 1024;

QString cannotOpen(const char *name)
{
    return QStringLiteral("Cannot open file %1").arg(QLatin1String(name));
}
constexpr qint64 kMaxReserve = 4 * 1024 * 1024;

} // namespace

IndexBuild openIndex(const QString &folder)
{
    // The outline should be opened without sharing, so that a file still being written elsewhere
    // is refused; Linux has no share modes, so it is opened normally. Anything but a regular file
    // of a size a course can have is refused at once.
    auto file = std::make_shared<PosixFile>(pathIn(folder, kIndexFileName));
    if (!file->openForReading(kMaxCourseFileSize))
        throw Error(cannotOpen(kIndexFileName));

    // The texts stay in the file and are read back when the tree draws them (see FileBytes).
    std::shared_ptr<const FileBytes> texts = FileBytes::duplicateOf(file->descriptor());
    if (!texts)
        throw Error(cannotOpen(kIndexFileName));

    // The file is read in blocks into a small buffer rather than whole. On a level error the
    // store keeps the entries built before the bad line, without icons, and the error passes
    // on. A read failing halfway leaves what was built too.
    return [file, texts](OutlineStore &entries) {
        // A first load reserves by a guess from the file's size (lines are rarely shorter than
        // 32 bytes); pages of the reserve that stay unused are never touched, and a much too
        // large reserve is given back after the build. Later loads reuse the old storage.
        if (entries.capacity() == 0)
            entries.reserve(size_t(std::min<qint64>(file->size() / 32, kMaxReserve)), 0);
        OutlineStream stream(entries, texts);
        QByteArray block(kReadBlock, Qt::Uninitialized);
        try {
            for (;;) {
                const qint64 got = file->read(block.data(), block.size());
                if (got < 0)
                    throw Error(cannotOpen(kIndexFileName));
                if (got == 0 || !stream.feed(QByteArrayView(block.constData(), got)))
                    break;
            }
        } catch (const Error &e) {
            // An outline too long is refused whole, not shown in part.
            if (entries.size() >= OutlineStore::kMaxEntries) {
                entries.clear();
                entries.trim();
            }
            throw;
        }
        stream.finish();
        assignIcons(entries);
    };
}

void loadPages(const QString &folder, PageList &pageList)
{
    PosixFile file(pathIn(folder, kPageListFileName));
    if (!file.openForReading(kMaxCourseFileSize)) {
        switch (file.refusal()) {
        case PosixFile::Refusal::Directory:
            throw Error(pageListErrorText(EACCES)); // "File access denied", as Windows says
        case PosixFile::Refusal::NotRegular:
        case PosixFile::Refusal::TooLarge:
            throw Error(cannotOpen(kPageListFileName));
        case PosixFile::Refusal::None:
            break;
        }
        throw Error(pageListErrorText(file.lastErrno()));
    }
    // The names stay in the file and are read back when asked for (see FileBytes); a list
    // emptied for a reload keeps the storage it had.
    if (pageList.isEmpty()) {
        if (const auto names = FileBytes::duplicateOf(file.descriptor()))
            pageList.useFile(names);
        pageList.reserve(size_t(std::min<qint64>(file.size() / 16, kMaxReserve)), 0);
    }
    // The device closes the file when it goes out of scope, also when the read throws.
    readPageList(file, pageList);
}

void loadPages(const QString &folder, QStringList &pageList)
{
    PageList names;
    const auto take = [&] {
        for (qsizetype i = 0; i < names.size(); ++i)
            pageList.append(names.at(i));
    };
    try {
        loadPages(folder, names);
    } catch (...) {
        take(); // the entries read before an error stay
        throw;
    }
    take();
}

} // namespace tavenor::course
