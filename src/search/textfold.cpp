#include "textfold.h"

#include <QChar>

#include <array>

namespace tavenor::search {

namespace {

// Latin letters with marks live below U+0250 (Latin-1 Supplement and Latin Extended-A/B); a
// table built once from Qt's canonical decompositions covers them.
constexpr char16_t kTableSize = 0x0250;

const std::array<char16_t, kTableSize> &foldTable()
{
    static const std::array<char16_t, kTableSize> table = [] {
        std::array<char16_t, kTableSize> t{};
        for (char16_t c = 0; c < kTableSize; ++c) {
            t[c] = c;
            QChar ch(c);
            // Follow canonical decompositions down to the base letter (e.g. "ǘ" -> "ü" -> "u").
            while (ch.decompositionTag() == QChar::Canonical) {
                const QString d = ch.decomposition();
                if (d.isEmpty())
                    break;
                ch = d.at(0);
            }
            if (ch.isLetter())
                t[c] = ch.unicode();
        }
        return t;
    }();
    return table;
}

} // namespace

QString foldAccents(QStringView text)
{
    const auto &table = foldTable();
    QString out(text.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        dst[i] = QChar(c < kTableSize ? table[c] : c);
    }
    return out;
}

const std::vector<std::string> &stopWords()
{
    static const std::vector<std::string> words = {
        "a", "al", "con", "de", "del", "e", "el", "en", "la", "las", "lo", "los", "o", "para",
        "por", "que", "se", "su", "sus", "u", "un", "una", "unos", "unas", "y",
    };
    return words;
}

} // namespace tavenor::search
