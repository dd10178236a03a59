#pragma once

// The RTF reader's parser: one pass over the bytes that keeps the group state (saved and restored
// by braces), the font and colour tables, and builds the ParsedDocument.

#include "codepage.h"
#include "rtfreader.h"

#include <QColor>
#include <QString>
#include <QTextCharFormat>

#include <climits>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavenor::rtf::detail {

using Alignment = ParsedDocument::Alignment;

enum class Dest : std::uint8_t { Text, FontTable, ColorTable };

// Character properties as the RTF state holds them; `font` is the \f number
// (-1: the \deff font).
struct CharProps {
    int font = -1;
    int halfPoints = 24;
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    // Font and size that \dbch\afN and \dbch\afsN give double-byte
    // (East Asian) characters; -1 and 0: those of the run.
    int dbchFont = -1;
    int dbchHalfPoints = 0;
    auto operator<=>(const CharProps &) const = default;
};

// Everything a group saves and its closing brace restores.
struct State {
    CharProps chr;
    Alignment align = ParsedDocument::Left;
    int uc = 1;
    Dest dest = Dest::Text;
    bool dbch = false; // after \dbch, until \loch, \hich, \ltrch or \rtlch
};

struct Font {
    QString name;
    int charset = -1;
    int pitch = -1;
    int cpg = 0;
    int styleHint = -1; // QFont::StyleHint from the family class, -1 for \fnil
};

class Parser {
public:
    Parser(QByteArrayView bytes, const FallbackFamily &fallback);

    ParsedDocument run();

private:
    // ---- groups ----
    void openGroup();

    // Returns true when the brace closes the document.
    bool closeGroup();

    bool popGroup();

    // Skips the rest of the current group, nested groups and all, and closes
    // it. Returns true when that group was the document itself.
    bool skipGroup();

    // ---- control words and symbols ----
    int readParam(bool &hasParam);

    void skipBinary(int count);

    // After the backslash. Returns true when the document ended.
    bool control();

    bool symbol(char c);

    bool word(std::string_view name, bool hasParam, int param);

    // ---- text ----
    void textByte(unsigned char b);

    // A byte of text in the code page in effect.
    void putByte(unsigned char b);

    void flushPending();

    void putChar(char16_t c);

    void putDecoded(char16_t c);

    void putText(char16_t c);

    void paragraphMark();

    void finish();

    // ---- tables ----
    void endFont();

    void endColor();

    void tablesChanged();

    const Font *font(int index) const;

    static int codePageOf(const Font &f, int fallback);

    int codePage();

    ByteDecoder &decoder(int cp);

    // ---- formats ----
    int formatIndex() { return formatIndex(m_state.chr); }

    int formatIndex(CharProps key);

    QTextCharFormat makeFormat(const CharProps &p) const;

    const char *m_data;
    std::size_t m_size;
    const FallbackFamily &m_fallbackFamily;
    std::size_t m_pos = 0;

    State m_state;
    std::vector<State> m_saved;
    int m_fallback = 0; // \uN fallback characters still to skip

    int m_docCodePage = codepage::Ansi;
    int m_deff = 0;
    std::unordered_map<int, Font> m_fonts;
    bool m_fontOpen = false;
    int m_fontIndex = 0;
    Font m_font;
    std::vector<QColor> m_colors;
    bool m_colorSet = false;
    int m_red = 0, m_green = 0, m_blue = 0;

    std::unordered_map<int, std::unique_ptr<ByteDecoder>> m_decoders;
    std::string m_pending;
    int m_pendingCodePage = 0;
    int m_codePageFont = INT_MIN;
    int m_codePageDoc = 0;
    int m_codePage = codepage::Ansi;

    std::map<CharProps, int> m_formatKeys;
    bool m_cacheValid = false;
    CharProps m_cacheKey;
    int m_cacheFormat = 0;

    ParsedDocument m_doc;
    std::size_t m_paragraphFirstRun = 0;
    Alignment m_lastTextAlign = ParsedDocument::Left;
};

} // namespace tavenor::rtf::detail
