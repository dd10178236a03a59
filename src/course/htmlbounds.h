#pragma once

#include <QByteArrayView>

namespace tavenor::course {

// How much of a page an HTML parser may be given. The parser's cost grows with the square of
// the nesting depth, and freeing its tree recurses once per level: a page of a few megabytes of
// nested elements would take minutes or overflow the stack. A page is therefore read up to the
// first tag that would nest deeper than `maxDepth`, and at most its first `maxBytes`.
struct HtmlBounds {
    qsizetype maxBytes = 8 * 1024 * 1024;
    int maxDepth = 256;
};

struct HtmlPart {
    qsizetype length = 0; // bytes of the page to parse, from its start
    bool cut = false;     // the page goes on past them
};

// The part of `html` to parse: one linear pass that follows tags the way an HTML parser opens
// and closes elements (closing tags close up to the matching open element, empty elements and
// comments open nothing, a paragraph or list item closes the previous one). It may count
// deeper than the parser will build, never much shallower.
HtmlPart boundedHtmlPart(QByteArrayView html, const HtmlBounds &bounds = {});

} // namespace tavenor::course
