/*
 * Turns the raw bytes of an HTML page into the title, anchors, base address, references and
 * encoding notes the checks need. scanPage converts the bytes to UTF-8, notes encoding trouble,
 * bounds how much is parsed, builds a Gumbo tree and walks it once to collect the rest. A page may
 * be parsed twice, since finding its declared encoding takes a tree of its own; small trees share
 * one arena per thread, so the first must be finished with before the second is built. readPage
 * stands apart: it fetches a file's bytes under a size limit.
 */
#include "pagescan.h"

#include "beneathopen.h"
#include "coursetext.h"
#include "cp1252.h"
#include "encodingnotes.h"
#include "htmlbounds.h"
#include "stylesheets.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <gumbo.h>

#include <cerrno>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tavenor::checker {

namespace {

// Gumbo allocates and frees many small blocks while it parses. For ordinary
// pages each thread gives it memory from an arena of its own that is emptied
// as a whole after the page, which saves most of the time spent in malloc.
class Arena {
public:
    static void *allocate(void *arena, size_t size) { return static_cast<Arena *>(arena)->take(size); }
    static void release(void *, void *) {}

    // Rewinds to the first block but keeps all of them, so later pages on the same thread reuse
    // the memory. Everything handed out before becomes invalid.
    void reset()
    {
        m_block = 0;
        m_used = 0;
    }

private:
    static constexpr size_t kBlock = 256 * 1024;

    void *take(size_t size)
    {
        // Rounds up to a multiple of 16 so that the next piece stays aligned: 20 becomes 35 & ~15
        // = 32, while 32 stays 32.
        size = (size + 15) & ~size_t(15);
        // A block without enough room is left until the next reset, even if a smaller request
        // would still fit in it. Several may be skipped, because a request above kBlock gets a
        // block of its own size and sizes therefore differ.
        while (m_block < m_blocks.size() && m_used + size > m_sizes[m_block]) {
            ++m_block;
            m_used = 0;
        }
        if (m_block == m_blocks.size()) {
            const size_t blockSize = std::max(kBlock, size);
            // Counted in max_align_t units for alignment; the + 1 makes up for the division
            // rounding down.
            m_blocks.push_back(std::make_unique<std::max_align_t[]>(blockSize / sizeof(std::max_align_t) + 1));
            m_sizes.push_back(blockSize);
            m_used = 0;
        }
        void *p = reinterpret_cast<char *>(m_blocks[m_block].get()) + m_used;
        m_used += size;
        return p;
    }

    std::vector<std::unique_ptr<std::max_align_t[]>> m_blocks;
    std::vector<size_t> m_sizes;
    size_t m_block = 0;
    size_t m_used = 0;
};

// Pages up to this size are parsed in the arena; larger ones with malloc, so
// that a huge page cannot hold all the memory it ever used at once.
constexpr qsizetype kArenaPageLimit = 1024 * 1024;

// Owns one Gumbo tree. For pages within the arena limit, building another ParsedPage on the same
// thread overwrites the tree of the first, so two must not be in use together. The nodes also
// point into the text given, which has to outlive the object.
class ParsedPage {
public:
    explicit ParsedPage(QByteArrayView utf8)
    {
        static thread_local Arena arena;
        m_options = kGumboDefaultOptions;
        m_options.max_errors = 0; // the parse errors are not needed
        if (utf8.size() <= kArenaPageLimit) {
            arena.reset();
            m_options.allocator = &Arena::allocate;
            m_options.deallocator = &Arena::release;
            m_options.userdata = &arena;
            m_arena = true;
        }
        m_output = gumbo_parse_with_options(&m_options, utf8.constData(), size_t(utf8.size()));
    }
    ~ParsedPage()
    {
        if (!m_arena) // arena memory is reused by the next page
            gumbo_destroy_output(&m_options, m_output);
    }
    ParsedPage(const ParsedPage &) = delete;
    ParsedPage &operator=(const ParsedPage &) = delete;

