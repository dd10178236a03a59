#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavenor::reading {

// Where the reader was: the outline entry and the page it named when it was shown (a page-list
// name, fragment included), and how far down the page was scrolled.
struct Place {
    int entry = -1;
    QString page;
    int scrollY = 0;

    bool isValid() const { return entry >= 0 && !page.isEmpty(); }
};

// A page the reader marked to come back to, under a name of their own.
struct Bookmark {
    Place place;
    QString title;
    QDateTime added; // UTC
};

// What the program remembers of one reader in one course.
struct ReadingState {
    Place last;
    std::vector<Bookmark> bookmarks; // in the order they were added
    QStringList readPages;           // page-list names of the entries the reader has shown

    // More are not kept: the file stays small.
    static constexpr int kMaxBookmarks = 2000;
    static constexpr int kMaxReadPages = 100000;
};

// The reader's state for one course folder, kept in one small file of its own under the user's
// data folder. The file's name is derived from the course folder's real path alone, so nothing a
// course contains can name, read or write another course's state. Writes are atomic: a crash or
// a full disk leaves the old file whole. Reads trust nothing: a file that is damaged, too large or
// made for another course is set aside (renamed) and an empty state is used instead.
class ReadingStore {
public:
    ReadingStore(const QString &stateFolder, const QString &courseFolder);

    // The default folder for the state files: "tavenor/lectura" under the user's data folder.
    static QString defaultStateFolder();

    // The state file of this course ("" when the course folder does not exist).
    QString filePath() const { return m_file; }

    // The stored state; an empty one when there is none. When the file had to be set aside,
    // `problem` (if given) gets a Spanish sentence saying so and where it went.
    ReadingState load(QString *problem = nullptr) const;

    // Replaces the stored state. On failure returns false, `error` (if given) says why, and the
    // file on disk is the one there was before.
    bool save(const ReadingState &state, QString *error = nullptr) const;

    // Removes the stored state. True when no state file is left.
    bool forget() const;

    // State files larger than this are never read.
    static constexpr qint64 kMaxFileSize = 16 << 20;

private:
    QString setAside(const QString &why) const;

    QString m_course; // the course folder's real path
    QString m_file;
};

} // namespace tavenor::reading
