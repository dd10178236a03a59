/*
 * Finds how much of an HTML page, from its start, fits within a byte limit and a limit on nested
 * open elements. Scanner walks the markup once, from '<' to '<', and keeps the open elements as a
 * stack: step() reads a tag, closeImplied() and close() pop what it ends, push() adds what it
 * opens. No tree is built and no byte changed; the result is a length and whether the page was
 * cut. run() moves the scanner's own cursor, so a Scanner serves one page.
 */
#include "htmlbounds.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tavenor::course {

namespace {

using namespace std::string_view_literals;

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The few elements whose opening closes others, or that stop the search for what to close.
enum class Id : std::uint8_t {
    // Other has to stay first: target slots left out in impliedClose() are zero-initialized, and
    // isTarget() relies on zero meaning Other.
    Other, P, Li, Dt, Dd, Option, Optgroup, Td, Th, Tr, TBody, THead, TFoot, Table, Template, Html,
    Button, Address, Div, Svg, Math
};

struct Kind {
    Id id = Id::Other;
    bool isVoid = false;     // no content: opens nothing
    bool rawText = false;    // its content is text up to its own end tag
    bool boundary = false;   // an end tag does not look past it for its match (the parser's scope)
    bool special = false;    // a new list item does not look past it for the previous one
};

// Expects the lower-case name readName() gives. A name in none of the lists keeps the defaults: an
// ordinary element that nests and closes nothing.
Kind classify(std::string_view n)
{
    static constexpr std::pair<std::string_view, Id> ids[] = {
        {"p"sv, Id::P}, {"li"sv, Id::Li}, {"dt"sv, Id::Dt}, {"dd"sv, Id::Dd}, {"option"sv, Id::Option},
        {"optgroup"sv, Id::Optgroup}, {"td"sv, Id::Td}, {"th"sv, Id::Th}, {"tr"sv, Id::Tr},
        {"tbody"sv, Id::TBody}, {"thead"sv, Id::THead}, {"tfoot"sv, Id::TFoot}, {"table"sv, Id::Table},
        {"template"sv, Id::Template}, {"html"sv, Id::Html}, {"button"sv, Id::Button},
        {"address"sv, Id::Address}, {"div"sv, Id::Div}, {"svg"sv, Id::Svg}, {"math"sv, Id::Math}};
    Kind k;
    for (const auto &[name, id] : ids)
        if (n == name)
            k.id = id;
    k.isVoid = oneOf(n, {"area"sv, "base"sv, "basefont"sv, "bgsound"sv, "br"sv, "col"sv, "embed"sv, "frame"sv,
                         "hr"sv, "img"sv, "image"sv, "input"sv, "isindex"sv, "keygen"sv, "link"sv, "meta"sv,
                         "param"sv, "source"sv, "track"sv, "wbr"sv});
    k.rawText = oneOf(n, {"script"sv, "style"sv, "textarea"sv, "title"sv, "xmp"sv, "iframe"sv, "noembed"sv,
                          "noframes"sv});
    k.boundary = oneOf(n, {"html"sv, "table"sv, "td"sv, "th"sv, "caption"sv, "marquee"sv, "object"sv,
                           "applet"sv, "template"sv, "select"sv, "svg"sv, "math"sv, "foreignobject"sv});
    // Phrase and unknown elements are not special; the block and table elements are.
    k.special = k.boundary
        || oneOf(n, {"address"sv, "article"sv, "aside"sv, "blockquote"sv, "body"sv, "button"sv, "center"sv,
                     "colgroup"sv, "dd"sv, "details"sv, "dir"sv, "div"sv, "dl"sv, "dt"sv, "fieldset"sv,
                     "figcaption"sv, "figure"sv, "footer"sv, "form"sv, "frameset"sv, "h1"sv, "h2"sv, "h3"sv,
                     "h4"sv, "h5"sv, "h6"sv, "head"sv, "header"sv, "hgroup"sv, "li"sv, "listing"sv, "main"sv,
                     "menu"sv, "nav"sv, "noscript"sv, "ol"sv, "p"sv, "pre"sv, "section"sv, "summary"sv,
                     "tbody"sv, "tfoot"sv, "thead"sv, "tr"sv, "ul"sv});
    return k;
}

// Open elements by name: names are short, and longer ones only need to differ from the rest.
struct OpenElement {
    // Room for the longest name classify() knows, foreignobject with 13 characters. Longer names
    // are cut, so two that agree in their first 15 count as the same. skipRawText() sizes its
    // buffer by this length.
    std::array<char, 15> name{};
    std::uint8_t length = 0;
    Kind kind;
    std::string_view view() const { return {name.data(), length}; }
};

// What opening an element closes: the topmost open element of `targets` found from the current
// element down before one that `stops` the search.
struct ImpliedClose {
    std::array<Id, 3> targets{Id::Other, Id::Other, Id::Other};
    bool (*stops)(const OpenElement &) = nullptr;
    bool isTarget(Id id) const { return id != Id::Other && std::find(targets.begin(), targets.end(), id) != targets.end(); }
};

bool isTableEdge(const OpenElement &e)
{
    return e.kind.id == Id::Table || e.kind.id == Id::Html || e.kind.id == Id::Template;
}

// Only the ids listed here close anything by opening; for the rest `stops` stays null and
// closeImplied() returns at once.
ImpliedClose impliedClose(Id id)
{
    switch (id) {
    case Id::P: // a paragraph closes the open one in button scope
        return {{Id::P}, [](const OpenElement &e) { return e.kind.boundary || e.kind.id == Id::Button; }};
    case Id::Li:
        // Keeps nested lists apart: with ul, li, ul open, the inner ul is special and stops the
        // search, so a new li leaves the outer one open. An address, div or p in between is passed
        // over.
        return {{Id::Li}, [](const OpenElement &e) {
                    return e.kind.special && e.kind.id != Id::Address && e.kind.id != Id::Div && e.kind.id != Id::P;
                }};
    case Id::Dt:
    case Id::Dd:
        return {{{Id::Dt, Id::Dd}}, [](const OpenElement &e) {
                    return e.kind.special && e.kind.id != Id::Address && e.kind.id != Id::Div && e.kind.id != Id::P;
                }};
    case Id::Option:
        // Stops at once, so an option is closed only when it is the current element itself.
        return {{Id::Option}, [](const OpenElement &) { return true; }};
    case Id::Optgroup:
        return {{{Id::Option, Id::Optgroup}}, [](const OpenElement &) { return true; }};
    case Id::Td:
    case Id::Th:
        return {{{Id::Td, Id::Th}}, [](const OpenElement &e) { return isTableEdge(e) || e.kind.id == Id::Tr; }};
    case Id::Tr:
        // With table, tr, td open, a new tr passes the td, finds the old tr and closes both. A
        // table nested in that td would stop the search first.
        return {{Id::Tr}, [](const OpenElement &e) {
                    return isTableEdge(e) || e.kind.id == Id::TBody || e.kind.id == Id::THead || e.kind.id == Id::TFoot;
                }};
    case Id::TBody:
    case Id::THead:
    case Id::TFoot:
        return {{{Id::TBody, Id::THead, Id::TFoot}}, isTableEdge};
    default:
        return {};
    }
}

class Scanner {
public:
    Scanner(QByteArrayView html, const HtmlBounds &bounds)
        : m_p(html.data())
        , m_end(html.data() + std::min(html.size(), bounds.maxBytes))
        , m_size(html.size())
        , m_maxDepth(std::max(1, bounds.maxDepth))
    {
        // A page cut by size ends before a character, not inside one (UTF-8 continuation bytes).
        for (int i = 0; i < 3 && m_end < html.data() + m_size && m_end > m_p
                        && (static_cast<unsigned char>(*m_end) & 0xC0) == 0x80; ++i)
            --m_end;
    }