    const GumboNode *root() const { return m_output->root; }

private:
    GumboOptions m_options;
    GumboOutput *m_output = nullptr;
    bool m_arena = false;
};

const GumboAttribute *attribute(const GumboElement &element, const char *name)
{
    return gumbo_get_attribute(&element.attributes, name);
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Calls `visit` for every element, in document order, without recursion.
template<typename F>
void forEachElement(const GumboNode *root, F visit)
{
    std::vector<const GumboNode *> stack{root};
    while (!stack.empty()) {
        const GumboNode *node = stack.back();
        stack.pop_back();
        const GumboVector *children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            visit(node->v.element);
            children = &node->v.element.children;
        }
        if (!children)
            continue;
        // Pushed last to first, so that the first child is popped next: children A, B, C go in as
        // C, B, A, and A's whole subtree is visited before B.
        for (unsigned i = children->length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode *>(children->data[i - 1]));
    }
}

// The encoding a page declares in a <meta> element, lower-cased; empty when none.
QString declaredCharset(const GumboNode *root)
{
    QString charset;
    forEachElement(root, [&](const GumboElement &e) {
        // The first declaration found wins. The walk cannot be stopped early, so later elements
        // are passed over here.
        if (!charset.isEmpty() || e.tag != GUMBO_TAG_META)
            return;
        if (const GumboAttribute *a = attribute(e, "charset")) {
            charset = text(a->value).trimmed().toLower();
            return;
        }
        const GumboAttribute *equiv = attribute(e, "http-equiv");
        const GumboAttribute *content = attribute(e, "content");
        if (!equiv || !content || qstricmp(equiv->value, "content-type") != 0)
            return;
        const QString value = text(content->value).toLower();
        // With `text/html; charset="iso-8859-1"; x`, what follows the 8 characters of `charset=`
        // is cut at the semicolon and stripped of quotes, leaving `iso-8859-1`.
        const qsizetype at = value.indexOf(QLatin1String("charset="));
        if (at >= 0)
            charset = value.mid(at + 8).section(QLatin1Char(';'), 0, 0).remove(QLatin1Char('"')).trimmed();
    });
    return charset;
}

QByteArray windows1252ToUtf8(QByteArrayView bytes)
{
    // Three bytes are the most a single 16-bit value takes in UTF-8, so the output cannot outgrow
    // the buffer; truncate drops what is left over.
    QByteArray out(bytes.size() * 3, Qt::Uninitialized);
    char *o = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *o++ = c;
            continue;
        }
        const char16_t u = cp1252::toUnicode(b);
        // Two bytes up to U+07FF, three above: 0xE9 (é) becomes C3 A9, and 0x80 (€, U+20AC)
        // becomes E2 82 AC.
        if (u < 0x800) {
            *o++ = char(0xC0 | (u >> 6));
        } else {
            *o++ = char(0xE0 | (u >> 12));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (u & 0x3F));
    }
    out.truncate(o - out.constData());
    return out;
}

// The page as UTF-8, decoded as the engine would decode it; `charset` is the
// encoding the page declares, if any.
QByteArray toUtf8(QByteArrayView bytes, QString &charset)
{
    if (course::isValidUtf8(bytes))
        return bytes.toByteArray();
    // Only a page that says "charset" somewhere can declare one.
    if (bytes.contains(QByteArrayView("harset"))) {
        // The temporary tree lasts until the end of this statement; declaredCharset returns a
        // string of its own, so nothing refers to the tree afterwards.
        charset = declaredCharset(ParsedPage(bytes.toByteArray()).root());
        // Bytes that claim to be UTF-8 have already failed that test, so they go on to
        // Windows-1252, as do those in an encoding Qt cannot decode. `charset` keeps the declared
        // name either way, for the caller's line check.
        if (!charset.isEmpty() && charset != QLatin1String("utf-8") && charset != QLatin1String("utf8")) {
            QStringDecoder decoder(charset.toLatin1().constData());
            if (decoder.isValid())
                return QString(decoder(bytes)).toUtf8();
        }
    }
    return windows1252ToUtf8(bytes);
}

// The first line (1-based) of a page that does not decode in the encoding it
// declares; 0 when every line does, or when the encoding is unknown.
int firstUndecodableLine(QByteArrayView bytes, const QString &charset)
{
    const bool utf8 = charset == QLatin1String("utf-8") || charset == QLatin1String("utf8");
    int number = 1;
    // For "a\nb" the starts are 0 and 2; the next, 4, is past the size of 3 and ends the loop. The
    // <= gives an empty last line, or an empty page, its own pass.
    for (qsizetype start = 0; start <= bytes.size(); ++number) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.sliced(start, end - start);
        if (utf8) {
            if (!course::isValidUtf8(line))
                return number;
        } else {
            // A new decoder for each line keeps an error or a half-read character from carrying
            // over to the next. Decoding is lazy, so the result is forced into a QString before
            // hasError() is asked.
            QStringDecoder decoder(charset.toLatin1().constData());
            if (!decoder.isValid())
                return 0;
            (void)QString(decoder(line));
            if (decoder.hasError())
                return number;
        }
        start = end + 1;
    }
    return 0;
}

