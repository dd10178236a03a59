#pragma once

#include <QIODevice>
#include <QString>

namespace tavenor::course {

// A read-only random-access file over a POSIX descriptor that keeps the errno of its failed open or read.
// QFile reports failures as its own error enum and strings; the page list's error texts are
// chosen by the system's error code, so the loader reads through this device instead.
class PosixFile final : public QIODevice {
public:
    explicit PosixFile(const QString &path);
    ~PosixFile() override;

    // Why an open was refused although the system opened the file.
    enum class Refusal { None, Directory, NotRegular, TooLarge };

    // Opens a regular file of at most `maxSize` bytes for reading. False with lastErrno() set
    // when the system's open fails, or with refusal() set when the file is a directory, not a
    // regular file (a FIFO, a device: opened without blocking and never read; a link out of the
    // folder the name is in), or larger than `maxSize`. No link is followed out of that folder,
    // nor one swapped in while the file is opened (see openRegularFile). Reading also stops
    // with an error (EFBIG) past `maxSize`, should the file grow. Other readers may hold the file open at the same time.
    bool openForReading(qint64 maxSize);
    void close() override;
    qint64 size() const override;
    bool seek(qint64 pos) override;

    // The errno of the last failed open or read, 0 when none failed.
    int lastErrno() const { return m_errno; }
    // The open descriptor, -1 when closed.
    int descriptor() const { return m_fd; }
    Refusal refusal() const { return m_refusal; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QString m_path;
    int m_fd = -1;
    int m_errno = 0;
    Refusal m_refusal = Refusal::None;
    qint64 m_maxSize = 0;
    qint64 m_read = 0;
};

} // namespace tavenor::course
