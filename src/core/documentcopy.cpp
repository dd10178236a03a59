#include "documentcopy.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace tavenor {

namespace {

// Tables, lists and images are text objects: frames, list formats shared by
// several blocks, and images whose pictures are the document's resources.
bool holdsTextObjects(const QTextDocument &document)
{
    if (!document.rootFrame()->childFrames().isEmpty())
        return true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList())
            return true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().objectType() != QTextFormat::NoObject)
                return true;
        }
    }
    return false;
}

void copyBlocks(const QTextDocument &source, QTextDocument &copy)
{
    QTextCursor cursor(&copy);
    cursor.beginEditBlock();
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        if (block == source.begin()) {
            cursor.setBlockFormat(block.blockFormat());
            cursor.setBlockCharFormat(block.charFormat());
        } else {
            cursor.insertBlock(block.blockFormat(), block.charFormat());
        }
        // A fragment holds no paragraph separator, so insertText keeps it
        // inside the block.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            cursor.insertText(it.fragment().text(), it.fragment().charFormat());
    }
    cursor.endEditBlock();
}

} // namespace

std::unique_ptr<QTextDocument> copyDocument(const QTextDocument &source)
{
    std::unique_ptr<QTextDocument> copy;
    if (holdsTextObjects(source)) {
        copy.reset(source.clone());
    } else {
        copy = std::make_unique<QTextDocument>();
        copy->setUndoRedoEnabled(false);
        copyBlocks(source, *copy);
    }
    copy->setUndoRedoEnabled(false);
    // Settings of the document itself, which clone() partly leaves behind
    // (the margin among them).
    copy->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
    copy->setDocumentMargin(source.documentMargin());
    copy->setDefaultFont(source.defaultFont());
    copy->setDefaultTextOption(source.defaultTextOption());
    copy->setIndentWidth(source.indentWidth());
    copy->setUseDesignMetrics(source.useDesignMetrics());
    copy->setPageSize(source.pageSize());
    return copy;
}

} // namespace tavenor