// `rel` is a blank-separated list in any letter case: `Shortcut Icon` gives `shortcut` and `icon`,
// so callers can look for whole words.
QStringList linkRelations(const GumboElement &link)
{
    const GumboAttribute *rel = attribute(link, "rel");
    return rel ? text(rel->value).toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
               : QStringList();
}

// A <link> the engine loads with the page: style sheets and icons. Others
// (canonical, alternate, author, license, prev, next...) are only named.
bool loadsLink(const GumboElement &link)
{
    const QStringList kinds = linkRelations(link);
    return kinds.contains(QLatin1String("stylesheet")) || kinds.contains(QLatin1String("icon"));
}

bool isStyleSheetLink(const GumboElement &link)
{
    return linkRelations(link).contains(QLatin1String("stylesheet"));
}

struct RefAttribute {
    GumboTag tag;
    const char *attribute;
    RefKind kind;
};

// Says which attribute of which element refers to something, and as what. scanPage goes through
// the whole table for each element, so a tag may be given more than one row.
constexpr RefAttribute kRefs[] = {
    {GUMBO_TAG_A, "href", RefKind::Link},          {GUMBO_TAG_AREA, "href", RefKind::Link},
    {GUMBO_TAG_FRAME, "src", RefKind::Frame},      {GUMBO_TAG_IFRAME, "src", RefKind::Frame},
    {GUMBO_TAG_IMG, "src", RefKind::Image},        {GUMBO_TAG_INPUT, "src", RefKind::Image},
    {GUMBO_TAG_BODY, "background", RefKind::Image}, {GUMBO_TAG_TABLE, "background", RefKind::Image},
    {GUMBO_TAG_TD, "background", RefKind::Image},  {GUMBO_TAG_TH, "background", RefKind::Image},
    {GUMBO_TAG_SCRIPT, "src", RefKind::Resource},  {GUMBO_TAG_LINK, "href", RefKind::Resource},
    {GUMBO_TAG_EMBED, "src", RefKind::Resource},   {GUMBO_TAG_OBJECT, "data", RefKind::Resource},
    {GUMBO_TAG_SOURCE, "src", RefKind::Resource},  {GUMBO_TAG_VIDEO, "src", RefKind::Resource},
    {GUMBO_TAG_AUDIO, "src", RefKind::Resource},
};

// The title's text as a browser shows it: blanks collapsed, trimmed.
QString titleText(const GumboElement &title)
{
    QString s;
    for (unsigned i = 0; i < title.children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(title.children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
            s += text(child->v.text.text);
    }
    return s.simplified();
}

} // namespace

