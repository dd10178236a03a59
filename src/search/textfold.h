#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

namespace tavenor::search {

// The same text processing for the pages and for the reader's words, so that both meet:
// accents folded ("astronomía" and "astronomia" are one word, "ñ" meets "n"), then the Spanish
// stemmer ("planeta" and "planetas" are one term).

// Folds accents and other marks off letters, one character for one, so positions in the folded
// text are positions in the original. Case is kept (the term generator lowers it).
QString foldAccents(QStringView text);

// The same folding on UTF-8 text, appended to `out`: for the index, where only the words count
// (a folded letter may take fewer bytes). Bytes that are not valid UTF-8 are copied as they are.
void appendFoldedUtf8(std::string_view text, std::string &out);

// The stemmer's language.
inline constexpr char kStemLanguage[] = "spanish";

// Words too common to narrow a search (accents folded, lower case): dropped from the reader's
// query, kept in the pages.
const std::vector<std::string> &stopWords();

} // namespace tavenor::search
