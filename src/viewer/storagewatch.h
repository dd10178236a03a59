#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

namespace tavenor {

// Watches what a course's pages store on disk (local storage, IndexedDB,
// caches, files) while the program runs: a moment after each write the
// folder is measured, and overLimit() is told while it holds more than the
// limit. The kernel tells of the writes (inotify), so a course that stores
// nothing costs nothing; the visited-link file, written at every page
// switch, is not what a page stores and does not count.
class StorageWatch : public QObject {
    Q_OBJECT

public:
    StorageWatch(const QString &folder, qint64 limit, QObject *parent = nullptr);
    ~StorageWatch() override;

    // Bytes the course's pages have stored, the visited links left out.
    static qint64 storedBytes(const QString &folder);

signals:
    void overLimit();

private:
    void watchTree(const QString &folder);
    void readEvents();
    void measure();

    QString m_folder;
    qint64 m_limit;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, QString> m_folders; // inotify watch → folder
    QTimer m_settle;
};

} // namespace tavenor
