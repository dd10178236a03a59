/*
 * Converts between TextAttributes and Qt's fonts and character formats. Reading goes through
 * effective(), which fills gaps in a format from the defaults, hands the font to fromFont() and
 * then lets the stored RTF properties override the result. Writing goes through charFormat(),
 * which stores those same properties, so name, character set and pitch survive the round trip.
 */
#include "textattributes.h"

#include "rtf/rtf.h"

#include <QTextCharFormat>

namespace tavenor {

QFont TextAttributes::font() const
{
    QFont f(name);
    // A size of 0, or the -1 that a font sized in pixels reports, leaves the font's own default
    // size.
    if (size > 0)
        f.setPointSizeF(size);
    f.setFixedPitch(fixedPitch);
    f.setBold(style & Bold);
    f.setItalic(style & Italic);
    f.setUnderline(style & Underline);
    f.setStrikeOut(style & StrikeOut);
    return f;
}

TextAttributes TextAttributes::fromFont(const QFont &font, const QColor &color)
{
    TextAttributes a;
    a.name = font.family();
    a.size = font.pointSizeF();
    a.color = color;
    a.fixedPitch = font.fixedPitch();
    a.style = (font.bold() ? Bold : 0) | (font.italic() ? Italic : 0)
              | (font.underline() ? Underline : 0) | (font.strikeOut() ? StrikeOut : 0);
    return a;
}

TextAttributes TextAttributes::effective(const QTextCharFormat &format, const QFont &defaultFont,
                                         const QColor &defaultColor)
{
    // resolve() keeps what the format sets and takes the rest from the default font.
    QFont f = format.font().resolve(defaultFont);
    // Underline may be stored as an underline style rather than the font flag.
    if (format.hasProperty(QTextFormat::TextUnderlineStyle)
        || format.hasProperty(QTextFormat::FontUnderline))
        f.setUnderline(format.fontUnderline());
    const QColor color = format.hasProperty(QTextFormat::ForegroundBrush)
                                 && format.foreground().style() != Qt::NoBrush
                             ? format.foreground().color()
                             : defaultColor;
    TextAttributes a = fromFont(f, color);
    // The font's own name when the text is shown in a stand-in face.
    if (const QString name = format.property(rtf::FontNameKeyProperty).toString(); !name.isEmpty())
        a.name = name;
    if (format.hasProperty(rtf::CharsetProperty))
        a.charset = format.intProperty(rtf::CharsetProperty);
    if (format.hasProperty(rtf::PitchProperty))
        a.fixedPitch = format.intProperty(rtf::PitchProperty) == 1;
    return a;
}

QTextCharFormat TextAttributes::charFormat() const
{
    // The full mask writes cleared styles too, so text that was bold turns normal when this format
    // is merged over it.
    QTextCharFormat f = styleFormat(style, Bold | Italic | Underline | StrikeOut);
    f.setFontFamilies({name});
    f.setProperty(rtf::FontNameKeyProperty, name);
    if (size > 0)
        f.setFontPointSize(size);
    f.setFontFixedPitch(fixedPitch);
    f.setProperty(rtf::CharsetProperty, charset);
    f.setProperty(rtf::PitchProperty, fixedPitch ? 1 : 0);
    f.setForeground(color);
    return f;
}

// Styles outside the mask stay unset, so merging the result leaves them as they are. With mask
// Bold and style 0, only a normal weight is set.
QTextCharFormat TextAttributes::styleFormat(int style, int mask)
{
    QTextCharFormat f;
    if (mask & Bold)
        f.setFontWeight((style & Bold) ? QFont::Bold : QFont::Normal);
    if (mask & Italic)
        f.setFontItalic(style & Italic);
    if (mask & Underline)
        f.setFontUnderline(style & Underline);
    if (mask & StrikeOut)
        f.setFontStrikeOut(style & StrikeOut);
    return f;
}

} // namespace tavenor
