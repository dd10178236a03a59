#include "coursescheme.h"

#include "courseurls.h"
#include "cp1252.h"

#include <QBuffer>
#include <QMap>
#include <QFile>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavenor {

namespace {

// Frames get our pages; images, scripts, fetches and the like just fail.
bool wantsDocument(const QWebEngineUrlRequestJob *job)
{
    const auto headers = job->requestHeaders();
    const QByteArray dest = headers.value(QByteArrayLiteral("Sec-Fetch-Dest"));
    if (!dest.isEmpty())
        return dest == "document" || dest == "iframe" || dest == "frame";
    return headers.value(QByteArrayLiteral("Accept")).startsWith("text/html");
}

constexpr qint64 MaxTranscoded = 16 * 1024 * 1024;
// Larger course files are refused (the refusal page for a page): the engine would hold them whole.
constexpr qint64 MaxServed = 64 * 1024 * 1024;

// Text that says nothing of its encoding is read as the course files are:
// UTF-8 when it is UTF-8, else Windows-1252, the code page of pages written
// on Windows. A page that names its encoding near its start (where the
// engine looks for it) is left to say so itself. Only the start is read.
QByteArray textEncoding(int fd)
{
    QByteArray head(64 * 1024, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
    if (n <= 0)
        return {};
    head.truncate(n);
    if (head.left(1024).toLower().contains("charset") || head.startsWith("\xEF\xBB\xBF")
        || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return {};
    bool ascii = true;
    for (char c : head)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8); // a sequence cut at the end is no error
    const QString decoded = utf8.decode(head); // decoding happens on conversion
    return utf8.hasError() ? QByteArrayLiteral("windows-1252") : QByteArrayLiteral("utf-8");
}

QString pageHtml(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html><html lang='es'><head><meta charset='utf-8'><title>%1</title></head>"
                          "<body style='font-family: Arial, sans-serif; font-size: 10pt; margin: 16px'>"
                          "<h3>%1</h3>%2</body></html>")
        .arg(title.toHtmlEscaped(), body);
}

QString refusedHtml(const QString &address)
{
    return pageHtml(QStringLiteral("Esta dirección está fuera del curso"),
                    QStringLiteral("<p>El visor sólo muestra archivos de la carpeta del curso.</p><p><code>%1</code></p>")
                        .arg(address.toHtmlEscaped()));
}

// Names the page as it was asked for: where the course lies on the disk is
// nothing a page of it may learn (it could read our page and send it on).
QString missingHtml(const QString &address)
{
    return pageHtml(QStringLiteral("No se encuentra la página"),
                    QStringLiteral("<p>No se encuentra la página <code>%1</code> en la carpeta del curso.</p>")
                        .arg(address.toHtmlEscaped()));
}

} // namespace

CourseSchemeHandler::CourseSchemeHandler(const QString &courseFolder, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_resolver(courseFolder)
{
}

void CourseSchemeHandler::registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(courseurls::Scheme).name() == courseurls::Scheme)
        return;
    QWebEngineUrlScheme scheme(courseurls::Scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Pages may fetch their own course's files; nothing else may reach them.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void CourseSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const bool document = wantsDocument(job);
    // A visit recorded for a page already on show elsewhere: an empty page
    // is enough, nothing of the course is read or run.
    if (document && job->requestHeaders().value(VisitHeader) == "1") {
        replyPage(job, QStringLiteral("<!DOCTYPE html><title></title>"));
        return;
    }
    if (!courseurls::isCourse(url) || job->requestMethod() != "GET") {
        if (document)
            replyPage(job, refusedHtml(url.toString()));
        else
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }

    const CoursePath target = m_resolver.resolve(url.path(QUrl::FullyEncoded));
    if (target.kind == CoursePath::Kind::File && serveFile(job, target))
        return;
    if (!document) {
        job->fail(target.kind == CoursePath::Kind::Missing ? QWebEngineUrlRequestJob::UrlNotFound
                                                           : QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    switch (target.kind) {
    case CoursePath::Kind::Missing:
        replyPage(job, missingHtml(courseurls::fromEngine(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment))));
        return;
    case CoursePath::Kind::Directory: {
        // The course root with a query is how we show a refused address.
        const QString refused = QUrlQuery(url).queryItemValue(QStringLiteral("fuera"), QUrl::FullyDecoded);
        replyPage(job, refusedHtml(refused.isEmpty() ? courseurls::fromEngine(url) : refused));
        return;
    }
    default:
        replyPage(job, refusedHtml(courseurls::fromEngine(url)));
        return;
    }
}

void CourseSchemeHandler::replyPage(QWebEngineUrlRequestJob *job, const QString &html)
{
    auto *buffer = new QBuffer;
    connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    buffer->setData(html.toUtf8());
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
}

bool CourseSchemeHandler::serveFile(QWebEngineUrlRequestJob *job, const CoursePath &target)
{
    // Opened beneath the course folder without following links, without
    // blocking, and checked again on the open file: a link, FIFO or device
    // swapped in since the address was resolved is never read.
    const QString &path = target.path;
    const int fd = m_resolver.openFile(target);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxServed) {
        ::close(fd);
        return false;
    }
    auto *file = new QFile;
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete file;
        return false;
    }
    // The engine reads the device on its own thread until the job is gone.
    connect(job, &QObject::destroyed, file, &QObject::deleteLater);
    static const QMimeDatabase mimes;
    QByteArray type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8();
    const QByteArray encoding = type == "text/html" || type == "text/plain" ? textEncoding(fd) : QByteArray();
    if (!encoding.isEmpty() && st.st_size <= MaxTranscoded) {
        // The engine does not go by the reply's charset: the text is handed
        // over as UTF-8, marked so by a byte-order mark.
        const QByteArray bytes = file->readAll();
        auto *buffer = new QBuffer;
        buffer->setData(QByteArrayLiteral("\xEF\xBB\xBF")
                        + (encoding == "utf-8" ? bytes : cp1252::decode(bytes).toUtf8()));
        buffer->open(QIODevice::ReadOnly);
        delete file;
        connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
        job->reply(type + ";charset=utf-8", buffer);
        return true;
    }
    job->reply(type, file);
    return true;
}

} // namespace tavenor
