/*
 * Turns a percent-encoded address into a place inside the course folder, and opens files there.
 * Resolving decodes the address, settles "." and ".." on the text alone, walks the names on disk,
 * then follows links and checks where the real path lies. That answer is a snapshot of the disk,
 * so opening does not rely on it: the path is made relative again and opened beneath a folder
 * descriptor held since construction, with links refused.
 */
#include "courseaddress.h"

#include "beneathopen.h"
#include "cp1252.h"
#include "folderlisting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavenor {

namespace {

// The entry of `folder` named `name`: the exact name when it exists, else the
// first (in sorted order) that differs only by case; empty when there is none.
QString findEntry(const QString &folder, const QString &name, bool &caseInsensitive)
{
    // exists() follows links and is false for a dangling one; isSymLink() still counts it as
    // found, so that resolve() can report it missing under its own name.
    if (QFileInfo::exists(folder + QLatin1Char('/') + name) || QFileInfo(folder + QLatin1Char('/') + name).isSymLink())
        return name;
    QString entry = caseInsensitiveEntry(folder, name);
    if (!entry.isEmpty())
        caseInsensitive = true;
    return entry;
}

bool inside(const QString &path, const QString &root)
{
    if (path.isEmpty())
        return false;
    if (root == QLatin1String("/") || path == root)
        return true;
    // The paths differ here, so one that starts with root is longer and the index is valid. With
    // root "/c/course", "/c/course2/a" has "2" at that place and is outside.
    return path.startsWith(root) && path.at(root.size()) == QLatin1Char('/');
}

} // namespace

CourseAddressResolver::CourseAddressResolver(const QString &courseFolder)
    : m_root(QFileInfo(courseFolder).canonicalFilePath())
{
    if (m_root.isEmpty())
        return;
    const int fd = ::open(QFile::encodeName(m_root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // If the open failed, m_rootFd stays null and openRelative answers ENOENT. Otherwise the last
    // owner of the pointer closes the descriptor.
    if (fd >= 0)
        m_rootFd = std::shared_ptr<const int>(new int(fd), [](const int *p) {
            ::close(*p);
            delete p;
        });
}

int CourseAddressResolver::openFile(const CoursePath &file) const
{
    // The root itself is refused as well, since it leaves no relative name to open.
    if (file.kind != CoursePath::Kind::File || !inside(file.path, m_root) || file.path == m_root) {
        errno = ENOENT;
        return -1;
    }
    // Root "/" already ends in the slash that other roots need skipped.
    const QString relative = m_root == QLatin1String("/") ? file.path.mid(1) : file.path.mid(m_root.size() + 1);
    return openRelative(relative);
}

int CourseAddressResolver::openRelative(const QString &relative) const
{
    if (!m_rootFd) {
        errno = ENOENT;
        return -1;
    }
    return course::openRegularBeneath(*m_rootFd, QFile::encodeName(relative));
}

QString CourseAddressResolver::decodePercent(const QString &encoded)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toUtf8());
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs on assignment to the QString, so hasError() means something only after
    // this line.
    const QString text = toUtf16(bytes);
    if (!toUtf16.hasError())
        return text;
    // One invalid sequence sends all the bytes here: "%C3%B1" is valid UTF-8, a lone "%F1" is not.
    return cp1252::decode(bytes);
}

QString CourseAddressResolver::lexicalPath(const QString &encodedPath, bool *ok)
{
    if (ok)
        *ok = false;
    QString decoded = decodePercent(encodedPath);
    if (decoded.contains(QChar(0)))
        return {};
    // Done after decoding, so "%5C" separates names too.
    decoded.replace(QLatin1Char('\\'), QLatin1Char('/'));

    // Apply "." and ".." to the names; climbing above the course folder leaves it.
    QStringList names;
    for (const QString &name : decoded.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            // "a/../b" becomes "b", but "a/../../b" finds no name left to remove and fails.
            if (names.isEmpty())
                return {};
            names.removeLast();
            continue;
        }
        names.append(name);
    }
    // An empty result with ok set is the course folder itself; only ok tells it from a failure.
    if (ok)
        *ok = true;
    return names.join(QLatin1Char('/'));
}

CoursePath CourseAddressResolver::resolve(const QString &encodedPath) const
{
    CoursePath result;
    if (m_root.isEmpty())
        return result;

    bool ok = false;
    const QString lexical = lexicalPath(encodedPath, &ok);
    if (!ok)
        return result;
    const QStringList names = lexical.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    // Walk down, matching each name exactly or else without regard to case.
    QString path = m_root;
    for (int i = 0; i < names.size(); ++i) {
        const QString entry = findEntry(path, names.at(i), result.caseInsensitive);
        if (entry.isEmpty()) {
            // Say "missing" only of places inside the course.
            if (!inside(QFileInfo(path).canonicalFilePath(), m_root))
                return result;
            // The part found keeps its spelling on disk, the rest that of the address: "img/x.png"
            // with only "Img" there gives "Img/x.png" below the root.
            const QStringList rest = names.mid(i);
            result.kind = CoursePath::Kind::Missing;
            result.path = path + QLatin1Char('/') + rest.join(QLatin1Char('/'));
            return result;
        }
        path += QLatin1Char('/') + entry;
    }

    // Follow links and check where the real path lies.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) { // a dangling link
        result.kind = CoursePath::Kind::Missing;
        result.path = path;
        return result;
    }
    // A link that leads out of the course leaves the kind and path as constructed.
    if (!inside(real, m_root))
        return result;

    struct stat st {};
    if (::stat(QFile::encodeName(real).constData(), &st) != 0) {
        result.kind = CoursePath::Kind::Missing;
        result.path = path;
        return result;
    }
    // The real path is stored, not the one walked, because openFile follows no links and would
    // fail on a name reached through one.
    result.path = real;
    if (S_ISREG(st.st_mode))
        result.kind = CoursePath::Kind::File;
    else if (S_ISDIR(st.st_mode))
        result.kind = CoursePath::Kind::Directory;
    else
        result.kind = CoursePath::Kind::Special;
    return result;
}

} // namespace tavenor
