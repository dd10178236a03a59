#pragma once

#include <QString>

#include <memory>

namespace tavenor {

// Where a path inside the course leads.
struct CoursePath {
    enum class Kind {
        File,      // a regular file inside the course folder
        Directory, // a folder inside the course folder (never listed)
        Missing,   // nothing there; `path` is where it was looked for
        Special,   // a FIFO, device or socket: never read
        Outside,   // leaves the course folder (by "..", a link, or an invalid name)
    };
    Kind kind = Kind::Outside;
    QString path;                  // the real path (File, Directory, Special) or the one looked for (Missing)
    bool caseInsensitive = false;  // some part of the name matched only without regard to case
};

// Turns the path of an address (rooted at the course folder, still
// %-encoded as it stands in the address) into a real file of the course.
// %-escapes are decoded exactly once, a backslash separates folders like a
// slash, "." and ".." are applied, a name that does not exist exactly is
// looked up without regard to case (exact names first), links are followed,
// and the real result must lie inside the real course folder.
// Plain C++ over the file system: the viewer and the course checker share it.
class CourseAddressResolver {
public:
    explicit CourseAddressResolver(const QString &courseFolder);

    // The course folder as a real path ("" when it does not exist).
    const QString &root() const { return m_root; }

    CoursePath resolve(const QString &encodedPath) const;

    // Opens a file resolve() found (kind File) for reading, relative to the
    // course folder opened once at construction: following no link (the
    // resolved path has none), never blocking, only a regular file. A folder
    // or link swapped in since resolve() makes it fail; -1 with errno then.
    int openFile(const CoursePath &file) const;

    // Opens `relative` ("doc/a.htm": names inside the course, as written,
    // case and links not looked at) the same way.
    int openRelative(const QString &relative) const;

    // The names of `encodedPath` as the resolver walks them: %-escapes
    // decoded once, backslashes as separators, "." and ".." applied, joined
    // by "/" without a leading one. Empty with `ok` false when ".." climbs
    // above the root or a NUL is named. Looks at no file.
    static QString lexicalPath(const QString &encodedPath, bool *ok = nullptr);

    // Decodes %-escapes once: UTF-8 when the bytes are UTF-8, else Windows-1252
    // (the code page of pages written on Windows).
    static QString decodePercent(const QString &encoded);

private:
    QString m_root;
    std::shared_ptr<const int> m_rootFd; // the course folder, open since construction
};

} // namespace tavenor
