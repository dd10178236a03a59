#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

namespace tavenor::rtf {

// Windows code pages as RTF documents name them (\ansicpg, \cpg, \fcharset).
namespace codepage {

constexpr int Ansi = 1252;

// The Unicode character of byte `b` in Windows-1252. The five bytes that the
// code page leaves undefined map to the C1 control of the same value, as
// Windows' own conversion does.
char16_t fromCp1252(unsigned char b) noexcept;

// The Windows-1252 byte of `c`, or -1 when the code page has none.
int toCp1252(char16_t c) noexcept;

// The code page implied by an RTF font's \fcharset value, or 0 when the
// charset says nothing about the bytes (default, symbol, unknown): the
// document's code page then applies.
int forCharset(int charset) noexcept;

// Whole-buffer Windows-1252 decoding.
QString decodeCp1252(QByteArrayView bytes);

} // namespace codepage

// Decodes the bytes of one code page. Single-byte code pages go through a
// 256-entry table; the double-byte ones (932, 936, 949, 950, 1361) and UTF-8
// collect bytes until flushed. A code page the system cannot convert falls
// back to Windows-1252.
class ByteDecoder {
public:
    explicit ByteDecoder(int codePage);
    ~ByteDecoder();
    ByteDecoder(const ByteDecoder &) = delete;
    ByteDecoder &operator=(const ByteDecoder &) = delete;

    int codePage() const noexcept { return m_codePage; }
    bool multiByte() const noexcept { return m_iconv != nullptr; }
    // Single-byte code pages only.
    char16_t decode(unsigned char b) const noexcept { return m_table[b]; }
    // Multi-byte code pages: appends the decoded text of `bytes` to `out`;
    // invalid or incomplete sequences become U+FFFD.
    void decode(const std::string &bytes, QString &out);

private:
    int m_codePage;
    char16_t m_table[256];
    void *m_iconv = nullptr;
};

} // namespace tavenor::rtf
