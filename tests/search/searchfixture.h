#pragma once

// A small course on disk for the search tests: outline, page list and pages, loaded through the
// course readers as the main window loads them.

#include "coursecatalog.h"
#include "coursefiles.h"
#include "outlinestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <utility>
#include <vector>

namespace tavenor::search::testing {

struct FixturePage {
    QByteArray outlineLine; // with its indent, in the outline's encoding
    QByteArray pageName;    // the line of paginas.txt
    QByteArray html;        // the file doc/<pageName>, or empty for no file
};

class CourseFixture {
public:
    explicit CourseFixture(std::vector<FixturePage> pages)
        : m_pages(std::move(pages))
    {
        QVERIFY(m_course.isValid() && m_cache.isValid());
        QDir(m_course.path()).mkpath(QStringLiteral("doc"));
        writeCourseFiles();
        for (const FixturePage &p : m_pages) {
            if (!p.html.isEmpty())
                writePage(QString::fromLatin1(p.pageName), p.html);
        }
    }

    QString folder() const { return m_course.path(); }
    QString indexRoot() const { return m_cache.path(); }

    void writeCourseFiles()
    {
        QByteArray outline, list;
        for (const FixturePage &p : m_pages) {
            outline += p.outlineLine + "\r\n";
            list += p.pageName + "\r\n";
        }
        write(QStringLiteral("indices.dat"), outline);
        write(QStringLiteral("paginas.txt"), list);
    }

    void writePage(const QString &name, const QByteArray &html)
    {
        QDir(folder()).mkpath(QFileInfo(QStringLiteral("doc/") + name).path());
        write(QStringLiteral("doc/") + name, html);
    }

    void setOutlineLine(int entry, const QByteArray &line)
    {
        m_pages[size_t(entry)].outlineLine = line;
        writeCourseFiles();
    }

    // The course as the main window has it after loading indices.dat and paginas.txt.
    CourseSnapshot snapshot() const
    {
        course::OutlineStore outline;
        course::openIndex(folder())(outline);
        CourseSnapshot s;
        s.folder = folder();
        s.outline = outlineItems(outline);
        course::loadPages(folder(), s.pages);
        return s;
    }

private:
    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile f(QDir(folder()).filePath(relative));
        QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(relative));
        f.write(bytes);
    }

    QTemporaryDir m_course;
    QTemporaryDir m_cache;
    std::vector<FixturePage> m_pages;
};

} // namespace tavenor::search::testing
