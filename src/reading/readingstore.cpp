/*
 * Keeps one reader's state for one course in a small JSON file whose path the constructor works
 * out once. Loading reads the bytes under a size limit, then checks format, course and contents in
 * turn; a file that fails is renamed out of the way and an empty state comes back. Saving builds
 * the JSON afresh and swaps the complete file into place. An empty file path means that the course
 * folder could not be resolved, and load, save and forget each test for it first. The parsing
 * helpers accept or refuse a whole value and never repair one.
 */
#include "readingstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavenor::reading {

namespace {

constexpr int kFormat = 1;
constexpr qsizetype kMaxText = 4096; // longer page names or titles are not ours

// Reads a regular file of at most `limit` bytes without following a link or blocking on a FIFO
// put in its place. False when it is missing, not a plain file or too large.
bool readSmallFile(const QString &path, qint64 limit, QByteArray &bytes, bool &exists)
{
    exists = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // Any error but a missing file counts as something being there: a link, for instance,
        // makes O_NOFOLLOW fail with ELOOP, and the caller then sets it aside instead of treating
        // the state as new.
        exists = errno != ENOENT;
        return false;
    }
    exists = true;
    struct stat st {};
    // The checks use the open descriptor, not the path, so they describe the same file that is
    // read below even if the name is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit;
    if (ok) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        // Fewer bytes than fstat reported means a read error or a file that shrank, and a
        // cut-short text must not be passed on as whole.
        ok = got == qsizetype(st.st_size);
    }
    ::close(fd);
    return ok;
}

// Writes `bytes` to a new file beside `path` and renames it over `path` once it is complete and
// on disk, so a crash or a full disk leaves the old file whole. (QSaveFile is not used: on a
// write that fails part-way, Qt 6.4 renames the cut-short file into place and reports success.)
bool writeAtomically(const QString &path, const QByteArray &bytes, QString &error)
{
    const QByteArray target = QFile::encodeName(path);
    // The temporary file sits in the same folder because rename cannot cross file systems. mkstemp
    // overwrites the X's in this buffer, so afterwards it holds the real name that the rename and
    // the unlink need.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    qsizetype done = 0;
    // write may take only part of the data, so the loop goes on from `done`; an interrupted call
    // is simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    int failure = done == bytes.size() ? 0 : (errno ? errno : EIO);
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // pointing at a file without its contents.
    if (!failure && ::fsync(fd) != 0)
        failure = errno;
    // close can report a late write error too. It runs whatever happened before, and the first
    // failure is the one kept for the message.
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (!failure && ::rename(temporary.constData(), target.constData()) != 0)
        failure = errno;
    if (failure) {
        error = QString::fromLocal8Bit(std::strerror(failure));
        ::unlink(temporary.constData());
    }
    return !failure;
}

bool placeFrom(const QJsonValue &value, Place &place)
{
    // Success here leaves `place` as it was, which for a default Place is invalid. Callers that
    // need a real place must also test isValid(), as bookmarksFrom does.
    if (value.isUndefined() || value.isNull())
        return true; // nothing remembered yet
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    const QJsonValue entry = o.value(QLatin1String("entry"));
    const QJsonValue page = o.value(QLatin1String("page"));
    const QJsonValue scroll = o.value(QLatin1String("scrollY"));
    if (!entry.isDouble() || !page.isString() || !(scroll.isDouble() || scroll.isUndefined()))
        return false;
    const double e = entry.toDouble(), s = scroll.toDouble(0);
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined. An entry must be whole: 2.5 becomes 2, differs and is refused. A scroll position
    // may have a fraction, which is dropped: 10.7 gives 10.
    if (e < 0 || e > 1e9 || e != double(int(e)) || s < 0 || s > 1e9)
        return false;
    const QString name = page.toString();
    if (name.isEmpty() || name.size() > kMaxText)
        return false;
    place = {int(e), name, int(s)};
    return true;
}

bool bookmarksFrom(const QJsonValue &value, std::vector<Bookmark> &out)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray() || value.toArray().size() > ReadingState::kMaxBookmarks)
        return false;
    for (const QJsonValue &item : value.toArray()) {
        // toObject() on anything but an object gives an empty one, so the lookups are harmless and
        // the test below refuses the item.
        const QJsonObject o = item.toObject();
        Bookmark b;
        const QJsonValue title = o.value(QLatin1String("title"));
        b.added = QDateTime::fromString(o.value(QLatin1String("added")).toString(), Qt::ISODate);
        // One bad bookmark refuses the whole list. `out` may already hold earlier ones by then, so
        // the caller has to discard it on false.
        if (!item.isObject() || !placeFrom(o.value(QLatin1String("place")), b.place) || !b.place.isValid()
            || !title.isString() || title.toString().size() > kMaxText || !b.added.isValid())
            return false;
        b.title = title.toString();
        out.push_back(std::move(b));
    }
    return true;
}

bool namesFrom(const QJsonValue &value, QStringList &out)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray() || value.toArray().size() > ReadingState::kMaxReadPages)
        return false;
    // Empty names and names over the length limit refuse the list as well; duplicates are kept as
    // they come.
    for (const QJsonValue &name : value.toArray()) {
        if (!name.isString() || name.toString().isEmpty() || name.toString().size() > kMaxText)
            return false;
        out.append(name.toString());
    }
    return true;
}

