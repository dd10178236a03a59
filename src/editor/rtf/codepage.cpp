/*
 * Turns bytes of a numbered code page into UTF-16, using iconv for pages other than 1252. The
 * ByteDecoder constructor settles the path once: a single-byte page is converted into a 256-entry
 * table and its iconv handle closed, while a multi-byte page keeps the handle open until the
 * destructor. The string decode follows whichever path was set, and convert serves both the table
 * filling and the multi-byte decoding.
 */
#include "codepage.h"

#include "cp1252.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace tavenor::rtf {

namespace {

QByteArray iconvName(int codePage)
{
    switch (codePage) {
    case 10000: return "MACINTOSH";
    case 65001: return "UTF-8";
    default: return "CP" + QByteArray::number(codePage);
    }
}

bool isMultiByte(int codePage)
{
    switch (codePage) {
    case 932: case 936: case 949: case 950: case 1361: case 65001:
        return true;
    default:
        return false;
    }
}

// Converts as much of [in, in+len) as iconv accepts; returns the bytes used.
// Output is UTF-16LE, assembled into `out` byte by byte so the host's byte
// order plays no part.
size_t convert(iconv_t cd, const char *in, size_t len, QString &out, bool &failed)
{
    char buffer[512];
    char *src = const_cast<char *>(in);
    size_t left = len;
    failed = false;
    while (left > 0) {
        char *dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        const size_t produced = sizeof buffer - room;
        for (size_t i = 0; i + 1 < produced; i += 2)
            out.append(QChar(char16_t(uchar(buffer[i]) | (uchar(buffer[i + 1]) << 8))));
        // E2BIG only means that the 512-byte buffer is full, so the loop goes on with an emptied
        // one. An invalid or cut-off sequence ends it with src still at that sequence's first
        // byte.
        if (r == size_t(-1) && errno != E2BIG) {
            failed = true;
            break;
        }
    }
    // Returns the descriptor to its initial state, so that a failed sequence cannot affect the
    // next call.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return len - left;
}

} // namespace

namespace codepage {

char16_t fromCp1252(unsigned char b) noexcept
{
    return cp1252::toUnicode(b);
}

int toCp1252(char16_t c) noexcept
{
    return cp1252::fromUnicode(c);
}

int forCharset(int charset) noexcept
{
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

QString decodeCp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(fromCp1252(uchar(bytes[i])));
    return out;
}

} // namespace codepage

ByteDecoder::ByteDecoder(int codePage) : m_codePage(codePage)
{
    // Filled before the early returns below, so that page 1252 and a failed iconv_open both end
    // with a usable table.
    for (int b = 0; b < 256; ++b)
        m_table[b] = codepage::fromCp1252(uchar(b));
    if (codePage == codepage::Ansi)
        return;
    iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage).constData());
    if (cd == iconv_t(-1)) {
        m_codePage = codepage::Ansi;
        return;
    }
    if (isMultiByte(codePage)) {
        m_iconv = cd;
        return;
    }
    for (int b = 0; b < 256; ++b) {
        const char in = char(b);
        QString out;
        bool failed = false;
        convert(cd, &in, 1, out, failed);
        // A byte that does not give exactly one UTF-16 unit on its own is stored as U+FFFD.
        m_table[b] = (!failed && out.size() == 1) ? out.at(0).unicode() : char16_t(0xFFFD);
    }
    iconv_close(cd);
}

ByteDecoder::~ByteDecoder()
{
    if (m_iconv)
        iconv_close(iconv_t(m_iconv));
}

void ByteDecoder::decode(const std::string &bytes, QString &out)
{
    if (!m_iconv) {
        for (unsigned char b : bytes)
            out.append(QChar(m_table[b]));
        return;
    }
    size_t pos = 0;
    while (pos < bytes.size()) {
        bool failed = false;
        pos += convert(iconv_t(m_iconv), bytes.data() + pos, bytes.size() - pos, out, failed);
        if (failed || pos < bytes.size()) {
            // An invalid or cut-off sequence: one replacement, then resync.
            out.append(QChar(0xFFFD));
            // Skipping one byte guarantees progress. In UTF-8, 41 C3 42 gives "A", stops at C3
            // with pos 1, appends U+FFFD, and resumes at pos 2 with "B".
            ++pos;
        }
    }
}

} // namespace tavenor::rtf
