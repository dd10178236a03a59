#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace tavenor::search {

// A few words of a page around the reader's words, as HTML: the page's text escaped, the words
// found in bold. `words` are the forms those words take in the page (for highlighting there).
struct Snippet {
    QString html;
    QStringList words;
};

// `matches` tells whether a word of the text (lower case, as written, UTF-8) is one the reader
// searched for; forms that differ only by their accents are counted as one. The window of
// `length` words with the most different matches is shown.
Snippet makeSnippet(const QString &text, const std::function<bool(const std::string &)> &matches,
                    int length = 28);

} // namespace tavenor::search
