#pragma once

#include "problem.h"

#include <QByteArrayView>
#include <QStringList>
#include <QString>

#include <vector>

namespace tavenor::checker {

// What a reference inside a page is, for the checks and the messages.
enum class RefKind {
    Link,     // a, area: followed when the reader clicks
    Frame,    // frame, iframe: loaded with the page
    Image,    // img, input type=image, a background
    Resource, // scripts, style sheets, objects, media
};

struct PageRef {
    RefKind kind;
    QString url;  // as written, entities decoded
    int line = 0; // 1-based
    bool styleSheet = false; // a style sheet: its own references are checked too
};

// What the checks need of one page.
struct PageInfo {
    QString title;          // the document's title as the engine shows it (blanks collapsed)
    QStringList anchors;    // ids, and names of <a> elements: sorted, no duplicates (small per page)
    QString base;           // the <base href> as written, empty when none
    std::vector<PageRef> refs; // with those of its <style> blocks
    Problems notes;         // about its encoding
};

// Parses a page's bytes with an HTML5 parser. The bytes are read as UTF-8
// when they are valid UTF-8, else in the encoding the page declares, else as
// Windows-1252. `file` names the page in the notes.
PageInfo scanPage(const QString &file, QByteArrayView bytes);

// Reads a page file (a regular file only, at most `maxBytes`); false with
// `error` set (in Spanish) when it cannot be read.
bool readPage(const QString &path, QByteArray &bytes, QString &error, qint64 maxBytes = 64 * 1024 * 1024);

} // namespace tavenor::checker
