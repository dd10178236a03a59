#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

namespace tavenor::course {

// One outline entry. The entries of an outline are kept in pre-order, so the entry made from
// line n of indices.dat is entry n: its absolute index.
struct OutlineEntry {
    QString text;
    int depth = 0;
    int parent = -1;       // absolute index of the parent, -1 at top level
    int row = 0;           // position among its parent's children
    int childCount = 0;
    int image = 0;         // image and selected-image number (always equal)
};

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
// built before it stay in `out`, all with image 0. Texts are decoded as decodeCourseText would
// decode the whole file. New top-level entries follow any already in `out`.
void buildOutline(const std::vector<OutlineLine> &lines, std::vector<OutlineEntry> &out);

// The icon pass: an entry with children gets image 2 * depth, any other entry image 8.
void assignIcons(std::vector<OutlineEntry> &entries);

// Builds an outline from the bytes of indices.dat as they are read, block by block, with the
// rules of splitOutline + buildOutline, appending to `out`. Memory use does not depend on the
// file's size beyond the entries themselves.
class OutlineStream {
public:
    explicit OutlineStream(std::vector<OutlineEntry> &out);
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
void buildOutlineFromBytes(QByteArrayView bytes, std::vector<OutlineEntry> &out);

// The text of the level error.
QString invalidLevelMessage(int level, const QString &text);

} // namespace tavenor::course
