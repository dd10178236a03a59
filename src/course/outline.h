#pragma once

#include "outlinestore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

namespace tavenor::course {

// One line of indices.dat, cut but not decoded: its depth (the number of leading TAB and SPACE
// bytes) and the rest of the line.
struct OutlineLine {
    int depth;
    QByteArray text;
};

// Cuts the bytes of indices.dat into lines. CR, LF and CR LF each end one line; LF CR is two
// line ends. A NUL byte ends the text. The last line needs no line end, and a line end at the
// very end adds no empty line. Any other byte (Ctrl-Z included) is text. A UTF-8 byte-order mark
// at the start is dropped.
std::vector<OutlineLine> splitOutline(QByteArrayView bytes);

// Builds the tree from the lines: one entry per line, appended to `out` in pre-order. The first
// line is top-level whatever its depth; a line at the previous entry's depth is its sibling, one
// deeper its child, shallower a sibling of the ancestor at its depth. A line more than one level
// deeper than the previous entry throws Error("Invalid level (L) for item \"text\""); the entries
// built before it stay in `out`, all with image 0. Texts are kept as they are in the file, and
// `out` is set to the encoding decodeCourseText would choose for the whole file (a store has one
// encoding: append only to an empty one, or one of the same file). New top-level entries follow
// any already in `out`.
void buildOutline(const std::vector<OutlineLine> &lines, OutlineStore &out);

// The icon pass: an entry with children gets image 2 * depth, any other entry image 8.
void assignIcons(OutlineStore &entries);

// Builds an outline from the bytes of indices.dat as they are read, block by block, with the
// rules of splitOutline + buildOutline, appending to `out`. Memory use does not depend on the
// file's size beyond the entries themselves.
// Given the open file being read (from its start), an empty `out` is made to leave the texts
// in the file and read them back from there when asked for (OutlineStore::useFile).
class OutlineStream {
public:
    explicit OutlineStream(OutlineStore &out, std::shared_ptr<const FileBytes> file = nullptr);
    ~OutlineStream();
    OutlineStream(const OutlineStream &) = delete;
    OutlineStream &operator=(const OutlineStream &) = delete;

    // The next bytes of the file. Returns false once a NUL has ended the text: nothing more
    // needs to be read.
    bool feed(QByteArrayView block);
    // The end of the file. Throws the level error, if a line had one, with the entries built
    // before it left in `out`.
    void finish();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// The whole load on bytes held in memory: cut, detect the encoding, build. The same rules as
// splitOutline + buildOutline, without a copy of every line. Throws as buildOutline does.
void buildOutlineFromBytes(QByteArrayView bytes, OutlineStore &out);

// The text of the level error.
QString invalidLevelMessage(int level, const QString &text);

} // namespace tavenor::course
