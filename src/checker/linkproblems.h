#pragma once

#include "courseaddresses.h"
#include "pagescan.h"
#include "problem.h"
#include "suggestions.h"

#include <QStringList>

#include <optional>

namespace tavenor::checker {

// The problems the checker reports about names and links, worded in one place.

// A reference of page `file` and where it leads; nothing when all is well.
std::optional<Problem> refProblem(const QString &file, const PageRef &ref, const Target &target,
                                  const CourseAddresses &addresses, const Suggestions &suggestions);

// Page-list line `line` (1-based) naming `name` for entry `entry`.
std::optional<Problem> pageNameProblem(const QString &file, int line, const QString &name, const QString &entry,
                                       const Target &target, const CourseAddresses &addresses,
                                       const Suggestions &suggestions);

// present.htm, the first page, is not a readable file of the course.
Problem firstPageProblem(const Target &target, const CourseAddresses &addresses, const Suggestions &suggestions);

// Whether a page has the anchor a fragment names ("" and "top" need none).
bool hasAnchor(const QStringList &anchors, const QString &fragment);

Problem anchorProblem(const QString &file, const PageRef &ref, const QString &targetFile);
Problem entryAnchorProblem(const QString &file, int line, const QString &name, const QString &targetFile);

// Outline and page list of different lengths; `from` is the 0-based line from
// which the pages no longer match their entries (-1 when not known).
Problem lengthProblem(int entries, int lines, int from);

Problem unreachedProblem(const QString &file);

} // namespace tavenor::checker
