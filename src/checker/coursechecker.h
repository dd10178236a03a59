#pragma once

#include "report.h"

#include <QString>

#include <functional>

namespace tavenor::checker {

struct CheckOptions {
    bool checkVideo = true;
    // Called now and then from the checking thread: pages done, pages known.
    std::function<void(int done, int total)> progress;
};

// Checks a course folder for its authors: reads the outline and the page
// list with the viewer's own readers, follows every page and link with the
// viewer's address rules, and reports what a reader would run into.
// Throws Error (in Spanish) when the folder cannot be checked at all.
Report checkCourse(const QString &folder, const CheckOptions &options = {});

} // namespace tavenor::checker