QJsonObject placeJson(const Place &place)
{
    return {{QStringLiteral("entry"), place.entry}, {QStringLiteral("page"), place.page},
            {QStringLiteral("scrollY"), place.scrollY}};
}

} // namespace

ReadingStore::ReadingStore(const QString &stateFolder, const QString &courseFolder)
    : m_course(QFileInfo(courseFolder).canonicalFilePath())
{
    // canonicalFilePath() is empty for a folder that does not exist, and m_file then stays empty
    // too.
    if (m_course.isEmpty())
        return;
    // Hashing the resolved path gives a fixed-length name without separators, and the same one
    // whichever link led to the folder. The first 32 hex digits keep 128 bits of the hash.
    // Changing this derivation would orphan the existing state files.
    const QByteArray key = QCryptographicHash::hash(m_course.toUtf8(), QCryptographicHash::Sha256).toHex();
    m_file = QDir(stateFolder).filePath(QString::fromLatin1(key.left(32)) + QStringLiteral(".json"));
}

QString ReadingStore::defaultStateFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/tavenor/lectura");
}

ReadingState ReadingStore::load(QString *problem) const
{
    ReadingState state;
    if (m_file.isEmpty())
        return state;
    QByteArray bytes;
    bool exists = false;
    if (!readSmallFile(m_file, kMaxFileSize, bytes, exists)) {
        if (exists && problem)
            *problem = setAside(QStringLiteral("no es un archivo legible de tamaño razonable"));
        else if (exists)
            setAside({});
        return state;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    const QJsonObject root = doc.object();
    QString why;
    // The order matters: the format is settled before any other field is interpreted, and
    // toInt(-1) makes a missing or non-numeric format differ from kFormat. The stored course path
    // is compared in full, since the file name holds only a shortened hash.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        why = QStringLiteral("está dañado");
    else if (root.value(QLatin1String("format")).toInt(-1) != kFormat)
        why = QStringLiteral("tiene un formato desconocido");
    else if (root.value(QLatin1String("course")).toString() != m_course)
        why = QStringLiteral("pertenece a otro curso");
    else if (!placeFrom(root.value(QLatin1String("last")), state.last)
             || !bookmarksFrom(root.value(QLatin1String("bookmarks")), state.bookmarks)
             || !namesFrom(root.value(QLatin1String("read")), state.readPages))
        why = QStringLiteral("está dañado");
    if (!why.isEmpty()) {
        const QString message = setAside(why);
        if (problem)
            *problem = message;
        // `state` may be partly filled, for example with a good last place before a bad bookmark,
        // so a fresh one is returned.
        return {};
    }
    return state;
}

bool ReadingStore::save(const ReadingState &state, QString *error) const
{
    if (m_file.isEmpty()) {
        if (error)
            *error = QStringLiteral("La carpeta del curso no existe.");
        return false;
    }
    QJsonObject root{{QStringLiteral("format"), kFormat}, {QStringLiteral("course"), m_course}};
    // Empty parts are left out altogether; load takes a missing key as nothing stored.
    if (state.last.isValid())
        root.insert(QStringLiteral("last"), placeJson(state.last));
    if (!state.bookmarks.empty()) {
        QJsonArray marks;
        // Titles are cut to the length that bookmarksFrom accepts, so a long one does not get the
        // file refused at the next load.
        for (const Bookmark &b : state.bookmarks)
            marks.append(QJsonObject{{QStringLiteral("place"), placeJson(b.place)},
                                     {QStringLiteral("title"), b.title.left(kMaxText)},
                                     {QStringLiteral("added"), b.added.toUTC().toString(Qt::ISODate)}});
        root.insert(QStringLiteral("bookmarks"), marks);
    }
    if (!state.readPages.isEmpty())
        root.insert(QStringLiteral("read"), QJsonArray::fromStringList(state.readPages.mid(0, ReadingState::kMaxReadPages)));
    // The result is not checked here: without the folder, creating the temporary file fails and
    // that error is reported.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QString why;
    if (writeAtomically(m_file, QJsonDocument(root).toJson(QJsonDocument::Compact), why))
        return true;
    if (error)
        *error = why;
    return false;
}

bool ReadingStore::forget() const
{
    // A failed removal still counts as success when no file is there.
    return m_file.isEmpty() || QFile::remove(m_file) || !QFileInfo::exists(m_file);
}

QString ReadingStore::setAside(const QString &why) const
{
    const QString aside = m_file + QStringLiteral(".apartado-")
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    // A link or anything else in the file's place is renamed like a file: never followed.
    if (::rename(QFile::encodeName(m_file).constData(), QFile::encodeName(aside).constData()) != 0)
        return QStringLiteral("El registro de lectura de este curso (%1) %2 y no se ha usado.").arg(m_file, why);
    // The two-argument arg() fills both places in one pass, so a "%1" inside the path is not taken
    // for a placeholder.
    return QStringLiteral("El registro de lectura de este curso %1; se ha apartado como %2 y se empieza de nuevo.")
        .arg(why, aside);
}

} // namespace tavenor::reading
