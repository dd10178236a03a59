#include "rtf.h"

#include "codepage.h"
#include "error.h"
#include "rtfreader.h"

#include <QStringDecoder>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace tavenor::rtf {

namespace {

// Refused for its length (a paragraph or the whole), not malformed: not read again as plain text.
class TooLongToShow final : public Error {
public:
    using Error::Error;
};

// The text of a plain-text file, or nothing when the bytes are not text.
std::optional<QString> decodePlainText(const QByteArray &bytes)
{
    const auto decodeAll = [](QStringConverter::Encoding encoding, QByteArrayView data) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return QString(decoder(data));
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeAll(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeAll(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeAll(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    // A NUL byte does not occur in 8-bit text: such bytes are binary data
    // (an image, an archive, UTF-16 without its mark) that no plain-text
    // reading would show sensibly.
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return codepage::decodeCp1252(bytes);
}

qsizetype longestParagraph(const ParsedDocument &parsed)
{
    qsizetype longest = 0;
    for (const auto &paragraph : parsed.paragraphs) {
        if (paragraph.firstRun < paragraph.endRun)
            longest = std::max(longest, parsed.runs[paragraph.endRun - 1].end - parsed.runs[paragraph.firstRun].begin);
    }
    return longest;
}

qsizetype longestLine(const QString &text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i) == u'\n') {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return longest;
}

} // namespace

QString tooLongParagraphMessage()
{
    static_assert(MaxParagraphLength == 100'000, "the message names the limit");
    return QStringLiteral("El documento tiene un párrafo de más de 100.000 caracteres: es demasiado largo para mostrarlo");
}

QString tooLongDocumentMessage()
{
    static_assert(MaxDocumentLength == 4'000'000, "the message names the limit");
    return QStringLiteral("El documento tiene más de 4.000.000 de caracteres: es demasiado largo para mostrarlo");
}

void read(const QByteArray &bytes, QTextDocument &document, const FallbackFamily &fallback)
{
    const ParsedDocument parsed = parse(bytes, fallback);
    if (parsed.text.size() > MaxDocumentLength)
        throw TooLongToShow(tooLongDocumentMessage());
    if (longestParagraph(parsed) > MaxParagraphLength)
        throw TooLongToShow(tooLongParagraphMessage());
    build(parsed, document);
}

bool readPlainText(const QByteArray &bytes, QTextDocument &document)
{
    std::optional<QString> text = decodePlainText(bytes);
    if (!text)
        return false;
    // CR LF, lone CR and lone LF each end one paragraph.
    text->replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    text->replace(u'\r', u'\n');
    if (text->size() > MaxDocumentLength)
        throw TooLongToShow(tooLongDocumentMessage());
    if (longestLine(*text) > MaxParagraphLength)
        throw TooLongToShow(tooLongParagraphMessage());
    document.setPlainText(*text);
    document.setModified(false);
    return true;
}

void load(const QByteArray &bytes, QTextDocument &document, const FallbackFamily &fallback)
{
    try {
        read(bytes, document, fallback);
        return;
    } catch (const TooLongToShow &) {
        throw; // RTF read well, and refused
    } catch (const Error &) {
        // Not RTF we can read: the same bytes as plain text, from the start.
    }
    if (!readPlainText(bytes, document))
        throw Error(QStringLiteral("Failed to Load Stream"));
}

} // namespace tavenor::rtf
