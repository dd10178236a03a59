#pragma once

#include "coursetext.h"
#include "filebytes.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tavenor::course {

// One outline entry as a value. The entries of an outline are kept in pre-order, so the entry
// made from line n of indices.dat is entry n: its absolute index.
struct OutlineEntry {
    QString text;
    int depth = 0;
    int parent = -1;       // absolute index of the parent, -1 at top level
    int row = 0;           // position among its parent's children
    int childCount = 0;
    int image = 0;         // image and selected-image number (always equal)
};

// A whole outline in compact form: one fixed-size record per entry with its links, and the
// entries' texts either as the file's bytes, one after another in one arena, or left in the file
// itself and read back when asked for. Texts are decoded to QString only when asked for, with
// the one encoding of the whole outline. A course of a million entries thus costs a few dozen
// bytes an entry, instead of a QString and a heap block each.
//
// Entries are only ever appended, in pre-order: a new entry's parent must be the last entry or
// one of its ancestors. Rows, depths, child counts and sibling links follow from that.
class OutlineStore {
public:
    // The most entries an outline may have. Every entry costs the tree view a row of its own
    // (tens of bytes, blank lines too): a longer outline is refused rather than let the window
    // run out of memory. The README states the limit.
    static constexpr int kMaxEntries = 2'000'000;
    // The error when an outline has more lines than that.
    static QString tooManyEntriesMessage();

    int size() const { return int(m_records.size()); }
    bool isEmpty() const { return m_records.empty(); }

    // Removes all entries but keeps the storage, so that a reload fills the same memory.
    void clear();
    // Room for `entries` entries with `textBytes` bytes of text in all.
    void reserve(size_t entries, size_t textBytes);
    // Gives back storage far beyond what the entries use.
    void trim();
    size_t capacity() const { return m_records.capacity(); }

    // Appends an entry under `parent` (-1 for the top level) with the text's bytes as stored in
    // the file. Throws Error(tooManyEntriesMessage()) past kMaxEntries entries, and
    // Error("Invalid outline structure") when `parent` is neither -1 nor the
    // last entry or one of its ancestors.
    void append(int parent, QByteArrayView text);

    // Makes an empty store keep its texts in `file` instead: entries are then appended with
    // appendAt, and each text is read back from the file when asked for. The texts must lie in
    // the file in the order of their entries, each ended by a CR or LF unless it is the last.
    void useFile(std::shared_ptr<const FileBytes> file);
    bool usesFile() const { return m_file != nullptr; }
    // Appends an entry as append() does, with its text the `length` bytes at `offset` in the
    // store's file.
    void appendAt(int parent, qint64 offset, qsizetype length);

    // The encoding of every text in the store. A new or cleared store is UTF-8.
    TextEncoding encoding() const { return m_encoding; }
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }

    // The path from the top level down to the last entry: pathLength() entries, pathEntry(d) the
    // one at depth d. A next entry may go at any depth from 0 to pathLength().
    int pathLength() const { return int(m_path.size()); }
    int pathEntry(int depth) const { return m_path[size_t(depth)]; }

    // Entry fields; `i` must be in 0 .. size() - 1. row() takes a bounded number of steps
    // (and a binary search among the listed children); depth() walks up the parents.
    int parent(int i) const { return m_records[size_t(i)].parent; }
    int row(int i) const;
    int depth(int i) const;
    int childCount(int i) const;
    bool hasChildren(int i) const
    {
        return size_t(i) + 1 < m_records.size() && m_records[size_t(i) + 1].parent == i;
    }
    int image(int i) const;
    void setImage(int i, int image);
    QByteArray textBytes(int i) const;
    QString text(int i) const;
    OutlineEntry entry(int i) const;

    // What the tree draws and a tooltip shows of an entry's text: the text, or its first
    // kShownTextLength characters and "…" when it is longer. Only that much is decoded.
    static constexpr qsizetype kShownTextLength = 1000;
    QString shownText(int i) const;
    static QString shownText(const QString &text);

    // The number of top-level entries, and the absolute index of the row-th child of `parent`
    // (-1 = top level); `row` must be below the child count. Takes a bounded number of steps.
    int topCount() const { return m_topCount; }
    int childAt(int parent, int row) const;

    // The entries as values, in pre-order, for a range-for.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = OutlineEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = OutlineEntry;
        const_iterator(const OutlineStore *store, int i) : m_store(store), m_i(i) {}
        OutlineEntry operator*() const { return m_store->entry(m_i); }
        const_iterator &operator++() { ++m_i; return *this; }
        bool operator==(const const_iterator &o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator &o) const { return m_i != o.m_i; }
    private:
        const OutlineStore *m_store;
        int m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    void link(int parent, std::uint32_t text);
    // The first `limit` bytes of entry i's text.
    QByteArray textBytes(int i, qsizetype limit) const;

    // 12 bytes an entry, and a byte for its image. Rows, depths and child counts are not kept:
    // they follow from the links.
    struct Record {
        // Where its text starts in m_text or in m_file. In m_text the text ends where the next
        // begins; in the file, at the first line end after it.
        std::uint32_t text;
        std::int32_t parent;
        std::int32_t next;     // next sibling, -1 for the last child
    };
    // Every kJump-th child of a parent with many children is listed, so that finding a child by
    // its row, or the row of a child, walks at most kJump - 1 sibling links.
    static constexpr int kJump = 16;

    std::vector<Record> m_records;
    std::vector<char> m_text;
    std::shared_ptr<const FileBytes> m_file; // when set, texts are read from it, not m_text
    std::uint32_t m_fileTextEnd = 0;          // where the last entry's text ends in m_file
    std::vector<int> m_path;       // the last entry and its ancestors, by depth
    std::vector<int> m_pathChildren; // how many children each entry on m_path has so far
    // Images by entry; kLargeImage stands for one kept in m_largeImages.
    static constexpr std::uint8_t kLargeImage = 255;
    std::vector<std::uint8_t> m_images;
    std::unordered_map<int, int> m_largeImages;
    // Parent (-1 = top level) -> its children at rows kJump, 2 * kJump, ...
    std::unordered_map<int, std::vector<int>> m_jumps;
    int m_topCount = 0;
    TextEncoding m_encoding = TextEncoding::Utf8;
};

} // namespace tavenor::course
