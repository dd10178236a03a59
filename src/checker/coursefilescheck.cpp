#include "coursefilescheck.h"

#include "coursefiles.h"
#include "coursetext.h"
#include "encodingnotes.h"
#include "error.h"
#include "outline.h"
#include "outlinestore.h"
#include "pagelist.h"
#include "pagescan.h"

#include <QDir>

#include <algorithm>

namespace tavenor::checker {

namespace {

const QString kIndex = QString::fromLatin1(course::kIndexFileName);
const QString kPageList = QString::fromLatin1(course::kPageListFileName);
// The readers refuse much larger course files before this bound matters.
constexpr qint64 kMaxTextFile = qint64(1) << 30;

void readOutline(const QString &folder, CourseFiles &files)
{
    course::OutlineStore outline;
    QString failure;
    try {
        course::openIndex(folder)(outline);
    } catch (const Error &e) {
        failure = e.message();
    }

    // The lines themselves, cut and decoded by the same reader code, also
    // past a line the viewer stops at. A level error comes after at least one
    // entry (the first line is always placed), so an empty outline with an
    // error means the file itself was refused: it is not read here either.
    QByteArray bytes;
    QString readError;
    const bool opened = failure.isEmpty() || outline.size() > 0;
    const bool haveBytes = opened && readPage(QDir(folder).filePath(kIndex), bytes, readError, kMaxTextFile);
    std::vector<course::OutlineLine> lines;
    if (haveBytes) {
        lines = course::splitOutline(bytes);
        const course::TextEncoding encoding = course::detectEncoding(bytes);
        files.entryTexts.reserve(qsizetype(lines.size()));
        for (const course::OutlineLine &line : lines)
            files.entryTexts.append(course::decodeAs(encoding, line.text));
    }

    if (failure.isEmpty()) {
        files.outlineRead = true;
    } else {
        const int bad = outline.size();
        if (haveBytes && bad < int(lines.size())
            && failure == course::invalidLevelMessage(lines[size_t(bad)].depth, files.entryTexts.at(bad))) {
            files.outlineRead = true; // read, but the viewer stops at this line
            files.problems.push_back({Severity::Error, QStringLiteral("invalid-level"), kIndex, bad + 1, {},
                                      QStringLiteral("el visor rechaza esta línea y deja de cargar el índice: %1")
                                          .arg(failure)});
        } else {
            files.entryTexts.clear();
            files.problems.push_back({Severity::Error, QStringLiteral("outline-unreadable"), kIndex, 0, {},
                                      QStringLiteral("el visor no puede leer el índice: %1").arg(failure)});
            return;
        }
    }
    if (haveBytes) {
        const Problems notes = encodingNotes(kIndex, bytes, LineEnds::Outline);
        files.problems.insert(files.problems.end(), notes.begin(), notes.end());
    }
}

// The names an outline can reach, and one more to show there are more: a page list of millions
// of blank lines is kept compact, not as millions of strings.
void takePageNames(const course::PageList &names, QStringList &out)
{
    const qsizetype kept = std::min<qsizetype>(names.size(), qsizetype(course::OutlineStore::kMaxEntries) + 1);
    if (kept == 0)
        return;
    out.reserve(kept);
    names.forEachFrom(0, [&](qsizetype i, const QByteArray &name) {
        out.append(course::decodeAs(names.encoding(), name));
        return i + 1 >= kept;
    });
}

void readPageNames(const QString &folder, CourseFiles &files)
{
    course::PageList names;
    try {
        course::loadPages(folder, names);
        takePageNames(names, files.pageNames);
        files.pageListRead = true;
    } catch (const Error &e) {
        takePageNames(names, files.pageNames); // the names read before the error
        files.problems.push_back({Severity::Error, QStringLiteral("pagelist-unreadable"), kPageList, 0, {},
                                  QStringLiteral("el visor no puede leer la lista de páginas: %1").arg(e.message())});
        return;
    }
    QByteArray bytes;
    QString readError;
    if (readPage(QDir(folder).filePath(kPageList), bytes, readError, kMaxTextFile)) {
        const Problems notes = encodingNotes(kPageList, bytes, LineEnds::PageList);
        files.problems.insert(files.problems.end(), notes.begin(), notes.end());
    }
}

} // namespace

CourseFiles readCourseFiles(const QString &folder)
{
    CourseFiles files;
    readOutline(folder, files);
    // The viewer reads the page list only after the outline.
    if (files.outlineRead)
        readPageNames(folder, files);
    return files;
}

} // namespace tavenor::checker
