/*
 * Puts a ParsedDocument into a QTextDocument: parse() runs the parser without touching a document
 * and build() then replaces the document's content, so when parse() throws, a document meant for
 * build() is still unchanged.
 */
#include "rtfreader.h"

#include "rtfparser.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace tavenor::rtf {

namespace {

using Alignment = ParsedDocument::Alignment;

Qt::Alignment toQt(Alignment a)
{
    switch (a) {
    case ParsedDocument::Right: return Qt::AlignRight;
    case ParsedDocument::Centre: return Qt::AlignHCenter;
    case ParsedDocument::Justify: return Qt::AlignJustify;
    case ParsedDocument::Left: break;
    }
    return Qt::AlignLeft;
}

} // namespace

ParsedDocument parse(QByteArrayView bytes, const FallbackFamily &fallback)
{
    return detail::Parser(bytes, fallback).run();
}

void build(const ParsedDocument &parsed, QTextDocument &document)
{
    const bool undo = document.isUndoRedoEnabled();
    // Keeps the load out of the undo history; the former setting comes back once the edit block
    // has ended.
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock(); // one change notification for the whole document
    bool first = true;
    for (const auto &paragraph : parsed.paragraphs) {
        QTextBlockFormat blockFormat;
        blockFormat.setAlignment(toQt(paragraph.alignment));
        const QTextCharFormat &mark = parsed.formats[std::size_t(paragraph.markFormat)];
        // A cleared document still has one empty block, which the first paragraph takes over;
        // inserting a block for it would leave an empty line on top.
        if (first) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(mark);
            first = false;
        } else {
            cursor.insertBlock(blockFormat, mark);
        }
        for (std::size_t r = paragraph.firstRun; r < paragraph.endRun; ++r) {
            const auto &run = parsed.runs[r];
            cursor.insertText(parsed.text.sliced(run.begin, run.end - run.begin),
                              parsed.formats[std::size_t(run.format)]);
        }
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
    // Comes last because the insertions above mark the document as modified.
    document.setModified(false);
}

} // namespace tavenor::rtf
