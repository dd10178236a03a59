#include "pagetext.h"

#include "beneathopen.h"
#include "coursetext.h"
#include "htmlbounds.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>

#include <gumbo.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavenor::search {

namespace {

enum class Part { Body, Title, Heading };

bool isSkipped(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_IFRAME:
        return true;
    default:
        return false;
    }
}

// Elements that do not break a word: <b>pla</b>netas is one word.
bool isInline(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_A: case GUMBO_TAG_B: case GUMBO_TAG_I: case GUMBO_TAG_U: case GUMBO_TAG_EM:
    case GUMBO_TAG_STRONG: case GUMBO_TAG_SPAN: case GUMBO_TAG_FONT: case GUMBO_TAG_SMALL:
    case GUMBO_TAG_BIG: case GUMBO_TAG_SUB: case GUMBO_TAG_SUP: case GUMBO_TAG_CODE:
    case GUMBO_TAG_ABBR: case GUMBO_TAG_ACRONYM: case GUMBO_TAG_S: case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_TT: case GUMBO_TAG_MARK: case GUMBO_TAG_Q: case GUMBO_TAG_CITE:
    case GUMBO_TAG_DFN: case GUMBO_TAG_KBD: case GUMBO_TAG_SAMP: case GUMBO_TAG_VAR:
        return true;
    default:
        return false;
    }
}

bool isHeading(GumboTag tag)
{
    return tag == GUMBO_TAG_H1 || tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3
        || tag == GUMBO_TAG_H4 || tag == GUMBO_TAG_H5 || tag == GUMBO_TAG_H6;
}

// The parser allocates every node, string and vector apart: thousands of small blocks a page,
// which all live exactly as long as the parse. They come from an arena of the thread instead,
// let go of at once when the page's text has been taken.
class ParseArena {
public:
    ParseArena(const ParseArena &) = delete;
    ParseArena &operator=(const ParseArena &) = delete;
    ParseArena() = default;
    ~ParseArena()
    {
        release();
        if (!m_blocks.empty())
            std::free(m_blocks.front());
    }

    void *allocate(size_t size)
    {
        size = (size + kAlign - 1) & ~(kAlign - 1);
        if (size > m_left) {
            if (size > kBlockSize / 4) { // a large one has a block of its own
                void *own = std::malloc(size);
                if (own)
                    m_large.push_back(own);
                return own;
            }
            void *block = std::malloc(kBlockSize);
            if (!block)
                return nullptr;
            m_blocks.push_back(block);
            m_next = static_cast<char *>(block);
            m_left = kBlockSize;
        }
        void *p = m_next;
        m_next += size;
        m_left -= size;
        return p;
    }

    // Everything handed out is free again; the first block is kept for the next page.
    void release()
    {
        for (void *own : m_large)
            std::free(own);
        m_large.clear();
        for (size_t i = 1; i < m_blocks.size(); ++i)
            std::free(m_blocks[i]);
        m_blocks.resize(std::min<size_t>(m_blocks.size(), 1));
        m_next = m_blocks.empty() ? nullptr : static_cast<char *>(m_blocks.front());
        m_left = m_blocks.empty() ? 0 : kBlockSize;
    }

private:
    static constexpr size_t kAlign = alignof(std::max_align_t);
    static constexpr size_t kBlockSize = 256 * 1024;
    std::vector<void *> m_blocks; // each kBlockSize long
    std::vector<void *> m_large;  // one allocation each
    char *m_next = nullptr;
    size_t m_left = 0;
};

void *arenaAllocate(void *arena, size_t size)
{
    return static_cast<ParseArena *>(arena)->allocate(size);
}

void arenaFree(void *, void *)
{
}

void appendText(QByteArray &to, const char *utf8)
{
    to += utf8;
}

} // namespace

