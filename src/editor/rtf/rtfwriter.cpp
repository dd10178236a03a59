/*
 * Turns a QTextDocument into RTF bytes by walking its blocks twice. The first walk passes the
 * formats through props(), which enters their fonts and colours in the tables; the second writes
 * the paragraphs and looks the same formats up again by number. The methods that append to m_out
 * share the current attributes in m_props and the m_delimiter flag, so switchTo() has to run
 * before the text() it applies to. Output gathers in m_out, so one Writer serves one run().
 */
#include "codepage.h"
#include "rtf.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <map>
#include <tuple>
#include <vector>

namespace tavenor::rtf {

namespace {

// A font table entry: name, \fcharset, \fprq and family class.
struct FontKey {
    QString name;
    int charset;
    int pitch;
    const char *family;
    // Compares all four fields, so one font name used with two character sets gets two table
    // entries. The family class is compared by its characters, since equal literals need not share
    // an address.
    bool operator<(const FontKey &o) const
    {
        return std::forward_as_tuple(name, charset, pitch, QByteArrayView(family))
             < std::forward_as_tuple(o.name, o.charset, o.pitch, QByteArrayView(o.family));
    }
};

// The character attributes the writer carries, as RTF numbers.
struct RunProps {
    int font = 0;
    // RTF readers assume 24 half-points, 12 pt, until told otherwise, so text of that size needs
    // no \fs.
    int halfPoints = 24;
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool ansiBytes = true; // the font's code page is Windows-1252
};

const char *familyClass(const QTextCharFormat &f)
{
    if (!f.hasProperty(QTextFormat::FontStyleHint))
        return "fnil";
    switch (f.fontStyleHint()) {
    case QFont::Serif: return "froman";
    case QFont::SansSerif: return "fswiss";
    case QFont::TypeWriter: case QFont::Monospace: return "fmodern";
    case QFont::Cursive: return "fscript";
    case QFont::Decorative: case QFont::Fantasy: return "fdecor";
    default: return "fnil";
    }
}

class Writer {
public:
    explicit Writer(const QTextDocument &document)
        : m_document(document), m_defaultFont(document.defaultFont())
    {
        m_defaultPointSize = m_defaultFont.pointSizeF() > 0 ? m_defaultFont.pointSizeF() : 12.0;
        // Font 0, the \deff font, is the document's default font.
        QTextCharFormat base;
        base.setFontFamilies(QStringList{m_defaultFont.family()});
        fontIndex(base);
    }

    QByteArray run()
    {
        // The tables come first, so the text is walked twice.
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                props(it.fragment().charFormat());
            // An empty block has no fragments, so the format of its mark has to reach the tables
            // from here.
            props(block.charFormat());
        }

        m_out.reserve(m_document.characterCount() + 1024);
        m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
        for (std::size_t i = 0; i < m_fonts.size(); ++i) {
            const FontKey &f = m_fonts[i];
            m_out += "{\\f" + QByteArray::number(qulonglong(i)) + '\\' + f.family + "\\fcharset"
                   + QByteArray::number(f.charset) + "\\fprq" + QByteArray::number(f.pitch) + ' ';
            m_props.ansiBytes = codepage::forCharset(f.charset) <= 0
                             || codepage::forCharset(f.charset) == codepage::Ansi;
            // The entry already ends in a space; a second one would become part of the name.
            m_delimiter = false;
            m_fontName = true;
            text(f.name);
            m_fontName = false;
            m_out += ";}";
        }
        m_out += "}\r\n{\\colortbl;";
        for (QRgb rgb : m_colors) {
            m_out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green"
                   + QByteArray::number(qGreen(rgb)) + "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
        }
        m_out += "}\r\n";

        // The font loop changed m_props, so it goes back to what a reader assumes where the body
        // starts. \pard resets paragraph attributes only, so character attributes carry over from
        // one paragraph to the next.
        m_props = RunProps{};
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            m_out += "\\pard";
            switch (block.blockFormat().alignment() & Qt::AlignHorizontal_Mask) {
            case Qt::AlignRight: m_out += "\\qr"; break;
            case Qt::AlignHCenter: m_out += "\\qc"; break;
            case Qt::AlignJustify: m_out += "\\qj"; break;
            default: m_out += "\\ql"; break;
            }
            m_delimiter = true;
            bool empty = true;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                switchTo(props(fragment.charFormat()));
                text(fragment.text());
                empty = false;
            }
            // An empty paragraph keeps the attributes its mark carries.
            if (empty)
                switchTo(props(block.charFormat()));
            m_out += "\\par\r\n";
            m_delimiter = false;
        }
        m_out += "}\r\n";
        return m_out;
    }

