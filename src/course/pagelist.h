#pragma once

#include "coursetext.h"
#include "filebytes.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavenor::course {

// The page names of a course in compact form. A course's names are mostly paths that share
// their start with the name before them ("tema3/leccion_41.htm", "tema3/leccion_42.htm"), so
// each name is kept as the length it shares with the one before and the bytes that differ,
// all in one arena; every 16th name is kept whole, and only where those start is recorded.
// Looking a name up thus rebuilds at most 15 names before it, from one small block.
// A name is decoded to QString when it is asked for. All names share one encoding: UTF-8 while
// every name appended is valid UTF-8, Windows-1252 for all of them as soon as one is not (the
// rule decodeCourseText applies to a whole file).
// A list can also leave the names in their file (useFile) and keep only where every 16th one
// starts: a name is then read back from the file when asked for.
class PageList {
public:
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // The name at `i`, which must be in 0 .. size() - 1: decoded, and as read from the file.
    QString at(qsizetype i) const;
    QByteArray bytes(qsizetype i) const;
    TextEncoding encoding() const { return m_encoding; }
    // Changes with any name appended: two lists with the same names in the same order have
    // the same one, so a caller can tell a reload that changed nothing without keeping a copy.
    std::uint64_t fingerprint() const { return m_fingerprint; }

    void append(QByteArrayView bytes);

    // Makes an empty list keep its names in `file`, which must hold them in order, each ended
    // by a CR (and at most one LF behind it) unless it is the last. Names are then appended
    // with appendAt.
    void useFile(std::shared_ptr<const FileBytes> file);
    bool usesFile() const { return m_file != nullptr; }
    // Appends a name found at `offset` in the list's file.
    void appendAt(qint64 offset, QByteArrayView bytes);

    // Calls `visit(i, name)` with the names from `first` on, in order, until it returns true or
    // the list ends. Quicker than at() for each, which rebuilds a name from the 16th before it.
    void forEachFrom(qsizetype first, const std::function<bool(qsizetype, const QByteArray &)> &visit) const;
    // Removes all names but keeps the storage, so that a reload fills the same memory.
    void clear();
    // Room for `names` names of `bytes` bytes in all (at most: most of them are not stored).
    void reserve(size_t names, size_t bytes);

    QStringList toStringList() const;

private:
    static constexpr qsizetype kRestart = 16;

    // Rebuilds into `name` the names of block `i / kRestart` up to `i`; returns where the next
    // name starts in m_bytes.
    const unsigned char *rebuild(qsizetype i, QByteArray &name) const;
    // The name starting at `pos` in the file; `pos` moves on to the next one.
    QByteArray readName(qint64 &pos) const;
    void noteEncoding(QByteArrayView bytes);
    void noteName(QByteArrayView bytes);

    std::vector<unsigned char> m_bytes;    // per name: shared length, length of the rest, the rest
    std::vector<std::uint32_t> m_restarts; // where every kRestart-th name starts in m_bytes or m_file
    std::string m_last;                    // the last name appended, whole
    std::shared_ptr<const FileBytes> m_file; // when set, the names are read from it
    qint64 m_fileEnd = 0;                    // where the last name ends in m_file
    qsizetype m_size = 0;
    TextEncoding m_encoding = TextEncoding::Utf8;
    std::uint64_t m_fingerprint = 0;
};

// Reads a page list from `file`, appending its entries to `out` in file order.
// An entry is the text up to the next CR; the CR and one LF directly behind it end the line.
// A lone LF is text. Ctrl-Z, like the physical end, ends the file; the text before it on its
// line is still an entry. A last line without a line end is read; a line end at the very end
// adds nothing. Entries are kept verbatim and have no length limit. A UTF-8 byte-order mark at
// the start of the file is dropped.
// A read error throws Error(pageListErrorText(code)); the entries completed before it stay in
// `out`. The code is the device's errno (PosixFile), else errno at the failed read, else EIO.
void readPageList(QIODevice &file, PageList &out);

// The page list's error text for an errno value.
QString pageListErrorText(int errnoValue);

} // namespace tavenor::course