namespace {

// Walks the parsed page in reading order, handing its visible text to `sink`:
//   sink.text(part, utf8)      a text node, in its part
//   sink.wordBreak(part)       the start or end of an element that is not inline
//   sink.element(node)         an element about to be read (for its attributes)
//   sink.headingEnd()          the end of a heading's text
// Returns true when only the page's first part was read.
template <class Sink>
bool walkPage(QByteArrayView html, Sink &sink)
{
    // Gumbo reads UTF-8 only: Windows-1252 pages are converted first.
    QByteArray converted;
    if (!course::isValidUtf8(html)) {
        converted = course::decodeCourseText(html).toUtf8();
        html = converted;
    }
    // The parser is given what it can parse in linear time: a page nested too deep is read up
    // to the element that goes too deep.
    const course::HtmlPart part = course::boundedHtmlPart(html);
    html = html.first(part.length);

    thread_local ParseArena arena;
    struct Release {
        ~Release() { arena.release(); }
    } release;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = arenaAllocate;
    options.deallocator = arenaFree;
    options.userdata = &arena;
    options.max_errors = 0; // parse errors are not wanted: a messy page costs no more than a clean one
    const GumboOutput *output = gumbo_parse_with_options(&options, html.data(), size_t(html.size()));
    if (!output)
        return part.cut;

    // An explicit stack: a hostile page can nest elements very deep.
    struct Item {
        const GumboNode *node;
        Part part;
        bool closing; // the end of an element: a word break unless it is inline
        bool heading; // the end of the heading that set the part
    };
    std::vector<Item> stack{{output->document, Part::Body, false, false}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        if (item.closing) {
            if (item.heading)
                sink.headingEnd();
            sink.wordBreak(item.part);
            continue;
        }
        const GumboNode *node = item.node;
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            sink.text(item.part, node->v.text.text);
            break;
        case GUMBO_NODE_DOCUMENT:
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboVector &children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children
                                                                             : node->v.element.children;
            Part part = item.part;
            if (node->type != GUMBO_NODE_DOCUMENT) {
                const GumboTag tag = node->v.element.tag;
                if (isSkipped(tag))
                    break;
                sink.element(node);
                bool heading = false;
                if (tag == GUMBO_TAG_TITLE) {
                    part = Part::Title;
                } else if (isHeading(tag) && part == Part::Body) {
                    part = Part::Heading;
                    heading = true;
                }
                if (!isInline(tag)) {
                    sink.wordBreak(item.part);
                    stack.push_back({node, part, true, heading});
                }
            }
            for (unsigned i = children.length; i-- > 0;)
                stack.push_back({static_cast<const GumboNode *>(children.data[i]), part, false, false});
            break;
        }
        default:
            break;
        }
    }
    return part.cut;
}

void endWord(QByteArray &target)
{
    if (!target.isEmpty() && !target.endsWith(' '))
        target += ' ';
}

} // namespace

PageTextUtf8 extractPageTextUtf8(QByteArrayView html)
{
    struct Parts {
        PageTextUtf8 page;
        QByteArray &target(Part part)
        {
            return part == Part::Title ? page.title : part == Part::Heading ? page.headings : page.body;
        }
        void text(Part part, const char *utf8) { appendText(target(part), utf8); }
        void wordBreak(Part part) { endWord(target(part)); }
        void element(const GumboNode *) {}
        void headingEnd() {}
    } parts;
    parts.page.partial = walkPage(html, parts);
    return std::move(parts.page);
}

