#pragma once

// Helpers shared by the RTF tests: building small documents and describing
// what a document holds (text and the attributes the editor keeps) so that two
// documents can be compared as one string.

#include "rtf.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

namespace rtftest {

// The text of every paragraph, joined with '\n'; line separators, tabs and
// no-break spaces stay as they are.
inline QString rawText(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(u'\n');
}

inline QString alignmentName(Qt::Alignment a)
{
    switch (a & Qt::AlignHorizontal_Mask) {
    case Qt::AlignRight: return QStringLiteral("right");
    case Qt::AlignHCenter: return QStringLiteral("centre");
    case Qt::AlignJustify: return QStringLiteral("justify");
    default: return QStringLiteral("left");
    }
}

// The attributes of one character as the editor sees them, with the
// document's defaults filled in where the format has none.
inline QString describeFormat(const QTextCharFormat &f, const QTextDocument &doc)
{
    QString family = f.fontFamilies().toStringList().value(0);
    if (family.isEmpty())
        family = doc.defaultFont().family();
    double size = f.fontPointSize();
    if (size <= 0)
        size = doc.defaultFont().pointSizeF() > 0 ? doc.defaultFont().pointSizeF() : 12;
    const QString colour = f.foreground().style() == Qt::NoBrush
        ? QStringLiteral("auto") : f.foreground().color().name();
    const QVariant charset = f.property(tavenor::rtf::CharsetProperty);
    const QVariant pitch = f.property(tavenor::rtf::PitchProperty);
    QString styles;
    if (f.fontWeight() > QFont::Medium) styles += u'B';
    if (f.fontItalic()) styles += u'I';
    if (f.fontUnderline()) styles += u'U';
    if (f.fontStrikeOut()) styles += u'S';
    return QStringLiteral("%1/%2/%3/%4/cs%5/p%6%7")
        .arg(family).arg(size).arg(colour, styles)
        .arg(charset.isValid() ? charset.toInt() : 0)
        .arg(pitch.isValid() ? pitch.toInt() : (f.fontFixedPitch() ? 1 : 0))
        .arg(f.fontFixedPitch() ? QStringLiteral("/fixed") : QString());
}

// One line per paragraph: its alignment, then each run of equal attributes
// as [attributes]text.
inline QString describe(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line = alignmentName(b.blockFormat().alignment()) + u':';
        QString last;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QString d = describeFormat(fr.charFormat(), doc);
            if (d != last)
                line += u'[' + d + u']';
            line += fr.text();
            last = d;
        }
        out << line;
    }
    return out.join(u'\n');
}

// The format of the character at `pos` (counted over the whole document).
inline QTextCharFormat formatAt(const QTextDocument &doc, int pos)
{
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

} // namespace rtftest
