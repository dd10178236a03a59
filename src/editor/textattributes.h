#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QTextCharFormat;

namespace tavenor {

// The character attributes the editor's commands read and write: font name,
// size, colour, pitch and the style set. The style set is a bit set:
// bold 1, italic 2, underline 4, strike-out 8.
struct TextAttributes {
    enum StyleBit { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    QString name;
    qreal size = 0;
    QColor color;
    bool fixedPitch = false;
    int charset = 0; // the character set named in RTF font tables (0 = ANSI)
    int style = 0;

    QFont font() const;
    static TextAttributes fromFont(const QFont &font, const QColor &color);

    // What text carrying `format` shows when the document's defaults are
    // `defaultFont` and `defaultColor` (properties the format leaves unset
    // come from the defaults).
    static TextAttributes effective(const QTextCharFormat &format, const QFont &defaultFont,
                                    const QColor &defaultColor);

    // A character format that sets every attribute.
    QTextCharFormat charFormat() const;
    // A character format that sets only the style bits in `mask`, to their
    // values in `style`.
    static QTextCharFormat styleFormat(int style, int mask);

    bool operator==(const TextAttributes &) const = default;
};

} // namespace tavenor