    HtmlPart run()
    {
        const char *const begin = m_p;
        // step() moves m_p forward whenever it returns true, which is what makes this loop end.
        while (m_p < m_end) {
            const char *tagStart = static_cast<const char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
            if (!tagStart)
                break;
            m_p = tagStart;
            if (!step())
                return {qsizetype(tagStart - begin), true};
        }
        // Reached without a tag too deep, so only the byte limit can have shortened the page. Such
        // a cut may fall inside a tag, unlike a cut by depth, which falls just before a '<'.
        const qsizetype length = m_end - begin;
        return {length, length < m_size};
    }

private:
    // Only the page's side is lowered, so `s` must be given in lower case.
    bool at(std::string_view s) const
    {
        if (m_end - m_p < qsizetype(s.size()))
            return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (lower(m_p[i]) != s[i])
                return false;
        return true;
    }

    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

    void skipPast(std::string_view s)
    {
        while (m_p < m_end && !at(s))
            ++m_p;
        m_p = std::min(m_end, m_p + s.size());
    }

    // A comment ends at "-->", "--!>", or at once for "<!-->" and "<!--->".
    void skipComment()
    {
        m_p += 4;
        if (at(">"sv) || at("->"sv)) {
            skipPast(">"sv);
            return;
        }
        while (m_p < m_end && !at("-->"sv) && !at("--!>"sv))
            ++m_p;
        skipPast(">"sv);
    }

