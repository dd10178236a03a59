#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tavenor::course {

class OutlineStore;
class PageList;

// The outline and page-list file names, looked for in the course folder.
inline constexpr char kIndexFileName[] = "indices.dat";
inline constexpr char kPageListFileName[] = "paginas.txt";

// No real course file comes near this size; a larger one is refused before it is read.
inline constexpr qint64 kMaxCourseFileSize = qint64(256) * 1024 * 1024;

// Builds the outline read from an open indices.dat into the (empty) store it is given, with
// icons assigned. On a level error the store keeps the entries built before the bad line (no
// icon pass, all image 0) and the Error passes on.
using IndexBuild = std::function<void(OutlineStore &)>;

// Opens <folder>/indices.dat and returns the build that reads it. When the file cannot be
// opened, is not a regular file or is larger than kMaxCourseFileSize:
// Error("Cannot open file indices.dat") before anything is built, so a caller's outline stays
// as it was. The page list is not touched: the caller replaces it by an empty one when the
// build returns normally.
IndexBuild openIndex(const QString &folder);

// Appends every entry of <folder>/paginas.txt to `pageList`. Open and read errors throw with the
// page list's error text (pageListErrorText); a directory gives "File access denied", anything
// else that is not a regular file, or a file larger than kMaxCourseFileSize, gives
// "Cannot open file paginas.txt" before anything is read. Entries read before a read error stay;
// the file is closed on every path.
void loadPages(const QString &folder, PageList &pageList);
// The same, for a caller that wants the names as strings.
void loadPages(const QString &folder, QStringList &pageList);

} // namespace tavenor::course