private:
    int fontIndex(const QTextCharFormat &f)
    {
        // The stored name comes first, because the family list may hold a face that only replaces
        // it on screen.
        QString name = f.property(FontNameKeyProperty).toString();
        if (name.isEmpty())
            name = f.fontFamilies().toStringList().value(0);
        if (name.isEmpty())
            name = m_defaultFont.family();
        const QVariant charset = f.property(CharsetProperty);
        const QVariant pitch = f.property(PitchProperty);
        FontKey key{name, charset.isValid() ? charset.toInt() : 0,
                    pitch.isValid() ? pitch.toInt() : (f.fontFixedPitch() ? 1 : 0),
                    familyClass(f)};
        const auto [it, added] = m_fontIndex.emplace(key, int(m_fonts.size()));
        if (added)
            m_fonts.push_back(key);
        return it->second;
    }

    int colorIndex(const QTextCharFormat &f)
    {
        if (f.foreground().style() == Qt::NoBrush)
            return 0; // automatic
        const QRgb rgb = f.foreground().color().rgb() & 0xFFFFFF;
        // Numbers start at 1, because the bare ';' that opens the colour table is entry 0, the
        // automatic colour.
        const auto [it, added] = m_colorIndex.emplace(rgb, int(m_colors.size()) + 1);
        if (added)
            m_colors.push_back(rgb);
        return it->second;
    }

    RunProps props(const QTextCharFormat &f)
    {
        RunProps p;
        p.font = fontIndex(f);
        const double points = f.fontPointSize() > 0 ? f.fontPointSize() : m_defaultPointSize;
        // Half-points keep a size such as 10.5 pt exact, as 21. The lower bound keeps a tiny size
        // from rounding to 0.
        p.halfPoints = std::max(1, qRound(points * 2));
        p.color = colorIndex(f);
        p.bold = f.fontWeight() > QFont::Medium;
        p.italic = f.fontItalic();
        p.underline = f.fontUnderline();
        p.strike = f.fontStrikeOut();
        const int cp = codepage::forCharset(m_fonts[std::size_t(p.font)].charset);
        p.ansiBytes = cp <= 0 || cp == codepage::Ansi;
        return p;
    }

    void word(const char *w, int value)
    {
        m_out += w;
        m_out += QByteArray::number(value);
        m_delimiter = true;
    }
    void toggle(const char *on, const char *off, bool value)
    {
        m_out += value ? on : off;
        m_delimiter = true;
    }

    // Writes only what differs from m_props, then takes over p as a whole. The copy matters even
    // when no word was written: ansiBytes has no control word, and text() depends on it.
    void switchTo(const RunProps &p)
    {
        if (p.font != m_props.font) word("\\f", p.font);
        if (p.halfPoints != m_props.halfPoints) word("\\fs", p.halfPoints);
        if (p.color != m_props.color) word("\\cf", p.color);
        if (p.bold != m_props.bold) toggle("\\b", "\\b0", p.bold);
        if (p.italic != m_props.italic) toggle("\\i", "\\i0", p.italic);
        if (p.underline != m_props.underline) toggle("\\ul", "\\ulnone", p.underline);
        if (p.strike != m_props.strike) toggle("\\strike", "\\strike0", p.strike);
        m_props = p;
    }

    // Adds the pending space between a control word and a plain character: the letter a after \b
    // must come out as "\b a", since "\ba" would read as another word.
    void literal(char c)
    {
        if (m_delimiter) {
            m_out += ' ';
            m_delimiter = false;
        }
        m_out += c;
    }

    // byte must lie in 0 to 255, as each half indexes the digits: 0xE9 becomes \'e9. The leading
    // backslash ends any control word before it, so no space is needed.
    void hex(int byte)
    {
        static const char digits[] = "0123456789abcdef";
        m_out += "\\'";
        m_out += digits[byte >> 4];
        m_out += digits[byte & 15];
        m_delimiter = false;
    }

    void text(QStringView s)
    {
        for (QChar qc : s) {
            const char16_t c = qc.unicode();
            if (c >= 0x20 && c < 0x80) {
                if (c == ';' && m_fontName) {
                    hex(c); // a raw ';' would end the name
                } else if (c == '\\' || c == '{' || c == '}') {
                    m_out += '\\';
                    m_out += char(c);
                    m_delimiter = false;
                } else {
                    literal(char(c));
                }
                continue;
            }
            switch (c) {
            case u'\t': m_out += "\\tab"; m_delimiter = true; continue;
            case QChar::LineSeparator: m_out += "\\line"; m_delimiter = true; continue;
            case QChar::ObjectReplacementCharacter: case 0xFDD0: case 0xFDD1: continue;
            default: break;
            }
            if (c < 0x20)
                continue; // control characters carry no text
            const int byte = m_props.ansiBytes ? codepage::toCp1252(c) : -1;
            if (byte >= 0) {
                hex(byte);
                continue;
            }
            // Outside the code page: the UTF-16 unit as a signed number, then
            // one fallback character for readers without Unicode.
            word("\\u", c > 0x7FFF ? int(c) - 65536 : int(c));
            // The fallback character itself ends the number. If the flag stayed set, the next
            // plain character would get a space in front that readers show as text.
            m_delimiter = false;
            const int fallback = codepage::toCp1252(fallbackFor(qc).unicode());
            if (fallback >= 0x80)
                hex(fallback);
            else
                m_out += char(fallback);
        }
    }

    // The unaccented letter for a decomposable character, else '?'.
    static QChar fallbackFor(QChar c)
    {
        const QString d = c.decomposition();
        if (!d.isEmpty()) {
            const QChar base = d.at(0);
            if ((base >= u'a' && base <= u'z') || (base >= u'A' && base <= u'Z'))
                return base;
        }
        return u'?';
    }

    const QTextDocument &m_document;
    QFont m_defaultFont;
    double m_defaultPointSize = 12.0;

    std::vector<FontKey> m_fonts;
    std::map<FontKey, int> m_fontIndex;
    std::vector<QRgb> m_colors;
    std::map<QRgb, int> m_colorIndex;

    QByteArray m_out;
    RunProps m_props;
    bool m_delimiter = false;
    bool m_fontName = false;
};

} // namespace

QByteArray write(const QTextDocument &document)
{
    return Writer(document).run();
}

} // namespace tavenor::rtf
