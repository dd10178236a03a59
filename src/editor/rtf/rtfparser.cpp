/*
 * Turns RTF bytes into a ParsedDocument in one pass: flat text, runs that point to shared formats,
 * and paragraphs that are ranges of runs. run() hands braces, control words and text bytes to
 * their handlers; control words change m_state, and characters end in putText() or, inside the
 * font table, in a font name. Bytes of multi-byte code pages wait in m_pending, so flushPending()
 * has to run before the state changes, or they would take the wrong format or destination. Braces
 * save and restore m_state alone; the tables, the document code page and m_fallback live outside
 * it.
 */
#include "rtfparser.h"

#include "error.h"
#include "rtf.h"
#include "rtfkeywords.h"

#include <QFont>

#include <algorithm>
#include <cstring>

namespace tavenor::rtf::detail {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Scripts written with double-byte code pages: CJK, Hangul, full-width forms.
bool isDoubleByteScript(char16_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

[[noreturn]] void malformed(const char *what)
{
    throw Error(QStringLiteral("Invalid RTF document: %1").arg(QLatin1StringView(what)));
}

} // namespace

// Neither argument is copied: the bytes and the fallback function must outlive the parser.
Parser::Parser(QByteArrayView bytes, const FallbackFamily &fallback)
    : m_data(bytes.data()), m_size(std::size_t(bytes.size())), m_fallbackFamily(fallback)
{
}

ParsedDocument Parser::run()
{
    if (m_size < 5 || std::memcmp(m_data, "{\\rtf", 5) != 0)
        malformed("it does not start with {\\rtf");
    // The first brace is taken here and its state pushed by hand, so a size of 1 in m_saved stands
    // for the outermost group.
    m_pos = 1;
    m_saved.push_back(m_state);
    bool finished = false;
    while (m_pos < m_size && !finished) {
        const char c = m_data[m_pos++];
        switch (c) {
        case '{': openGroup(); break;
        case '}': finished = closeGroup(); break;
        case '\\': finished = control(); break;
        // They leave m_pending and m_fallback alone too, so a double-byte character written as two
        // \'xx may be split over two source lines.
        case '\r': case '\n': break; // line ends in RTF source carry no text
        default: textByte(uchar(c)); break;
        }
    }
    // A document cut off inside its outermost group only is accepted;
    // any inner group left open means it was truncated.
    if (!finished && m_saved.size() > 1)
        malformed("it ends inside a group");
    finish();
    return std::move(m_doc);
}

void Parser::openGroup()
{
    flushPending();
    m_fallback = 0;
    if (m_saved.size() >= MaxGroupDepth)
        malformed("groups are nested too deeply");
    m_saved.push_back(m_state);
}

bool Parser::closeGroup()
{
    // Has to come before endFont() and popGroup(): waiting bytes may be the end of a font name,
    // and they take the format of the group that is closing.
    flushPending();
    m_fallback = 0;
    // Catches an entry without its closing semicolon. skipGroup() calls popGroup() directly, so a
    // skipped {\*\falt X} inside an entry does not end it.
    if (m_state.dest == Dest::FontTable && m_fontOpen)
        endFont();
    if (m_state.dest == Dest::ColorTable && m_colorSet)
        endColor();
    return popGroup();
}

bool Parser::popGroup()
{
    // The last saved state stays in place, so m_saved is not empty while parsing; true tells run()
    // to stop.
    if (m_saved.size() == 1)
        return true;
    m_state = m_saved.back();
    m_saved.pop_back();
    return false;
}

bool Parser::skipGroup()
{
    flushPending();
    m_fallback = 0;
    // The brace that opened this group has been read already, hence 1. In {\info{\title x}}y the
    // depth goes 1, 2, 1, 0 and y is text again.
    std::size_t depth = 1;
    while (m_pos < m_size) {
        const char c = m_data[m_pos++];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                return popGroup();
        } else if (c == '\\' && m_pos < m_size) {
            if (!isLetter(m_data[m_pos])) {
                ++m_pos; // a control symbol, \{ \} \\ among them
                continue;
            }
            const std::size_t start = m_pos;
            while (m_pos < m_size && isLetter(m_data[m_pos]))
                ++m_pos;
            const std::string_view name(m_data + start, m_pos - start);
            bool hasParam = false;
            const int param = readParam(hasParam);
            if (name == "bin" && hasParam && param > 0)
                skipBinary(param);
        }
    }
    if (m_saved.size() > 1)
        malformed("it ends inside a group");
    return true;
}

