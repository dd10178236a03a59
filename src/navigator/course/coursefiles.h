#pragma once

#include <QString>
#include <QStringList>

namespace tavenor::course {

class OutlineModel;

// The outline and page-list file names, looked for in the course folder.
inline constexpr char kIndexFileName[] = "indices.dat";
inline constexpr char kPageListFileName[] = "paginas.txt";

// Loads <folder>/indices.dat into `model`, replacing all its entries, with icons assigned.
// When the file cannot be opened: Error("Cannot open file indices.dat"), model unchanged.
// On a level error the model gets the entries built before the bad line (no icon pass, all
// image 0) and the Error passes on. The page list is not touched: the caller replaces it by an
// empty one when this returns normally.
void loadIndex(const QString &folder, OutlineModel &model);

// Appends every entry of <folder>/paginas.txt to `pageList`. Open and read errors throw with the
// page list's error text (pageListErrorText); entries read before a read error stay; the file is
// closed on every path.
void loadPages(const QString &folder, QStringList &pageList);

} // namespace tavenor::course
