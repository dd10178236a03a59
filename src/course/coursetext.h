#pragma once

#include <QByteArrayView>
#include <QString>

namespace tavenor::course {

// The course files are single-byte text from Windows machines, or UTF-8 when they were written
// by a newer editor. A file is taken as UTF-8 only when all of it is valid UTF-8; otherwise
// every byte is a Windows-1252 character. The readers drop a UTF-8 byte-order mark at the very
// start of a file (LeadingBom); anywhere else its bytes are text.

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes) noexcept;

enum class TextEncoding { Utf8, Windows1252 };

// The encoding for a whole file: Utf8 when all of `bytes` is valid UTF-8.
TextEncoding detectEncoding(QByteArrayView bytes) noexcept;

// Decodes `bytes` as UTF-8 into `text` in one pass; false (and `text` untouched) when they are
// not valid UTF-8. A byte-order mark is decoded like any other character (U+FEFF).
bool tryDecodeUtf8(QByteArrayView bytes, QString &text);

// Decodes one piece of a file whose encoding was detected over the whole file.
// With Utf8 the piece should be valid UTF-8 (any piece cut at ASCII bytes of a valid file is);
// an invalid piece is decoded as Windows-1252.
QString decodeAs(TextEncoding encoding, QByteArrayView bytes);

// UTF-8 when the whole input is valid UTF-8, else Windows-1252.
QString decodeCourseText(QByteArrayView bytes);

// Drops a UTF-8 byte-order mark (EF BB BF) from the start of a file that is read block by
// block. A mark marks the encoding and is never part of the first entry. Up to three leading
// bytes are held back until it is known whether they are a mark.
class LeadingBom {
public:
    // Takes the next block. Returns false while its bytes are all held back. Otherwise `held`
    // receives the held-back bytes that turned out to be text (to be handled before `block`),
    // and `block` is what remains of the block, past a mark.
    bool take(QByteArrayView &block, QByteArray &held);
    // At the end of the file: the bytes still held back (a file shorter than a mark).
    QByteArray flush();
    // `bytes` without a leading mark, for a file held whole.
    static QByteArrayView strip(QByteArrayView bytes);

private:
    QByteArray m_head;
    bool m_done = false;
};

} // namespace tavenor::course