int Parser::readParam(bool &hasParam)
{
    hasParam = false;
    bool negative = false;
    // A minus sign is part of the number when a digit follows; in \b-x the hyphen is text.
    if (m_pos + 1 < m_size && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    long long value = 0;
    while (m_pos < m_size && isDigit(m_data[m_pos])) {
        hasParam = true;
        // Stops growing at 11 digits, far from overflow, while the loop still consumes the rest;
        // \fs99999999999999 gives INT_MAX and no stray digits in the text.
        if (value < 10'000'000'000LL)
            value = value * 10 + (m_data[m_pos] - '0');
        ++m_pos;
    }
    if (m_pos < m_size && m_data[m_pos] == ' ')
        ++m_pos; // the delimiting space belongs to the control word
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void Parser::skipBinary(int count)
{
    // Compares with what is left, as m_pos + count could wrap. Callers pass a count above 0; a
    // negative one would turn into a huge size.
    if (std::size_t(count) > m_size - m_pos)
        malformed("binary data runs past its end");
    m_pos += std::size_t(count);
}

bool Parser::control()
{
    if (m_pos >= m_size)
        return false;
    const char c = m_data[m_pos];
    if (!isLetter(c)) {
        ++m_pos;
        return symbol(c);
    }
    const std::size_t start = m_pos;
    while (m_pos < m_size && isLetter(m_data[m_pos]))
        ++m_pos;
    const std::string_view name(m_data + start, m_pos - start);
    bool hasParam = false;
    const int param = readParam(hasParam);
    return word(name, hasParam, param);
}

bool Parser::symbol(char c)
{
    // \'xx is handled before the flush below, because neighbouring bytes may form one double-byte
    // character. \'e9 gives 14 * 16 + 9 = 233; one digit stands by itself, and with none value
    // stays -1 and nothing is output.
    if (c == '\'') {
        int value = -1;
        if (m_pos < m_size && hexValue(m_data[m_pos]) >= 0) {
            value = hexValue(m_data[m_pos++]);
            if (m_pos < m_size && hexValue(m_data[m_pos]) >= 0)
                value = value * 16 + hexValue(m_data[m_pos++]);
        }
        if (m_fallback > 0) {
            --m_fallback;
            return false;
        }
        if (value >= 0)
            putByte(uchar(value));
        return false;
    }
    flushPending();
    if (m_fallback > 0) {
        --m_fallback;
        return false;
    }
    switch (c) {
    case '\\': case '{': case '}': putChar(char16_t(c)); break;
    // A backslash at a line end is a paragraph mark. After CR the LF goes to run(), which ignores
    // it, so CR LF gives one mark.
    case '\r': case '\n': paragraphMark(); break;
    case '~': putChar(0x00A0); break;
    case '-': putChar(0x00AD); break;
    case '_': putChar(0x2011); break;
    case '*': return skipGroup(); // an optional destination we do not know
    default: break;
    }
    return false;
}

bool Parser::word(std::string_view name, bool hasParam, int param)
{
    flushPending();
    const auto &table = keywords();
    const auto it = table.find(name);
    // A whole control word counts as one fallback character and has no effect, but the data of
    // \bin must still be jumped over or it would be parsed as RTF.
    if (m_fallback > 0) {
        --m_fallback;
        if (it != table.end() && it->second.kw == Kw::Bin && hasParam && param > 0)
            skipBinary(param);
        return false;
    }
    if (it == table.end())
        return false;
    const bool on = !hasParam || param != 0;
    CharProps &chr = m_state.chr;
    switch (it->second.kw) {
    case Kw::Ansi: m_docCodePage = codepage::Ansi; break;
    case Kw::Mac: m_docCodePage = 10000; break;
    case Kw::Pc: m_docCodePage = 437; break;
    case Kw::Pca: m_docCodePage = 850; break;
    case Kw::AnsiCpg: if (hasParam && param > 0) m_docCodePage = param; break;
    case Kw::Deff: if (hasParam) { m_deff = param; tablesChanged(); } break;
    case Kw::Uc: if (hasParam) m_state.uc = std::max(param, 0); break;
    case Kw::U:
        if (hasParam) {
            const int unit = param < 0 ? param + 65536 : param;
            if (unit >= 0 && unit <= 0xFFFF)
                putChar(char16_t(unit));
            m_fallback = m_state.uc;
        }
        break;
    case Kw::Bin: if (hasParam && param > 0) skipBinary(param); break;
    case Kw::FontTable:
        // dest is part of State, so the closing brace brings back the destination outside the
        // group.
        m_state.dest = Dest::FontTable;
        m_fontOpen = false;
        break;
    case Kw::ColorTable:
        m_state.dest = Dest::ColorTable;
        m_colors.clear();
        m_colorSet = false;
        m_red = m_green = m_blue = 0;
        tablesChanged();
        break;
    case Kw::Skip: return skipGroup();
    case Kw::Par: case Kw::Row: paragraphMark(); break;
    case Kw::Line: putChar(QChar::LineSeparator); break;
    case Kw::Tab: case Kw::Cell: putChar(u'\t'); break;
    case Kw::Char: putChar(it->second.ch); break;
    case Kw::Plain: chr = CharProps{}; break;
    case Kw::F:
        if (!hasParam)
            break;
        if (m_state.dest == Dest::FontTable) {
            if (m_fontOpen)
                endFont();
            m_fontOpen = true;
            m_fontIndex = param;
            m_font = Font{};
        } else {
            chr.font = param;
        }
        break;
    case Kw::Fs:
        // 24 half-points are 12 pt, used for a missing, zero or negative size; 3276 caps it at
        // 1638 pt.
        chr.halfPoints = (hasParam && param > 0) ? std::min(param, 3276) : 24;
        break;
    case Kw::Cf: chr.color = hasParam ? std::max(param, 0) : 0; break;
    case Kw::B: chr.bold = on; break;
    case Kw::I: chr.italic = on; break;
    case Kw::Ul: chr.underline = on; break;
    case Kw::UlNone: chr.underline = false; break;
    case Kw::Strike: chr.strike = on; break;
    case Kw::Hidden: chr.hidden = on; break;
    case Kw::Dbch: m_state.dbch = true; break;
    case Kw::OtherScript: m_state.dbch = false; break;
    case Kw::Af: if (m_state.dbch && hasParam) chr.dbchFont = param; break;
    case Kw::Afs:
        if (m_state.dbch && hasParam)
            chr.dbchHalfPoints = param > 0 ? std::min(param, 3276) : 0;
        break;
    case Kw::Pard: m_state.align = ParsedDocument::Left; break;
    case Kw::Ql: m_state.align = ParsedDocument::Left; break;
    case Kw::Qr: m_state.align = ParsedDocument::Right; break;
    case Kw::Qc: m_state.align = ParsedDocument::Centre; break;
    case Kw::Qj: m_state.align = ParsedDocument::Justify; break;
    case Kw::FCharset: if (m_fontOpen && hasParam) m_font.charset = param; break;
    case Kw::Fprq: if (m_fontOpen && hasParam) m_font.pitch = param; break;
    case Kw::Cpg: if (m_fontOpen && hasParam) m_font.cpg = param; break;
    case Kw::FNil: if (m_fontOpen) m_font.styleHint = -1; break;
    case Kw::FRoman: if (m_fontOpen) m_font.styleHint = QFont::Serif; break;
    case Kw::FSwiss: if (m_fontOpen) m_font.styleHint = QFont::SansSerif; break;
    case Kw::FModern: if (m_fontOpen) m_font.styleHint = QFont::TypeWriter; break;
    case Kw::FScript: if (m_fontOpen) m_font.styleHint = QFont::Cursive; break;
    case Kw::FDecor: if (m_fontOpen) m_font.styleHint = QFont::Decorative; break;
    // m_colorSet tells black, \red0\green0\blue0;, from an empty entry, which has no colour of its
    // own.
    case Kw::Red: m_red = std::clamp(param, 0, 255); m_colorSet = true; break;
    case Kw::Green: m_green = std::clamp(param, 0, 255); m_colorSet = true; break;
    case Kw::Blue: m_blue = std::clamp(param, 0, 255); m_colorSet = true; break;
    }
    return false;
}

void Parser::textByte(unsigned char b)
{
    if (m_fallback > 0) {
        --m_fallback;
        return;
    }
    switch (m_state.dest) {
    case Dest::ColorTable:
        if (b == ';')
            endColor();
        return;
    case Dest::FontTable:
        if (b == ';') {
            flushPending();
            if (m_fontOpen)
                endFont();
            return;
        }
        break;
    case Dest::Text:
        break;
    }
    if (b < 0x80)
        putChar(b);
    else
        putByte(b);
}

void Parser::putByte(unsigned char b)
{
    const int cp = codePage();
    if (cp == codepage::Ansi) {
        putChar(codepage::fromCp1252(b));
        return;
    }
    ByteDecoder &dec = decoder(cp);
    if (!dec.multiByte()) {
        putChar(dec.decode(b));
        return;
    }
    if (!m_pending.empty() && m_pendingCodePage != cp)
        flushPending();
    m_pendingCodePage = cp;
    m_pending.push_back(char(b));
}

void Parser::flushPending()
{
    if (m_pending.empty())
        return;
    QString text;
    decoder(m_pendingCodePage).decode(m_pending, text);
    m_pending.clear();
    for (QChar ch : std::as_const(text))
        putDecoded(ch.unicode());
}

void Parser::putChar(char16_t c)
{
    flushPending();
    putDecoded(c);
}

void Parser::putDecoded(char16_t c)
{
    switch (m_state.dest) {
    case Dest::Text: putText(c); break;
    case Dest::FontTable:
        if (m_fontOpen && c >= 0x20)
            m_font.name.append(QChar(c));
        break;
    case Dest::ColorTable: break;
    }
}

void Parser::putText(char16_t c)
{
    if (m_state.chr.hidden)
        return;
    if (c < 0x20 && c != u'\t')
        return;
    // QTextDocument would split a block at this character while the text is inserted, so it
    // becomes a paragraph here.
    if (c == QChar::ParagraphSeparator) {
        paragraphMark();
        return;
    }
    // Characters a QTextDocument reserves for objects and frames.
    if (c == QChar::ObjectReplacementCharacter || c == 0xFDD0 || c == 0xFDD1)
        return;
    int format;
    if ((m_state.chr.dbchFont >= 0 || m_state.chr.dbchHalfPoints > 0) && isDoubleByteScript(c)) {
        // Works on a copy, so the next character of another script gets the run's own font back.
        CharProps p = m_state.chr;
        if (p.dbchFont >= 0)
            p.font = p.dbchFont;
        if (p.dbchHalfPoints > 0)
            p.halfPoints = p.dbchHalfPoints;
        format = formatIndex(p);
    } else {
        format = formatIndex();
    }
    auto &runs = m_doc.runs;
    const qsizetype at = m_doc.text.size();
    // The first test keeps a run inside its paragraph and guards back() on an empty vector. Two
    // plain letters and a bold one give the runs 0-2 and 2-3, the end being exclusive.
    if (runs.size() > m_paragraphFirstRun && runs.back().format == format && runs.back().end == at)
        ++runs.back().end;
    else
        runs.push_back({at, at + 1, format});
    m_doc.text.append(QChar(c));
    // Kept for finish(): in {\rtf1{\qc Hi}} the inner brace restores left alignment before the
    // paragraph is stored.
    m_lastTextAlign = m_state.align;
}

void Parser::paragraphMark()
{
    if (m_state.dest != Dest::Text)
        return;
    // The alignment is the one in effect at the mark, not at the text. The run range excludes its
    // end; equal bounds make an empty paragraph.
    m_doc.paragraphs.push_back(
        {m_state.align, formatIndex(), m_paragraphFirstRun, m_doc.runs.size()});
    m_paragraphFirstRun = m_doc.runs.size();
}

void Parser::finish()
{
    flushPending();
    // Text after the last paragraph mark is a paragraph of its own; a
    // document that ends with a mark has no empty paragraph after it.
    if (m_doc.runs.size() > m_paragraphFirstRun) {
        m_doc.paragraphs.push_back({m_lastTextAlign, m_doc.runs.back().format,
                                    m_paragraphFirstRun, m_doc.runs.size()});
    } else if (m_doc.paragraphs.empty()) {
        // A document without text or marks still gets one empty paragraph, in default properties.
        m_state = State{};
        m_doc.paragraphs.push_back({ParsedDocument::Left, formatIndex(), 0, 0});
    }
}

void Parser::endFont()
{
    m_font.name = m_font.name.trimmed();
    m_fonts[m_fontIndex] = m_font;
    m_fontOpen = false;
    tablesChanged();
}

void Parser::endColor()
{
    // {\colortbl;\red255;} stores an invalid colour at 0 and red at 1, so \cf0 leaves the
    // foreground unset.
    m_colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
    m_colorSet = false;
    m_red = m_green = m_blue = 0;
    tablesChanged();
}

void Parser::tablesChanged()
{
    // Forgets the keys but keeps m_doc.formats, because stored runs refer to it by index. The same
    // properties then get a new format built from the new tables.
    m_formatKeys.clear();
    m_cacheValid = false;
    m_codePageFont = INT_MIN;
}

const Font *Parser::font(int index) const
{
    const auto it = m_fonts.find(index);
    return it == m_fonts.end() ? nullptr : &it->second;
}

int Parser::codePageOf(const Font &f, int fallback)
{
    // An explicit \cpg comes before the charset, and the charset before the document's page.
    if (f.cpg > 0)
        return f.cpg;
    const int cp = codepage::forCharset(f.charset);
    return cp > 0 ? cp : fallback;
}

int Parser::codePage()
{
    // Font names are in the page of their own entry, as far as its \cpg or \fcharset has been
    // read.
    if (m_state.dest == Dest::FontTable)
        return m_fontOpen ? codePageOf(m_font, m_docCodePage) : m_docCodePage;
    const CharProps &chr = m_state.chr;
    const int index = (m_state.dbch && chr.dbchFont >= 0) ? chr.dbchFont
                    : chr.font >= 0                       ? chr.font
                                                          : m_deff;
    // Runs for each byte that putByte() gets, so the answer is cached by font number and document
    // page; tablesChanged() resets it.
    if (index != m_codePageFont || m_docCodePage != m_codePageDoc) {
        const Font *f = font(index);
        m_codePage = f ? codePageOf(*f, m_docCodePage) : m_docCodePage;
        m_codePageFont = index;
        m_codePageDoc = m_docCodePage;
    }
    return m_codePage;
}

ByteDecoder &Parser::decoder(int cp)
{
    auto &slot = m_decoders[cp];
    if (!slot)
        slot = std::make_unique<ByteDecoder>(cp);
    return *slot;
}

int Parser::formatIndex(CharProps key)
{
    // These fields do not change how a format looks; clearing them lets runs that differ in
    // nothing else share one.
    key.hidden = false;
    key.dbchFont = -1;
    key.dbchHalfPoints = 0;
    if (key.font < 0)
        key.font = m_deff;
    // putText() asks once per character, so a repeat of the last key avoids the map search.
    if (m_cacheValid && key == m_cacheKey)
        return m_cacheFormat;
    auto it = m_formatKeys.find(key);
    if (it == m_formatKeys.end()) {
        it = m_formatKeys.emplace(key, int(m_doc.formats.size())).first;
        m_doc.formats.push_back(makeFormat(key));
    }
    m_cacheValid = true;
    m_cacheKey = key;
    m_cacheFormat = it->second;
    return m_cacheFormat;
}

QTextCharFormat Parser::makeFormat(const CharProps &p) const
{
    QTextCharFormat f;
    // An unknown font number is not an error: family, charset and pitch stay unset.
    if (const Font *ft = font(p.font)) {
        if (!ft->name.isEmpty()) {
            const QString shown = m_fallbackFamily ? m_fallbackFamily(ft->name, ft->styleHint) : QString();
            f.setFontFamilies(QStringList{shown.isEmpty() ? ft->name : shown});
            f.setProperty(FontNameKeyProperty, ft->name);
        }
        if (ft->charset >= 0)
            f.setProperty(CharsetProperty, ft->charset);
        if (ft->pitch >= 0) {
            f.setProperty(PitchProperty, ft->pitch);
            f.setFontFixedPitch(ft->pitch == 1);
        }
        if (ft->styleHint >= 0)
            f.setFontStyleHint(QFont::StyleHint(ft->styleHint));
    }
    f.setFontPointSize(p.halfPoints / 2.0);
    // A number past the table or an unset entry leaves the default text colour.
    if (p.color >= 0 && std::size_t(p.color) < m_colors.size() && m_colors[std::size_t(p.color)].isValid())
        f.setForeground(m_colors[std::size_t(p.color)]);
    f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(p.italic);
    f.setFontUnderline(p.underline);
    f.setFontStrikeOut(p.strike);
    return f;
}

} // namespace tavenor::rtf::detail