PageInfo scanPage(const QString &file, QByteArrayView bytes)
{
    PageInfo page;
    QString charset;
    // This comes first because it also fills `charset`, which picks the kind of encoding check
    // made below.
    const QByteArray utf8 = toUtf8(bytes, charset);
    // A page that names its encoding is read in it, mixed or not.
    if (charset.isEmpty()) {
        page.notes = encodingNotes(file, bytes, LineEnds::Html);
    } else if (const int line = firstUndecodableLine(bytes, charset)) {
        page.notes.push_back({Severity::Warning, QStringLiteral("undecodable-page"), file, line, {},
                              QStringLiteral("la página dice estar en %1, pero esta línea no lo está: el visor "
                                             "la mostrará con caracteres sustituidos (\uFFFD)").arg(charset.toUpper())});
    }
    // The parser is given what it parses in linear time and frees without deep recursion.
    const course::HtmlPart part = course::boundedHtmlPart(utf8);
    if (part.cut)
        page.notes.push_back({Severity::Note, QStringLiteral("page-read-in-part"), file, 0, {},
                              QStringLiteral("la página es muy grande o anida demasiados elementos: solo se revisaron "
                                             "sus primeros %1 bytes")
                                  .arg(part.length)});
    // The parser gets a view into `utf8`, so `utf8` must live as long as `parsed`. A tree built
    // inside toUtf8 is gone by now, which leaves the arena free.
    const ParsedPage parsed(QByteArrayView(utf8).first(part.length));

    // The first title counts even when it is empty. A base element counts only if it has an href,
    // so one without it does not hide a later one.
    bool titleSeen = false;
    bool baseSeen = false;
    forEachElement(parsed.root(), [&](const GumboElement &e) {
        if (const GumboAttribute *id = attribute(e, "id"))
            page.anchors.append(text(id->value));
        if (e.tag == GUMBO_TAG_A) {
            if (const GumboAttribute *name = attribute(e, "name"))
                page.anchors.append(text(name->value));
        }
        if (e.tag == GUMBO_TAG_TITLE && !titleSeen) {
            titleSeen = true;
            page.title = titleText(e);
        }
        if (e.tag == GUMBO_TAG_BASE && !baseSeen) {
            if (const GumboAttribute *href = attribute(e, "href")) {
                baseSeen = true;
                page.base = text(href->value);
            }
        }
        for (const RefAttribute &r : kRefs) {
            if (r.tag != e.tag)
                continue;
            if (e.tag == GUMBO_TAG_LINK && !loadsLink(e))
                continue;
            if (e.tag == GUMBO_TAG_INPUT) {
                const GumboAttribute *type = attribute(e, "type");
                if (!type || qstricmp(type->value, "image") != 0)
                    continue;
            }
            // The line is that of the attribute's value, which differs from the tag's when a tag
            // spans several lines.
            if (const GumboAttribute *a = attribute(e, r.attribute))
                page.refs.push_back({r.kind, text(a->value), int(a->value_start.line),
                                     e.tag == GUMBO_TAG_LINK && isStyleSheetLink(e)});
        }
        if (e.tag == GUMBO_TAG_STYLE) {
            for (unsigned i = 0; i < e.children.length; ++i) {
                const auto *child = static_cast<const GumboNode *>(e.children.data[i]);
                if (child->type != GUMBO_NODE_TEXT && child->type != GUMBO_NODE_WHITESPACE)
                    continue;
                for (const StyleRef &ref : styleRefs(text(child->v.text.text), int(child->v.text.start_pos.line)))
                    page.refs.push_back({RefKind::Resource, ref.url, ref.line, ref.import});
            }
        }
    });
    // std::unique drops only neighbouring duplicates, so sorting comes first: b, a, b becomes a,
    // b, b and then a, b.
    page.anchors.sort();
    page.anchors.erase(std::unique(page.anchors.begin(), page.anchors.end()), page.anchors.end());
    page.anchors.squeeze();
    return page;
}

// When this returns false, `bytes` may already be resized or partly filled, so it is to be used
// only after true.
bool readPage(const QString &path, QByteArray &bytes, QString &error, qint64 maxBytes)
{
    // Opened without blocking, following no link that leaves the page's
    // folder, and checked on the open file: a FIFO, device or link put in its
    // place is never read.
    const int fd = course::openRegularFile(path);
    if (fd < 0 && (errno == EISDIR || errno == EINVAL)) {
        error = QStringLiteral("no es un archivo normal");
        return false;
    }
    if (fd < 0 && errno == EXDEV) {
        error = QStringLiteral("es un enlace que sale de la carpeta del curso");
        return false;
    }
    if (fd < 0) {
        error = QStringLiteral("no se puede abrir: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("no es un archivo normal");
        return false;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        error = QStringLiteral("tiene %1 bytes, demasiados para revisarla").arg(st.st_size);
        return false;
    }
    bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    int readErrno = 0;
    // read may return less than asked, so it is repeated up to the size fstat gave. If the file
    // shrinks meanwhile, a return of 0 ends the loop and truncate drops the unfilled tail; if it
    // grows, the extra bytes are not read.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        // Saved because close() may change errno before the message is made.
        if (n < 0)
            readErrno = errno;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (readErrno != 0) {
        error = QStringLiteral("no se puede leer: %1").arg(QString::fromLocal8Bit(std::strerror(readErrno)));
        return false;
    }
    bytes.truncate(got);
    return true;
}

} // namespace tavenor::checker
