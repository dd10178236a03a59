#include "encodingnotes.h"

#include "coursetext.h"

namespace tavenor::checker {

namespace {

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Calls `line(number, bytes)` for every line; numbers start at 1.
template<typename F>
void forEachLine(QByteArrayView bytes, LineEnds ends, F line)
{
    int number = 1;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        const bool cr = c == '\r' && ends != LineEnds::Html;
        const bool lf = c == '\n' && ends != LineEnds::PageList;
        if (!cr && !lf)
            continue;
        line(number++, bytes.sliced(start, i - start));
        if (cr && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        line(number, bytes.sliced(start));
}

// Whether some multi-byte UTF-8 sequence stands in the bytes: a file
// without one cannot be UTF-8 in part, which spares the line-by-line look.
bool hasUtf8Sequence(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b < 0xC2 || b > 0xF4)
            continue;
        const int length = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + length > n)
            return false;
        bool sequence = true;
        for (int k = 1; k < length && sequence; ++k)
            sequence = (p[i + k] & 0xC0) == 0x80;
        if (sequence && course::isValidUtf8(bytes.sliced(i, length)))
            return true;
    }
    return false;
}

} // namespace

Problems encodingNotes(const QString &file, QByteArrayView bytes, LineEnds ends)
{
    Problems notes;
    // Browsers read a page's byte-order mark as intended; in the course's
    // own text files it is worth a note.
    if (ends != LineEnds::Html && bytes.startsWith("\xEF\xBB\xBF")) {
        notes.push_back({Severity::Note, QStringLiteral("byte-order-mark"), file, 1, {},
                         QStringLiteral("el archivo empieza por una marca de orden de bytes (BOM)")});
    }
    if (isAscii(bytes) || course::isValidUtf8(bytes) || !hasUtf8Sequence(bytes))
        return notes;

    int firstBad = 0;
    int firstUtf8 = 0;
    int badLines = 0;
    int utf8Lines = 0;
    forEachLine(bytes, ends, [&](int number, QByteArrayView line) {
        if (isAscii(line))
            return;
        if (course::isValidUtf8(line)) {
            if (utf8Lines++ == 0)
                firstUtf8 = number;
        } else {
            if (badLines++ == 0)
                firstBad = number;
        }
    });
    if (utf8Lines == 0)
        return notes; // all Windows-1252: nothing mixed
    // The note goes to the first line not in the encoding most lines are in: a
    // UTF-8 line in a Windows-1252 file is the one shown garbled.
    const bool mostlyUtf8 = utf8Lines >= badLines;
    const int odd = mostlyUtf8 ? badLines : utf8Lines;
    const QString oddName = mostlyUtf8 ? QStringLiteral("Windows-1252") : QStringLiteral("UTF-8");
    const QString restName = mostlyUtf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252");
    QString message = QStringLiteral("esta línea está en %1 y otras en %2").arg(oddName, restName);
    if (odd == 2)
        message = QStringLiteral("esta línea y otra más están en %1, y otras en %2").arg(oddName, restName);
    else if (odd > 2)
        message = QStringLiteral("esta línea y otras %1 están en %2, y otras en %3").arg(odd - 1).arg(oddName, restName);
    message += QStringLiteral(": todo el archivo se lee entonces como Windows-1252");
    notes.push_back({Severity::Note, QStringLiteral("mixed-encoding"), file, mostlyUtf8 ? firstBad : firstUtf8, {}, message});
    return notes;
}

} // namespace tavenor::checker
