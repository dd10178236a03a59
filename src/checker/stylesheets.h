#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace tavenor::checker {

// A file a style sheet names: by @import (another style sheet) or by url()
// (an image, a font).
struct StyleRef {
    QString url;  // as written, CSS escapes not undone
    int line = 0; // 1-based, counted from `firstLine`
    bool import = false;
};

// The files a style sheet's text names. A small tokenizer that knows just
// enough CSS for these: comments, strings, @import and url(); anything it
// does not understand is passed over.
std::vector<StyleRef> styleRefs(QStringView css, int firstLine = 1);

} // namespace tavenor::checker