    OpenElement readName()
    {
        OpenElement e;
        while (m_p < m_end && !isSpace(*m_p) && *m_p != '/' && *m_p != '>') {
            // Characters past the array's end are dropped but still consumed, so that the
            // attributes start at the right place.
            if (e.length < e.name.size())
                e.name[e.length++] = lower(*m_p);
            ++m_p;
        }
        return e;
    }

    // Past the attributes and the closing '>'; whether the tag ended in "/>".
    bool skipAttributes()
    {
        // A quote opens a value only after '=', spaces allowed between. In title="a > b" the first
        // '>' is therefore skipped with the value, while a stray quote elsewhere hides nothing.
        bool afterEquals = false;
        char previous = 0;
        while (m_p < m_end) {
            const char c = *m_p++;
            if (c == '>')
                return previous == '/';
            if (afterEquals && (c == '"' || c == '\'')) {
                const char *close = static_cast<const char *>(std::memchr(m_p, c, size_t(m_end - m_p)));
                // A quote that is never closed takes the rest of the page with it.
                m_p = close ? close + 1 : m_end;
                afterEquals = false;
                previous = c;
                continue;
            }
            if (c == '=')
                afterEquals = true;
            else if (!isSpace(c))
                afterEquals = false;
            previous = c;
        }
        return false;
    }

    // Handles the markup at '<'; false when the tag would open an element too deep.
    bool step()
    {
        // Has to come before the general "<!" case, which would end a comment at the first '>'
        // inside it.
        if (at("<!--"sv)) {
            skipComment();
            return true;
        }
        if (m_end - m_p < 2) {
            m_p = m_end;
            return true;
        }
        const char next = m_p[1];
        if (next == '!' || next == '?') {
            skipPast(">"sv);
            return true;
        }
        if (next == '/') {
            m_p += 2;
            if (m_p < m_end && isLetter(*m_p)) {
                // The kind is left unset here, as close() compares names only.
                const OpenElement e = readName();
                skipAttributes();
                close(e.view());
            } else {
                skipPast(">"sv);
            }
            return true;
        }
        if (!isLetter(next)) {
            // A '<' before anything else is text, as in "a < b". Stepping over it lets run() look
            // for the next one.
            ++m_p;
            return true;
        }
        const char *tagStart = m_p;
        ++m_p;
        OpenElement e = readName();
        e.kind = classify(e.view());
        const bool selfClosing = skipAttributes();
        if (e.view() == "plaintext"sv) { // the rest of the page is text
            m_p = m_end;
            return true;
        }
        // "/>" counts only for svg and math and inside them; elsewhere <div/> opens a div that
        // stays open until something closes it.
        const bool foreignRoot = e.kind.id == Id::Svg || e.kind.id == Id::Math;
        if (e.kind.isVoid || (selfClosing && (m_foreign > 0 || foreignRoot)))
            return true;
        // Must precede the depth test: with a limit of 2 and div, p open, a new p first closes the
        // old one and so still fits. Void elements have returned already and are allowed at any
        // depth.
        closeImplied(e.kind.id);
        if (int(m_open.size()) >= m_maxDepth) {
            m_p = tagStart;
            return false;
        }
        push(e);
        // Inside svg or math these names are ordinary elements, so their content is scanned for
        // tags.
        if (e.kind.rawText && m_foreign == 0)
            skipRawText(e.view());
        return true;
    }

