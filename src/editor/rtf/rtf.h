#pragma once

#include <QByteArray>

class QTextDocument;

namespace tavenor::rtf {

// Reads an RTF document into `document` (replacing its content).
// Throws tavenor::Error when the bytes are not RTF the reader accepts.
void read(const QByteArray &bytes, QTextDocument &document);

// Writes `document` as an RTF 1.x document (\ansi\ansicpg1252).
QByteArray write(const QTextDocument &document);

// Loads an editor file: as RTF first; when the reader reports an error, the
// same bytes as plain text (UTF-8 when valid, else Windows-1252). When both
// fail, throws Error("Failed to Load Stream").
void load(const QByteArray &bytes, QTextDocument &document);

} // namespace tavenor::rtf
