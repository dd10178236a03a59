#pragma once

#include <QString>
#include <QStringList>

namespace tavenor::checker {

// The files of a course folder, found by walking it (links to folders are
// not followed, so the walk ends; links to files are listed).
struct CourseWalk {
    QStringList files; // every file, relative to the course folder
    QStringList pages; // the HTML pages under `pagesFolder`, relative to the course folder
};

// `pagesFolder` is relative to `root` ("" when there is none).
CourseWalk walkCourse(const QString &root, const QString &pagesFolder);

// Whether a file name is that of an HTML page (.htm, .html, .xhtml).
bool isPageName(const QString &name);

} // namespace tavenor::checker
