// Whole exports through the real page engine: the PDF read back with poppler's
// pdftotext and pdfinfo (text, order, page numbers, title) and with qpdf
// (outline and link targets); cancelling, a hung page, an unwritable place.
#include "../navigator/coursefixture.h"
#include "courseexport.h"
#include "enginepages.h"
#include "exportplan.h"
#include "outline.h"
#include "pagelist.h"
#include "pageview.h"
#include "pdfreadback.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>


#include <memory>

using namespace tavenor;
using namespace tavenor::exporting;
using namespace pdfreadback;

namespace {

QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title + "</title></head><body>" + body
           + "</body></html>";
}

} // namespace

class ExportTest : public QObject {
    Q_OBJECT

    CourseFixture course;
    QTemporaryDir out;
    std::unique_ptr<PageView> view;
    course::OutlineStore outline;
    course::PageList pages;

    ExportResult run(int root, const QString &target, std::function<void(CourseExport &, int done)> onProgress = {})
    {
        PageRenderer::Limits limits;
        limits.loadMs = 10000; // the hung page costs this long
        CourseExport job(planExport(outline, pages, root), target, enginePages(view.get()));
        job.setLimits(limits);
        ExportResult result;
        bool finished = false;
        connect(&job, &CourseExport::finished, this, [&](const ExportResult &r) {
            result = r;
            finished = true;
        });
        if (onProgress)
            connect(&job, &CourseExport::progress, this, [&](int done, int, const QString &) { onProgress(job, done); });
        job.start();
        if (!QTest::qWaitFor([&] { return finished; }, 120000))
            qWarning("the export did not end");
        return result;
    }

private slots:
    void initTestCase()
    {
        QString longBody = QStringLiteral("<h1>PAGINA-LARGA</h1>");
        for (int i = 0; i < 150; ++i)
            longBody += QStringLiteral("<p>Párrafo %1 de una página larga.</p>").arg(i);
        QDir(course.path()).mkdir(QStringLiteral("doc"));
        course.write(QStringLiteral("doc/a.htm"), page("Curso de prueba", "<h1>PAGINA-ALFA</h1>"));
        course.write(QStringLiteral("doc/l1.htm"), page("Uno", "<h1>PAGINA-UNO</h1><h2 id='resumen'>Resumen</h2>"));
        course.write(QStringLiteral("doc/l2.htm"),
                     page("Dos", "<style>html { background: #ffe0e0 }</style><h1>PAGINA-DOS</h1><p><a href='l1.htm#resumen'>ver el resumen</a></p>"
                                 "<p><a href='b.htm'>ver el tema B</a></p><p><a href='https://example.org/'>la red</a></p>"));
        course.write(QStringLiteral("doc/long.htm"), page("Larga", longBody.toUtf8() + "<p>FIN-LARGA</p>"));
        // It tries to show files from outside the course: printed, they must not be there.
        course.write(QStringLiteral("doc/b.htm"),
                     page("Be", "<h1>PAGINA-BE</h1><iframe src='file:///etc/passwd'></iframe>"
                                "<iframe src='../../../../../../etc/passwd'></iframe><iframe src='/etc/passwd'></iframe>"));
        // Its script never returns: the page never finishes loading.
        course.write(QStringLiteral("doc/hang.htm"), page("Colgada", "<script>for (;;) {}</script><p>PAGINA-COLGADA</p>"));
        course.write(QStringLiteral("doc/after.htm"), page("Después", "<h1>PAGINA-DESPUES</h1>"));
        course.write(QStringLiteral("indices.dat"),
                     "Tema A\r\n\tLección 1\r\n\tLección 2\r\n\tRepaso\r\n\tLarga\r\nTema B\r\nColgada\r\n\tDespués\r\n");
        course.write(QStringLiteral("paginas.txt"),
                     "a.htm\r\nl1.htm\r\nl2.htm\r\nl1.htm#resumen\r\nlong.htm\r\nb.htm\r\nhang.htm\r\nafter.htm\r\n");
        course::buildOutlineFromBytes(QByteArray("Tema A\n\tLección 1\n\tLección 2\n\tRepaso\n\tLarga\nTema B\nColgada\n\tDespués\n"), outline);
        for (const char *name : {"a.htm", "l1.htm", "l2.htm", "l1.htm#resumen", "long.htm", "b.htm", "hang.htm", "after.htm"})
            pages.append(name);
        view.reset(createPageView(course.path()));
    }

    void cleanupTestCase() { view.reset(); }

