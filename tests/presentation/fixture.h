#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

// A scratch course folder, made the current directory for its lifetime,
// holding a copy of the course's presentation video.
class CourseFolder {
public:
    CourseFolder() : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
    }
    ~CourseFolder() { QDir::setCurrent(m_previous); }

    static QString videoSource()
    {
        return QStringLiteral(TAVENOR_SOURCE_DIR "/course/Present.avi");
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    bool copyVideo(const QString &name) const
    {
        return QFile::copy(videoSource(), path(name));
    }

    bool write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

// How many different colours an image holds (a picture, not a flat panel).
inline int colourCount(const QImage &image, int enough = 64)
{
    QSet<QRgb> seen;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            seen.insert(img.pixel(x, y));
            if (seen.size() >= enough)
                return int(seen.size());
        }
    return int(seen.size());
}
