#pragma once

#include <QString>

#include <vector>

namespace tavenor::checker {

enum class Severity { Error, Warning, Note };

// One thing the checker found, placed at a file (relative to the course
// folder) and a line (1-based; 0 when the problem is about the whole file).
struct Problem {
    Severity severity = Severity::Error;
    QString code;    // a stable name for scripts, e.g. "missing-page"
    QString file;
    int line = 0;
    QString link;    // the link or page name as written, when there is one
    QString message; // for people, in Spanish
};

using Problems = std::vector<Problem>;

} // namespace tavenor::checker
