#pragma once

// Windows-1252, the code page of the course files and of RTF documents that
// say nothing else. Bytes below 0x80 and from 0xA0 on are the same as Latin-1.
#include <QByteArrayView>
#include <QString>

namespace tavenor::cp1252 {

// Bytes 0x80..0x9F. The five the code page leaves undefined map to the C1
// control of the same value, as Windows' own conversion does.
inline constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char16_t toUnicode(unsigned char b) noexcept
{
    return b >= 0x80 && b < 0xA0 ? High[b - 0x80] : char16_t(b);
}

// The byte for `c`, or -1 when the code page has none.
constexpr int fromUnicode(char16_t c) noexcept
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (High[i] == c)
            return 0x80 + i;
    return -1;
}

// `bytes` decoded as Windows-1252.
inline QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (char c : bytes)
        *out++ = QChar(toUnicode(static_cast<unsigned char>(c)));
    return text;
}

} // namespace tavenor::cp1252
