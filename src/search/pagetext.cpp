#include "pagetext.h"

#include "coursetext.h"

#include <QFile>

#include <gumbo.h>

#include <memory>
#include <vector>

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

// Parse errors are not wanted: a messy page should cost no more than a clean one.
const GumboOptions &parseOptions()
{
    static const GumboOptions options = [] {
        GumboOptions o = kGumboDefaultOptions;
        o.max_errors = 0;
        return o;
    }();
    return options;
}

struct OutputDeleter {
    void operator()(GumboOutput *output) const { gumbo_destroy_output(&parseOptions(), output); }
};

void appendText(QByteArray &to, const char *utf8)
{
    to += utf8;
}

} // namespace

PageText extractPageText(QByteArrayView html)
{
    // Gumbo reads UTF-8 only: Windows-1252 pages are converted first.
    QByteArray utf8;
    if (course::isValidUtf8(html))
        utf8 = html.toByteArray();
    else
        utf8 = course::decodeCourseText(html).toUtf8();

    std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&parseOptions(), utf8.constData(), size_t(utf8.size())));
    PageText page;
    // Collected as UTF-8 and decoded once at the end.
    QByteArray title, headings, body;
    if (!output)
        return page;

    // An explicit stack: a hostile page can nest elements very deep.
    struct Item {
        const GumboNode *node;
        Part part;
        bool closing; // the end of an element: a word break unless it is inline
    };
    std::vector<Item> stack{{output->document, Part::Body, false}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        QByteArray &target = item.part == Part::Title ? title
                           : item.part == Part::Heading ? headings : body;
        if (item.closing) {
            if (!target.isEmpty() && !target.endsWith(' '))
                target += ' ';
            continue;
        }
        const GumboNode *node = item.node;
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            appendText(target, node->v.text.text);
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
                if (tag == GUMBO_TAG_TITLE)
                    part = Part::Title;
                else if (isHeading(tag) && part == Part::Body)
                    part = Part::Heading;
                if (!isInline(tag)) {
                    if (!target.isEmpty() && !target.endsWith(' '))
                        target += ' ';
                    stack.push_back({node, part, true});
                }
            }
            for (unsigned i = children.length; i-- > 0;)
                stack.push_back({static_cast<const GumboNode *>(children.data[i]), part, false});
            break;
        }
        default:
            break;
        }
    }
    page.title = QString::fromUtf8(title).simplified();
    page.headings = QString::fromUtf8(headings).simplified();
    page.body = QString::fromUtf8(body).simplified();
    return page;
}

PageText readPageText(const QString &path, qint64 maxBytes, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened)
        return {};
    return extractPageText(file.read(maxBytes));
}

} // namespace tavenor::search
