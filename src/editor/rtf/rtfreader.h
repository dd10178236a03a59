#pragma once

#include "rtf.h"

#include <QByteArrayView>
#include <QString>
#include <QTextCharFormat>

#include <cstdint>
#include <vector>

class QTextDocument;

namespace tavenor::rtf {

// What the reader makes of an RTF document before it touches a QTextDocument:
// all the text in one string, cut into runs of one character format, grouped
// into paragraphs. Building it first means that a document which turns out to
// be malformed half-way leaves the target document untouched.
struct ParsedDocument {
    enum Alignment : std::uint8_t { Left, Right, Centre, Justify };

    struct Run {
        qsizetype begin;
        qsizetype end;
        int format; // index into formats
    };
    struct Paragraph {
        Alignment alignment;
        int markFormat; // the format in effect at the paragraph mark
        std::size_t firstRun;
        std::size_t endRun;
    };

    QString text;
    std::vector<Run> runs;
    std::vector<Paragraph> paragraphs;
    std::vector<QTextCharFormat> formats;
};

// Parses an RTF document. Throws tavenor::Error when it is malformed.
// Iterative: group nesting costs heap, never stack.
// `fallback` (optional) names a second family for fonts not installed.
ParsedDocument parse(QByteArrayView bytes, const FallbackFamily &fallback = {});

// Replaces the content of `document` with `parsed`. The undo history is
// cleared and the document is marked unmodified.
void build(const ParsedDocument &parsed, QTextDocument &document);

// Groups may nest this deep; deeper nesting is reported as malformed.
constexpr std::size_t MaxGroupDepth = 1 << 20;

} // namespace tavenor::rtf
