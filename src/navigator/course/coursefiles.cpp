#include "coursefiles.h"

#include "error.h"
#include "outline.h"
#include "outlinemodel.h"
#include "pagelist.h"
#include "posixfile.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace tavenor::course {

namespace {

QString pathIn(const QString &folder, const char *name)
{
    return folder.isEmpty() ? QString::fromLatin1(name)
                            : QDir(folder).filePath(QString::fromLatin1(name));
}

} // namespace

void loadIndex(const QString &folder, OutlineModel &model)
{
    const QString cannotOpen = QStringLiteral("Cannot open file %1").arg(QLatin1String(kIndexFileName));

    // The outline is read in one piece. It should be opened without sharing, so that a file
    // still being written elsewhere is refused; Linux has no share modes, so it is opened
    // normally. QFile refuses to open a directory.
    QFile file(pathIn(folder, kIndexFileName));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(cannotOpen);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(cannotOpen);
    file.close();

    std::vector<OutlineEntry> entries;
    try {
        buildOutlineFromBytes(bytes, entries);
    } catch (const Error &) {
        // The tree shows what was built before the bad line, without icons.
        model.setEntries(std::move(entries));
        throw;
    }
    assignIcons(entries);
    model.setEntries(std::move(entries));
}

void loadPages(const QString &folder, QStringList &pageList)
{
    PosixFile file(pathIn(folder, kPageListFileName));
    if (!file.openForReading())
        throw Error(pageListErrorText(file.lastErrno()));
    // The device closes the file when it goes out of scope, also when the read throws.
    readPageList(file, pageList);
}

} // namespace tavenor::course
