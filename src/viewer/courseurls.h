#pragma once

#include <QString>
#include <QUrl>

namespace tavenor::courseurls {

// The engine sees the course under a scheme of our own, so that only files
// the address resolver accepts are ever served and nothing else of the file
// system can be named: "file:///doc/NAME" is shown as "tavenor://curso/doc/NAME".
// The course folder is the root of that address space, so ".." in a relative
// link never climbs out of it.
inline const QByteArray Scheme = QByteArrayLiteral("tavenor");
inline const QString Host = QStringLiteral("curso");

// The engine's address for a page address the viewer was asked for. A
// "file:///doc/" address keeps its path, any other file address is refused;
// anything else is returned unchanged.
QUrl toEngine(const QString &address);

// The viewer's own form ("file:///doc/NAME") of an engine address in the
// course; other addresses are returned as they are.
QString fromEngine(const QUrl &url);

bool isCourse(const QUrl &url);

// Our own pages, built by the scheme handler: the course root with a query
// that says why (the root is a folder, never listed).
QUrl refusedPage(const QString &address);

} // namespace tavenor::courseurls
