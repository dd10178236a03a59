/*
 * Collects the files a style sheet's text refers to, in one pass from left to right. refs() looks
 * at the current character and hands comments, strings, @import and url() to a reader that moves
 * the shared position past them; other characters are stepped over one at a time. Strings and
 * comments are consumed whole, so a url( inside them is not taken for a reference. The line
 * counter moves along with the position.
 */
#include "stylesheets.h"

namespace tavenor::checker {

namespace {

class Tokenizer {
public:
    Tokenizer(QStringView css, int firstLine)
        : m_css(css)
        , m_line(firstLine)
    {
    }

    std::vector<StyleRef> refs()
    {
        std::vector<StyleRef> out;
        while (m_at < m_css.size()) {
            const QChar c = m_css[m_at];
            if (c == u'/' && peek(1) == u'*') {
                skipComment();
            } else if (c == u'"' || c == u'\'') {
                readString();
            } else if (c == u'@' && startsWith(u"@import")) {
                m_at += 7;
                // Taken before the blanks are skipped, so an address on a later line is still
                // reported at its @import.
                const int line = m_line;
                skipBlanks();
                QString url;
                if (atQuote())
                    url = readString();
                else if (startsWith(u"url("))
                    url = readUrl();
                else
                    continue;
                out.push_back({url.trimmed(), line, true});
            } else if ((c == u'u' || c == u'U') && startsWith(u"url(") && !afterNameChar()) {
                const int line = m_line;
                const QString url = readUrl().trimmed();
                if (!url.isEmpty())
                    out.push_back({url, line, false});
            } else {
                advance();
            }
        }
        return out;
    }

private:
    QChar peek(qsizetype ahead) const
    {
        return m_at + ahead < m_css.size() ? m_css[m_at + ahead] : QChar();
    }
    bool startsWith(QStringView word) const
    {
        return m_css.mid(m_at).startsWith(word, Qt::CaseInsensitive);
    }
    bool atQuote() const { return m_at < m_css.size() && (m_css[m_at] == u'"' || m_css[m_at] == u'\''); }
    // Tells url( from the tail of a longer name: in my-url(x) the character before the u is a
    // hyphen, so nothing is recorded.
    bool afterNameChar() const
    {
        if (m_at == 0)
            return false;
        const QChar before = m_css[m_at - 1];
        return before.isLetterOrNumber() || before == u'-' || before == u'_';
    }
    void advance()
    {
        if (m_css[m_at] == u'\n')
            ++m_line;
        ++m_at;
    }
    void skipBlanks()
    {
        while (m_at < m_css.size() && m_css[m_at].isSpace())
            advance();
    }
    void skipComment()
    {
        m_at += 2;
        while (m_at < m_css.size() && !(m_css[m_at] == u'*' && peek(1) == u'/'))
            advance();
        // In an unclosed comment the loop stops at the end of the text, and adding 2 would pass
        // it, hence the clamp.
        m_at = std::min(m_at + 2, m_css.size());
    }
    // A quoted string, at its opening quote; its text without the quotes.
    QString readString()
    {
        const QChar quote = m_css[m_at++];
        QString text;
        while (m_at < m_css.size() && m_css[m_at] != quote && m_css[m_at] != u'\n') {
            // The backslash is dropped and the next character taken as it is, so an escaped quote
            // does not close the string.
            if (m_css[m_at] == u'\\' && m_at + 1 < m_css.size()) {
                advance();
                if (m_css[m_at] == u'\n') { // an escaped line end continues the string
                    advance();
                    continue;
                }
            }
            text += m_css[m_at];
            advance();
        }
        // A string cut short by a line end leaves that line end unread, so that a later advance()
        // counts it.
        if (m_at < m_css.size() && m_css[m_at] == quote)
            ++m_at;
        return text;
    }
    // url(...), at "url(": its argument, quoted or not.
    QString readUrl()
    {
        m_at += 4;
        skipBlanks();
        QString url;
        if (atQuote()) {
            url = readString();
        } else {
            while (m_at < m_css.size() && m_css[m_at] != u')' && !m_css[m_at].isSpace()) {
                url += m_css[m_at];
                advance();
            }
        }
        // Skips what follows the address up to the closing parenthesis; stopping at ; or } too
        // keeps an unclosed url( from swallowing the rules after it.
        while (m_at < m_css.size() && m_css[m_at] != u')' && m_css[m_at] != u';' && m_css[m_at] != u'}')
            advance();
        if (m_at < m_css.size() && m_css[m_at] == u')')
            ++m_at;
        return url;
    }

    QStringView m_css;
    qsizetype m_at = 0;
    int m_line;
};

} // namespace

std::vector<StyleRef> styleRefs(QStringView css, int firstLine)
{
    return Tokenizer(css, firstLine).refs();
}

} // namespace tavenor::checker
