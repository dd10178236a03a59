#pragma once

#include <QByteArray>
#include <QString>
#include <QTextFormat>

#include <functional>

class QTextDocument;

namespace tavenor::rtf {

// Character attributes that QTextCharFormat has no field for. The reader sets
// them from the font table (\fcharsetN, \fprqN) and the writer writes them back,
// so they survive a load and save. Pitch: 0 default, 1 fixed, 2 variable; the
// reader also sets the fixed-pitch hint for pitch 1. Without the properties the
// writer uses charset 0 and the format's fixed-pitch hint.
constexpr int CharsetProperty = QTextFormat::UserProperty + 1;
constexpr int PitchProperty = QTextFormat::UserProperty + 2;
// The font's name as the document gives it, as a plain string. It is what
// is written and what the font commands show; the family list may name
// another, installed face to show the text in (FallbackFamily). It also tells
// formats apart: QTextDocument finds a format among those it already holds by
// a hash in which a family list counts by its length only, so without it a
// document with thousands of fonts compares each new format with all of them.
constexpr int FontNameKeyProperty = QTextFormat::UserProperty + 3;

// For a font name of the document, an installed family to show the text in
// when that name is not installed, or an empty string. The text is then shown
// in that family and keeps its own name in FontNameKeyProperty. Without it,
// every font the system lacks costs a search of the system's fonts and a font
// cache entry when its text is laid out: minutes for thousands of fonts.
using FallbackFamily = std::function<QString(const QString &name, int styleHint)>;

// Reads an RTF document into `document` (replacing its content).
// Throws tavenor::Error when the bytes are not RTF the reader accepts; the
// document is then left as it was.
void read(const QByteArray &bytes, QTextDocument &document, const FallbackFamily &fallback = {});

// Writes `document` as an RTF 1.x document (\ansi\ansicpg1252).
QByteArray write(const QTextDocument &document);

// The longest paragraph an editor file may have, in characters. Laying out a paragraph costs
// far more than its length: one of megabytes would hold the window for minutes, so such a file
// is refused with tooLongParagraphMessage() rather than shown.
constexpr qsizetype MaxParagraphLength = 100'000;
QString tooLongParagraphMessage();
// The most characters an editor file may hold: going to its end lays out all of them, which
// takes about a second at this length.
constexpr qsizetype MaxDocumentLength = 4'000'000;
QString tooLongDocumentMessage();

// Loads an editor file: as RTF first; when the reader reports an error, the
// same bytes as plain text (readPlainText). Both fail when the bytes are not
// RTF and hold a NUL byte (binary data, not text); then it throws
// Error("Failed to Load Stream") and the document is left as it was. A cut-off
// RTF file (a group other than the outermost left open) is not RTF the reader
// accepts, so it is shown as plain text, codes and all. A paragraph longer than
// MaxParagraphLength, read either way, throws Error(tooLongParagraphMessage()),
// and more text than MaxDocumentLength Error(tooLongDocumentMessage()); the
// document is then left as it was.
void load(const QByteArray &bytes, QTextDocument &document, const FallbackFamily &fallback = {});

// Reads `bytes` as plain text into `document`: a UTF-8 or UTF-16 byte-order
// mark names the encoding; otherwise UTF-8 when the bytes are valid UTF-8,
// else Windows-1252. Every CR LF, lone LF and lone CR ends a paragraph.
// Returns false, leaving the document as it was, when the bytes are not text
// (they hold a NUL byte outside UTF-16). Throws for text too long to lay out,
// as load() does.
bool readPlainText(const QByteArray &bytes, QTextDocument &document);

} // namespace tavenor::rtf
