#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>

namespace tavenor::exporting {

class CourseExport;

// The progress of an export beside the window, which stays usable:
// "Página 12 de 340", the time left once it can be told, and "Cancelar",
// which stops the export. It closes itself when the export ends.
class ExportProgress final : public QProgressDialog {
    Q_OBJECT
public:
    ExportProgress(CourseExport *job, const QString &caption, QWidget *parent);

    // "Página 12 de 340" and, from a few pages on, "quedan unos 3 min".
    static QString progressText(int done, int total, qint64 elapsedMs);

private:
    void update(int done, int total);

    QElapsedTimer m_clock;
};

} // namespace tavenor::exporting
