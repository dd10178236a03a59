/*
 * Gives a test a throwaway course on disk: writeCourse composes the outline and the page list, and
 * write puts each file in the temporary folder. The folder is deleted with the fixture, so declare
 * the fixture before the window that reads it.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A course folder in a temporary directory.
class CourseFixture {
public:
    CourseFixture() = default;

    QString path() const { return m_dir.path(); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        // Folders are not created here: a name such as doc/present.htm needs its folder made
        // first.
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture %s", qPrintable(name));
        file.write(bytes);
    }

    // Writes indices.dat from "\t"-indented lines and a page list p<n>.htm.
    void writeCourse(const QList<QByteArray> &lines, int pages = -1) const
    {
        QByteArray outline, pageList;
        for (const QByteArray &line : lines)
            outline += line + "\r\n";
        // A negative count means one page per line: four lines give p0.htm to p3.htm.
        if (pages < 0)
            pages = int(lines.size());
        for (int i = 0; i < pages; ++i)
            pageList += "p" + QByteArray::number(i) + ".htm\r\n";
        write(QStringLiteral("indices.dat"), outline);
        write(QStringLiteral("paginas.txt"), pageList);
    }

private:
    QTemporaryDir m_dir;
};