PageFlow extractPageFlow(QByteArrayView html)
{
    struct Flow {
        QByteArray buffer; // UTF-8 while it is built
        QByteArray title;
        struct At {
            QByteArray name;
            qsizetype offset;
        };
        std::vector<At> anchors;
        std::vector<std::pair<qsizetype, qsizetype>> headings;
        qsizetype headingStart = -1;

        void text(Part part, const char *utf8)
        {
            appendText(part == Part::Title ? title : buffer, utf8);
        }
        void wordBreak(Part part)
        {
            if (part != Part::Title)
                endWord(buffer);
        }
        void element(const GumboNode *node)
        {
            const GumboElement &e = node->v.element;
            if (isHeading(e.tag) && headingStart < 0) {
                endWord(buffer);
                headingStart = buffer.size();
            }
            if (const GumboAttribute *id = gumbo_get_attribute(&e.attributes, "id"))
                anchors.push_back({id->value, buffer.size()});
            if (e.tag == GUMBO_TAG_A) {
                if (const GumboAttribute *name = gumbo_get_attribute(&e.attributes, "name"))
                    anchors.push_back({name->value, buffer.size()});
            }
        }
        void headingEnd()
        {
            if (headingStart >= 0)
                headings.emplace_back(headingStart, buffer.size());
            headingStart = -1;
        }
    } flow;
    walkPage(html, flow);

    // Byte offsets to character offsets, in one pass over the text.
    PageFlow out;
    out.text.reserve(flow.buffer.size());
    std::vector<qsizetype> marks;
    for (const Flow::At &a : flow.anchors)
        marks.push_back(a.offset);
    for (const auto &[b, e] : flow.headings) {
        marks.push_back(b);
        marks.push_back(e);
    }
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    QHash<qsizetype, qsizetype> charAt;
    qsizetype done = 0;
    for (qsizetype m : marks) {
        out.text += QString::fromUtf8(flow.buffer.constData() + done, m - done);
        charAt.insert(m, out.text.size());
        done = m;
    }
    out.text += QString::fromUtf8(flow.buffer.constData() + done, flow.buffer.size() - done);
    for (const Flow::At &a : flow.anchors)
        out.anchors.append({QString::fromUtf8(a.name), charAt.value(a.offset)});
    for (const auto &[b, e] : flow.headings)
        out.headings.append({charAt.value(b), charAt.value(e)});
    out.title = QString::fromUtf8(flow.title).simplified();
    return out;
}

PageText extractPageText(QByteArrayView html)
{
    const PageTextUtf8 utf8 = extractPageTextUtf8(html);
    PageText page;
    page.title = QString::fromUtf8(utf8.title).simplified();
    page.headings = QString::fromUtf8(utf8.headings).simplified();
    page.body = QString::fromUtf8(utf8.body).simplified();
    page.partial = utf8.partial;
    return page;
}

namespace {

// The beginning of a file, in one read into a buffer of its size: asked for `maxBytes` at once,
// QIODevice sets that much memory aside for every page, however small. Opened without blocking
// and checked on the open file: a FIFO or device put in a page's place is never read, and the
// index thread never waits on one.
QByteArray readHead(const QString &path, qint64 maxBytes, bool *ok, bool *cut)
{
    *ok = false;
    *cut = false;
    // Never blocks on a FIFO put in the page's place, and follows no link that leads out of the
    // page's folder.
    const int fd = course::openRegularFile(path);
    if (fd < 0)
        return {};
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    *cut = st.st_size > maxBytes;
    QByteArray bytes(qsizetype(std::min<qint64>(st.st_size, maxBytes)), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    *ok = true;
    return bytes;
}

} // namespace

PageFlow readPageFlow(const QString &path, qint64 maxBytes)
{
    bool read = false;
    bool cut = false;
    return extractPageFlow(readHead(path, maxBytes, &read, &cut));
}

PageTextUtf8 readPageTextUtf8(const QString &path, qint64 maxBytes, bool *ok)
{
    bool read = false;
    bool cut = false;
    const QByteArray head = readHead(path, maxBytes, &read, &cut);
    if (ok)
        *ok = read;
    PageTextUtf8 page = extractPageTextUtf8(head);
    page.partial = page.partial || cut;
    return page;
}

PageText readPageText(const QString &path, qint64 maxBytes, bool *ok)
{
    bool read = false;
    bool cut = false;
    const QByteArray head = readHead(path, maxBytes, &read, &cut);
    if (ok)
        *ok = read;
    PageText page = extractPageText(head);
    page.partial = page.partial || cut;
    return page;
}

} // namespace tavenor::search
