#pragma once

#include <QString>
#include <QStringList>

namespace tavenor::checker {

// When the outline and the page list have different lengths, the line of the
// page list from which its pages no longer belong to their entries: the
// point where the pages, compared by title with the entry texts, agree best
// with the entries before it unshifted and with those after it shifted by the
// difference in length (a title agrees with an entry text when they are the
// same, or one holds the other). `titles` holds the title of the page named by each
// page-list line ("" when unknown). Returns the 0-based line, or -1 when no
// title agrees with its entry either way. With fewer lines than entries the
// result may be past the last line: it is then the first entry without a page.
int misalignedFrom(const QStringList &entryTexts, const QStringList &titles);

// Texts compared without regard to case, accents or runs of blanks.
QString comparable(const QString &text);

} // namespace tavenor::checker