    // A chapter: its pages in document order, each once, numbered at their
    // foot; the outline as the course's; a link to a page inside the chapter
    // leads to it, one to a page outside leads nowhere, a web link stays.
    void chapterReadsBack()
    {
        const QString pdf = out.filePath(QStringLiteral("tema-a.pdf"));
        const ExportResult result = run(0, pdf);
        QCOMPARE(int(result.status), int(ExportResult::Status::Done));
        QVERIFY2(result.notes.isEmpty(), qPrintable(result.notes.join(QLatin1Char('\n'))));
        QCOMPARE(infoField(pdf, QStringLiteral("Title")), QStringLiteral("Tema A"));
        const int count = infoField(pdf, QStringLiteral("Pages")).toInt();
        QCOMPARE(count, result.pdfPages);
        QVERIFY2(count >= 5, qPrintable(QString::number(count))); // the long page takes more than one

        const QString text = textOf(pdf);
        qsizetype last = -1;
        for (const char *marker : {"PAGINA-ALFA", "PAGINA-UNO", "PAGINA-DOS", "PAGINA-LARGA", "FIN-LARGA"}) {
            const QString m = QLatin1String(marker);
            QCOMPARE(text.count(m), 1);
            QVERIFY2(text.indexOf(m) > last, marker);
            last = text.indexOf(m);
        }
        QVERIFY(!text.contains(QLatin1String("PAGINA-BE")));
        for (int n = 1; n <= count; ++n) {
            QStringList lines = textOf(pdf, n).split(QLatin1Char('\n'));
            lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
            QVERIFY(!lines.isEmpty());
            QCOMPARE(lines.last().trimmed(), QString::number(n));
        }

        QCOMPARE(outlineOf(pdf), (QStringList{QStringLiteral("0 Tema A -> 0"), QStringLiteral("1 Lección 1 -> 1"),
                                              QStringLiteral("1 Lección 2 -> 2"), QStringLiteral("1 Repaso -> 1"),
                                              QStringLiteral("1 Larga -> 3")}));
        QCOMPARE(linksOf(pdf, 2), (QStringList{QStringLiteral("https://example.org/"), QStringLiteral("none"),
                                               QStringLiteral("page 1")}));
        // Paper stays white behind a page without a colour of its own (the screen shows grey
        // there); a page's own colour is printed.
        for (const auto &[number, colour] : {std::pair(1, QColor(Qt::white)), std::pair(3, QColor(0xff, 0xe0, 0xe0))}) {
            const QImage drawn = pageImage(pdf, number);
            QVERIFY(!drawn.isNull());
            QCOMPARE(drawn.pixelColor(drawn.width() / 2, drawn.height() * 3 / 5), colour);
        }
    }

    // The whole course: links reach across chapters, the title is the first
    // page's, a page that hangs is left out with a note while the pages after
    // it are printed, and nothing outside the course is printed.
    void wholeCourseWithAHungPage()
    {
        const QString pdf = out.filePath(QStringLiteral("curso.pdf"));
        const ExportResult result = run(-1, pdf);
        QCOMPARE(int(result.status), int(ExportResult::Status::Done));
        QVERIFY2(result.notes.size() == 1, qPrintable(result.notes.join(QLatin1Char('\n'))));
        QVERIFY2(result.notes.first().contains(QLatin1String("hang.htm")), qPrintable(result.notes.first()));
        QCOMPARE(infoField(pdf, QStringLiteral("Title")), QStringLiteral("Curso de prueba"));
        const QString text = textOf(pdf);
        QVERIFY2(text.contains(QStringLiteral("Página omitida: hang.htm")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("PAGINA-COLGADA")));
        QVERIFY(!text.contains(QLatin1String("root:")));
        QVERIFY(text.indexOf(QLatin1String("PAGINA-BE")) < text.indexOf(QStringLiteral("Página omitida")));
        QVERIFY(text.indexOf(QStringLiteral("Página omitida")) < text.indexOf(QLatin1String("PAGINA-DESPUES")));
        const QStringList marks = outlineOf(pdf);
        QCOMPARE(marks.size(), 8);
        const int bPage = marks[5].section(QStringLiteral("-> "), 1).toInt();
        QCOMPARE(marks[5], QStringLiteral("0 Tema B -> %1").arg(bPage));
        QVERIFY(linksOf(pdf, 2).contains(QStringLiteral("page %1").arg(bPage)));
    }

    void cancelLeavesNoFile()
    {
        const QString pdf = out.filePath(QStringLiteral("cancelado.pdf"));
        const ExportResult result = run(-1, pdf, [](CourseExport &job, int done) {
            if (done == 2)
                job.cancel();
        });
        QCOMPARE(int(result.status), int(ExportResult::Status::Cancelled));
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral(".cancelado*")}, QDir::Hidden | QDir::Files), QStringList());
    }

    void unwritablePlaceFails()
    {
        const QString pdf = out.filePath(QStringLiteral("no/existe/x.pdf"));
        const ExportResult result = run(0, pdf);
        QCOMPARE(int(result.status), int(ExportResult::Status::Failed));
        QVERIFY2(result.error.startsWith(QLatin1String("No se puede escribir")), qPrintable(result.error));
        QVERIFY(!QFileInfo::exists(pdf));
    }
};

int main(int argc, char **argv)
{
    preparePageEngine();
    QApplication app(argc, argv);
    ExportTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "export_test.moc"
