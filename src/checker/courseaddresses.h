#pragma once

#include "courseaddress.h"
#include "pagescan.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <array>

namespace tavenor::checker {

// Where a reference of a page leads when the reader meets it in the viewer.
struct Target {
    enum class Kind {
        Ignored,  // nothing to check: the page itself, a script, inline data
        External, // a web or mail address, handed to the desktop
        Course,   // a file address in the course: `path` says what is there
        Refused,  // an address the viewer refuses to open
    };
    Kind kind = Kind::Ignored;
    CoursePath path;
    QUrl url;        // the address as the engine sees it (Course)
    QString fragment; // decoded, when `hasFragment`
    bool hasFragment = false;
};

// The viewer's address rules over the shared resolver: a page-list name
// NAME is "file:///doc/NAME", the course folder is the root of the address
// space in which links inside pages are resolved, and every path goes
// through CourseAddressResolver. Resolutions are remembered: many pages link
// the same files. Safe to use from several threads at once.
class CourseAddresses {
public:
    explicit CourseAddresses(const QString &courseFolder);

    const CourseAddressResolver &resolver() const { return m_resolver; }

    // The engine address of the page named NAME (its base for relative links).
    static QUrl pageUrl(const QString &name);
    // What the viewer finds for page-list name NAME, checked as written
    // (before any ".." is folded away), as the viewer checks it.
    Target resolvePageName(const QString &name) const;
    // Where reference `href` (as written) of a page whose address is `base` leads.
    Target resolveRef(const QUrl &base, const QString &href, RefKind kind) const;

    // The resolver's answer for a %-encoded path rooted at the course folder.
    CoursePath resolvePath(const QString &encodedPath) const;

    // A real path inside the course, as a path relative to the course folder.
    QString relative(const QString &realPath) const;

private:
    struct Shard {
        QMutex mutex;
        QHash<QString, CoursePath> paths;
    };
    CourseAddressResolver m_resolver;
    mutable std::array<Shard, 16> m_shards;
};

} // namespace tavenor::checker
