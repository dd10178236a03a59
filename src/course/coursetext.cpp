/*
 * Turns the bytes of a course file into QString text, as UTF-8 or Windows-1252, and drops a
 * byte-order mark at its start. detectEncoding() is meant for the whole file and decodeAs() for
 * its pieces; decodeCourseText() does both for input held whole. The UTF-8 check and the UTF-8
 * decoder are separate loops that accept the same byte sequences, so a change to one has to be
 * made in the other. LeadingBom keeps state between blocks: one object serves one file, with
 * take() for the blocks in order and flush() at the end.
 */
#include "coursetext.h"

#include "cp1252.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tavenor::course {

namespace {

// Each byte becomes exactly one UTF-16 unit, so the string is allocated at its final size and no
// input is refused.
QString decodeCp1252(const unsigned char *p, qsizetype n)
{
    QString s(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        out[i] = cp1252::toUnicode(c);
    }
    return s;
}

} // namespace

// Decodes into a local string and moves it to `text` only at the very end, so an early return
// leaves the caller's string as it was.
bool tryDecodeUtf8(QByteArrayView bytes, QString &text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    // Valid UTF-8 never needs more UTF-16 units than it has bytes.
    QString s(bytes.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(s.data());
    while (p < end) {
        // ASCII runs, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A set high bit in any of the eight bytes means non-ASCII. The steps below then
            // handle one character before the run is tried again.
            if (word & 0x8080808080808080ull)
                break;
            for (int k = 0; k < 8; ++k)
                d[k] = p[k];
            p += 8;
            d += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            *d++ = c;
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // The length is tested first, so a sequence cut off by the end of the input is refused
            // without reading past it. C3 A9 gives (3 << 6) | 0x29 = U+00E9.
            if (end - p < 2 || (p[1] & 0xC0) != 0x80)
                return false;
            *d++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return false;
            if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))
                return false; // overlong, surrogate
            *d++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (end - p < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80
                || (p[3] & 0xC0) != 0x80)
                return false;
            if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
                return false; // overlong, above U+10FFFF
            // F0 9F 98 80 is U+1F600. Less 0x10000 that leaves 0xF600: its upper bits 0x3D give
            // D83D, its lower ten 0x200 give DE00.
            const char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12)
                                | (char32_t(p[2] & 0x3F) << 6) | char32_t(p[3] & 0x3F);
            *d++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *d++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            p += 4;
        } else {
            return false;
        }
    }
    s.truncate(d - reinterpret_cast<char16_t *>(s.data()));
    text = std::move(s);
    return true;
}

bool isValidUtf8(QByteArrayView bytes) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // ASCII runs, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the first continuation byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0; // no overlongs
            else if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90; // no overlongs
            else if (c == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            return false;
        }
        // The lead byte and `extra` more must remain: a three-byte lead with two bytes left has 2
        // <= 2 and is refused.
        if (end - p <= extra)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        // Starts at the second continuation byte: the first was already held to the narrower
        // lo..hi.
        for (int k = 2; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
        }
        p += extra + 1;
    }
    return true;
}

TextEncoding detectEncoding(QByteArrayView bytes) noexcept
{
    return isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

QString decodeAs(TextEncoding encoding, QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    if (bytes.isEmpty())
        return QString();
    if (encoding == TextEncoding::Windows1252)
        return decodeCp1252(p, bytes.size());
    QString text;
    if (!tryDecodeUtf8(bytes, text))
        return decodeCp1252(p, bytes.size()); // not UTF-8 after all: never for a checked file
    return text;
}

QString decodeCourseText(QByteArrayView bytes)
{
    return decodeAs(detectEncoding(bytes), bytes);
}

namespace {
constexpr QByteArrayView kBom("\xEF\xBB\xBF", 3);
}

bool LeadingBom::take(QByteArrayView &block, QByteArray &held)
{
    held.clear();
    if (m_done)
        return true;
    // Takes only what is still missing from three bytes. With blocks EF and BB 41, the first call
    // returns false; the second makes m_head EF BB 41, which is no mark, so all three go to `held`
    // and `block` is left empty.
    const qsizetype n = std::min(kBom.size() - m_head.size(), block.size());
    m_head.append(block.first(n));
    block = block.sliced(n);
    if (m_head != kBom.first(m_head.size())) {
        // Not a mark: what was held back is text.
        m_done = true;
        held = std::exchange(m_head, QByteArray());
        return true;
    }
    if (m_head.size() < kBom.size())
        return false; // may still be a mark; the block was used up
    m_done = true;
    m_head.clear();
    return true;
}

QByteArray LeadingBom::flush()
{
    m_done = true;
    return std::exchange(m_head, QByteArray());
}

QByteArrayView LeadingBom::strip(QByteArrayView bytes)
{
    return bytes.startsWith(kBom) ? bytes.sliced(kBom.size()) : bytes;
}

} // namespace tavenor::course
