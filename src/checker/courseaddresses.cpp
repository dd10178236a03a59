#include "courseaddresses.h"

namespace tavenor::checker {

namespace {

const QString kCourseBase = QStringLiteral("tavenor://curso/doc/");

// The clean-up a browser applies to an address before parsing it: leading and
// trailing blanks and controls dropped, tabs and line breaks removed, and a
// backslash before the query or fragment read as a slash.
QString cleanAddress(const QString &href)
{
    QString s;
    s.reserve(href.size());
    for (QChar c : href)
        if (c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    s = s.mid(begin, end - begin);
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('?') || s.at(i) == QLatin1Char('#'))
            break;
        if (s.at(i) == QLatin1Char('\\'))
            s[i] = QLatin1Char('/');
    }
    return s;
}

void setFragment(Target &t, const QUrl &url)
{
    t.hasFragment = url.hasFragment();
    t.fragment = url.fragment(QUrl::FullyDecoded);
}

} // namespace

CourseAddresses::CourseAddresses(const QString &courseFolder)
    : m_resolver(courseFolder)
{
}

QUrl CourseAddresses::pageUrl(const QString &name)
{
    return QUrl(kCourseBase + name, QUrl::TolerantMode).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

Target CourseAddresses::resolvePageName(const QString &name) const
{
    Target t;
    t.kind = Target::Kind::Course;
    // The viewer checks "doc/NAME" up to the query or fragment, as written.
    const QString written = (QStringLiteral("doc/") + name).section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    t.path = resolvePath(written);
    t.url = pageUrl(name);
    const qsizetype hash = name.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        t.hasFragment = true;
        t.fragment = QUrl::fromPercentEncoding(name.mid(hash + 1).toUtf8());
    }
    return t;
}

Target CourseAddresses::resolveRef(const QUrl &base, const QString &href, RefKind kind) const
{
    Target t;
    const QString clean = cleanAddress(href);
    if (clean.isEmpty())
        return t; // the page itself
    const QUrl url = base.resolved(QUrl(clean, QUrl::TolerantMode));
    const QString scheme = url.scheme().toLower();

    if (scheme == QLatin1String("tavenor") && url.host() == QLatin1String("curso")) {
        // A reference to an anchor of the page itself needs no file.
        if (clean.startsWith(QLatin1Char('#'))) {
            t.kind = Target::Kind::Course;
            t.url = base;
            t.path = resolvePath(base.path(QUrl::FullyEncoded));
            setFragment(t, url);
            return t;
        }
        t.kind = Target::Kind::Course;
        t.url = url; // its query and fragment play no part as a base
        t.path = resolvePath(url.path(QUrl::FullyEncoded));
        setFragment(t, url);
        return t;
    }
    if (scheme == QLatin1String("file")) {
        // Clicked links to the course's own "file:///doc/..." are followed in
        // the course; the engine loads no other file address.
        const QString path = url.path(QUrl::FullyEncoded);
        if (kind == RefKind::Link && url.host().isEmpty()
            && path.startsWith(QLatin1String("/doc/"), Qt::CaseInsensitive)) {
            t.kind = Target::Kind::Course;
            t.url = QUrl(QStringLiteral("tavenor://curso") + path);
            t.path = resolvePath(path);
            setFragment(t, url);
            return t;
        }
        t.kind = Target::Kind::Refused;
        return t;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        // The reader's browser opens a clicked one; the viewer loads nothing from the network.
        t.kind = kind == RefKind::Link ? Target::Kind::External : Target::Kind::Refused;
        return t;
    }
    if (scheme == QLatin1String("javascript") || scheme == QLatin1String("data") || scheme == QLatin1String("blob")
        || scheme == QLatin1String("about"))
        return t;
    t.kind = Target::Kind::Refused;
    return t;
}

CoursePath CourseAddresses::resolvePath(const QString &path) const
{
    // Leading slashes make no difference to the resolver: "/doc/a" is "doc/a".
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == QLatin1Char('/'))
        ++start;
    const QString encodedPath = path.mid(start);
    Shard &shard = m_shards[qHash(encodedPath) % m_shards.size()];
    {
        QMutexLocker lock(&shard.mutex);
        const auto it = shard.paths.constFind(encodedPath);
        if (it != shard.paths.constEnd())
            return *it;
    }
    const CoursePath found = m_resolver.resolve(encodedPath);
    QMutexLocker lock(&shard.mutex);
    shard.paths.insert(encodedPath, found);
    return found;
}

QString CourseAddresses::relative(const QString &realPath) const
{
    const QString &root = m_resolver.root();
    if (realPath.startsWith(root + QLatin1Char('/')))
        return realPath.mid(root.size() + 1);
    if (root == QLatin1String("/") && realPath.startsWith(QLatin1Char('/')))
        return realPath.mid(1);
    return realPath;
}

} // namespace tavenor::checker