    // Its text up to its end tag, which closes it.
    void skipRawText(std::string_view name)
    {
        // "</" and a name of at most 15 characters just fill the 17.
        std::array<char, 17> endTag{'<', '/'};
        std::copy(name.begin(), name.end(), endTag.begin() + 2);
        const std::string_view end(endTag.data(), name.size() + 2);
        while (m_p < m_end) {
            const char *lt = static_cast<const char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
            m_p = lt ? lt : m_end;
            if (at(end))
                break;
            // Some other '<' within the text, such as a comparison in a script: step over it and
            // search on.
            if (m_p < m_end)
                ++m_p;
        }
        if (m_p < m_end) {
            m_p += end.size();
            skipAttributes();
        }
        // Undoes the push() in step(), also when the page ends before the end tag.
        pop(1);
    }

    void closeImplied(Id id)
    {
        const ImpliedClose rule = impliedClose(id);
        if (!rule.stops)
            return;
        for (size_t i = m_open.size(); i-- > 0;) {
            // The target test comes before `stops`: an li is itself special and would otherwise
            // end the search for an li. Closing a target also closes whatever is open inside it.
            if (rule.isTarget(m_open[i].kind.id)) {
                pop(m_open.size() - i);
                return;
            }
            if (rule.stops(m_open[i]))
                return;
        }
    }

    void close(std::string_view name)
    {
        // A zero count proves that no element of this name is open, which spares a walk down the
        // stack for each stray end tag. A hash collision costs only the walk.
        if (m_openByHash[hash(name)] == 0)
            return;
        for (size_t i = m_open.size(); i-- > 0;) {
            if (m_open[i].view() == name) {
                pop(m_open.size() - i);
                return;
            }
            // With div, table, tr, td open, </div> stops at the td and is ignored. The name is
            // compared first, so </td> still finds the td.
            if (m_open[i].kind.boundary)
                return;
        }
    }

    static std::uint8_t hash(std::string_view name)
    {
        unsigned h = 0;
        for (char c : name)
            h = h * 31 + static_cast<unsigned char>(c);
        return std::uint8_t(h);
    }

    void push(const OpenElement &e)
    {
        // The stack and both counters must change together: elements go in and out only through
        // push() and pop(), which take the same hash and the same svg and math test.
        m_open.push_back(e);
        ++m_openByHash[hash(e.view())];
        if (e.kind.id == Id::Svg || e.kind.id == Id::Math)
            ++m_foreign;
    }

    void pop(size_t count)
    {
        for (; count > 0 && !m_open.empty(); --count) {
            const OpenElement &e = m_open.back();
            --m_openByHash[hash(e.view())];
            if (e.kind.id == Id::Svg || e.kind.id == Id::Math)
                --m_foreign;
            m_open.pop_back();
        }
    }

    const char *m_p;
    const char *m_end;
    qsizetype m_size;
    int m_maxDepth;
    std::vector<OpenElement> m_open;
    std::array<int, 256> m_openByHash{}; // open elements by hash(name): most end tags match none
    int m_foreign = 0;                   // open svg and math elements
};

} // namespace

HtmlPart boundedHtmlPart(QByteArrayView html, const HtmlBounds &bounds)
{
    return Scanner(html, bounds).run();
}

} // namespace tavenor::course
