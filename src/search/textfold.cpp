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

void appendFoldedUtf8(std::string_view text, std::string &out)
{
    const auto &table = foldTable();
    out.reserve(out.size() + text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += char(b);
            continue;
        }
        // The table covers code points below U+0250: two-byte sequences with a lead byte
        // up to 0xC9. Everything else goes through unchanged.
        const auto next = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (b < 0xC2 || b > 0xC9 || (next & 0xC0) != 0x80) {
            out += char(b);
            continue;
        }
        const char16_t c = char16_t(((b & 0x1F) << 6) | (next & 0x3F));
        const char16_t f = c < kTableSize ? table[c] : c;
        if (f < 0x80) {
            out += char(f);
        } else if (f < 0x800) {
            out += char(0xC0 | (f >> 6));
            out += char(0x80 | (f & 0x3F));
        } else {
            out += char(0xE0 | (f >> 12));
            out += char(0x80 | ((f >> 6) & 0x3F));
            out += char(0x80 | (f & 0x3F));
        }
        ++i;
    }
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
