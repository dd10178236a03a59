#pragma once

#include "coursecatalog.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace tavenor::search {

// Brings a course index up to date with the course: finds the pages added, changed (size, time
// or outline titles) and removed, and indexes just those, committing as it goes so that searches
// see the pages indexed so far. Lives in a worker thread; talks by signals.
class IndexBuilder final : public QObject {
    Q_OBJECT
public:
    IndexBuilder(QString folder, const std::atomic_bool *cancel);

    // One up-to-date check and update. Emits catalogReady, progress (0..total), committed after
    // each part written, and finished at the end (not when cancelled). `discardFirst` throws the
    // index away first (a search found it damaged).
    void update(const CourseSnapshot &course, bool discardFirst = false);

Q_SIGNALS:
    void catalogReady(std::shared_ptr<const tavenor::search::CourseCatalog> catalog);
    void progress(int done, int total);
    void committed();
    void reset(); // the index was thrown away and started afresh
    void finished(bool ok, const QString &message);

private:
    bool run(const CourseSnapshot &course);

    QString m_folder;
    const std::atomic_bool *m_cancel;
};

} // namespace tavenor::search
