#pragma once

// A small course on disk for the search tests: outline, page list and pages, loaded through the
// course readers as the main window loads them.

#include "coursecatalog.h"
#include "coursesearch.h"
#include "coursefiles.h"
#include "outlinestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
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

// A course's search, with the signals its updates give.
class SearchHarness {
public:
    explicit SearchHarness(const CourseFixture &course)
        : search(std::make_unique<CourseSearch>(course.snapshot(), course.indexRoot()))
        , finished(search.get(), &CourseSearch::updateFinished)
        , progress(search.get(), &CourseSearch::progressChanged)
    {
    }

    // Waits for the update under way; returns the number of pages it had to index.
    int waitForUpdate()
    {
        if (!finished.wait(20000) && finished.isEmpty())
            return -2;
        const QList<QVariant> last = finished.takeLast();
        finished.clear();
        if (!last.at(0).toBool())
            qWarning() << "update failed:" << last.at(1).toString();
        int total = -1;
        for (const QList<QVariant> &p : std::as_const(progress))
            total = p.at(1).toInt();
        progress.clear();
        return total;
    }

    QList<int> entries(const QString &text)
    {
        QList<int> out;
        for (const SearchHit &hit : search->search(text).hits)
            out.append(hit.entry);
        return out;
    }

    std::unique_ptr<CourseSearch> search;
    QSignalSpy finished;
    QSignalSpy progress;
};

} // namespace tavenor::search::testing
