/*
 * Translates page addresses between the viewer's file form and the engine's scheme: both
 * directions swap only scheme and host, so path, query and fragment pass through, while a file
 * address outside the course becomes the root page carrying that address in its query.
 */
#include "courseurls.h"

#include <QUrlQuery>

namespace tavenor::courseurls {

QUrl toEngine(const QString &address)
{
    static const QString filePrefix = QStringLiteral("file://");
    if (!address.startsWith(filePrefix, Qt::CaseInsensitive))
        return QUrl(address);
    // Only the course's pages, "file:///doc/NAME", have a file address.
    if (!address.mid(filePrefix.size()).startsWith(QLatin1String("/doc/"), Qt::CaseInsensitive))
        return refusedPage(address);
    // Keep the rest exactly as written: the engine decodes and checks it.
    return QUrl(QString::fromLatin1(Scheme) + QStringLiteral("://") + Host + address.mid(filePrefix.size()));
}

QString fromEngine(const QUrl &url)
{
    if (!isCourse(url))
        return url.toString();
    QUrl file = url;
    file.setScheme(QStringLiteral("file"));
    file.setHost(QString());
    return file.toString();
}

bool isCourse(const QUrl &url)
{
    return url.scheme() == QLatin1String(Scheme) && url.host() == Host;
}

QUrl refusedPage(const QString &address)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(Scheme));
    url.setHost(Host);
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fuera"), address);
    url.setQuery(query);
    return url;
}

} // namespace tavenor::courseurls
