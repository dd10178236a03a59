#pragma once

#include "problem.h"

#include <QString>
#include <QStringList>

namespace tavenor::checker {

// The outline and the page list as the viewer reads them, with the problems
// found on the way.
struct CourseFiles {
    bool outlineRead = false;  // false: the viewer cannot load the outline at all
    QStringList entryTexts;    // one per outline line (also past a level error)
    bool pageListRead = false;
    QStringList pageNames;     // the page list's entries
    Problems problems;
};

// Reads <folder>/indices.dat and <folder>/paginas.txt through the viewer's
// loaders; reports a file that cannot be read, the outline line the viewer
// rejects, a byte-order mark and mixed encodings.
CourseFiles readCourseFiles(const QString &folder);

} // namespace tavenor::checker
