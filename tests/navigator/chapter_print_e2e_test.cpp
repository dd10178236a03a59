// A chapter printed through a real CUPS server as one job titled by the
// chapter's text, its pages in document order; and where the commands are.
// Needs a default queue (scripts/start-printing.sh).
#include "coursefixture.h"
#include "courseexport.h"
#include "errorreport.h"
#include "handler.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "pageview.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cups/cups.h>

using namespace tavenor;

namespace {

// At 59 characters this is longer than the 31 that chapterIsOneJob compares, so the test also
// covers a shortened title; the accented letter makes it one byte longer in UTF-8.
const QByteArray Chapter = "Capítulo primero: los planetas interiores del sistema solar";

int run(const QString &program, const QStringList &args) { return QProcess::execute(program, args); }

// The jobs on `queue` newer than `after`: id and title.
QList<std::pair<int, QString>> jobsAfter(const char *queue, int after)
{
    // The 0 asks for the jobs of every user, and CUPS_WHICHJOBS_ALL includes finished ones. A
    // failed query returns -1, so the loop is skipped and the list comes back empty.
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    QList<std::pair<int, QString>> found;
    for (int i = 0; i < n; ++i)
        if (jobs[i].id > after)
            found.append({jobs[i].id, QString::fromUtf8(jobs[i].title)});
    // The titles were copied into QStrings above, so nothing in `found` points into the freed
    // array.
    cupsFreeJobs(n, jobs);
    return found;
}

// CUPS job ids start at 1, so 0 stands for a queue without jobs, and passing it on to jobsAfter
// then excludes none.
int newestJobId(const char *queue)
{
    int newest = 0;
    for (const auto &job : jobsAfter(queue, 0))
        newest = std::max(newest, job.first);
    return newest;
}

} // namespace

class ChapterPrintTest : public QObject {
    Q_OBJECT

    CourseFixture course;
    std::unique_ptr<TForm1> form;
    // Filled by the error sink; an empty list means that no step so far has reported an error.
    QStringList reports;
    QByteArray queue;

private slots:
    void initTestCase()
    {
        QDir(course.path()).mkdir(QStringLiteral("doc"));
        course.write(QStringLiteral("doc/present.htm"), "<html><body>Portada</body></html>");
        const QList<QByteArray> bodies{"MERCURIO-CAPITULO", "VENUS-PAGINA", "TIERRA-PAGINA", "MERCURIO-CAPITULO", "MARTE-FUERA"};
        for (int i = 0; i < bodies.size(); ++i)
            course.write(QStringLiteral("doc/p%1.htm").arg(i), "<html><body><h1>" + bodies[i] + "</h1></body></html>");
        // Entry 3 names the chapter's own page again: it is printed once.
        course.write(QStringLiteral("indices.dat"), Chapter + "\r\n\tVenus\r\n\tTierra\r\n\tOtra vez\r\nMarte\r\n");
        // Line n here is the page of entry n in indices.dat: entries 0 and 3 both lead to p0.htm.
        // Marte, entry 4, is not indented, so it lies outside chapter 0.
        course.write(QStringLiteral("paginas.txt"), "p0.htm\r\np1.htm\r\np2.htm\r\np0.htm\r\np4.htm\r\n");

        // Installed before the window is built, so that errors from building and loading are
        // collected too.
        ErrorReport::setSink([this](const QString &t) { reports.append(t); });
        TForm1Parts parts;
        parts.courseFolder = course.path();
        parts.view = createPageView(course.path());
        form = std::make_unique<TForm1>(std::move(parts));
        runHandler([this] { form->LoadIndex(); form->LoadPages(); });
    }

    void cleanupTestCase()
    {
        // The window goes first, while its errors still have a sink; the sink captures this object
        // and must not outlive it.
        form.reset();
        ErrorReport::setSink({});
    }

    void commandsBesideThePrintCommand()
    {
        const QList<QAction *> file = form->Archivo1->actions();
        QCOMPARE(file.value(0)->text(), QStringLiteral("&Imprimir"));
        // value() gives null past the end, so a menu that is too short fails the comparison
        // instead of reading out of range.
        QCOMPARE(file.value(1), form->ImprimirCapitulo1);
        QCOMPARE(file.value(2), form->ExportarPDF1);
        QCOMPARE(form->ImprimirCapitulo1->text(), QStringLiteral("Imprimir &capítulo…"));
        QCOMPARE(form->ExportarPDF1->text(), QStringLiteral("Exportar como &PDF…"));
        QStringList entryMenu;
        for (QAction *a : form->EntryMenu1->actions())
            entryMenu << a->text();
        QCOMPARE(entryMenu, (QStringList{QStringLiteral("Imprimir &capítulo…"), QStringLiteral("Exportar como &PDF…")}));
        QCOMPARE(form->TreeView1()->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void chapterIsOneJob()
    {
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            QSKIP("No default CUPS destination: start one with scripts/start-printing.sh");
        // Copied because the name belongs to `dest`, which is freed next.
        queue = dest->name;
        cupsFreeDests(1, dest);
        // A stopped queue keeps the job and its document in the spool.
        QCOMPARE(run(QStringLiteral("cupsdisable"), {QString::fromUtf8(queue)}), 0);
        // Runs on an early return from a failed check too. The cancel guard below is declared
        // later and so runs first: the job is gone before the queue starts again.
        const auto restart = qScopeGuard([this] { run(QStringLiteral("cupsenable"), {QString::fromUtf8(queue)}); });
        const int before = newestJobId(queue);

        runHandler([this] { form->printChapter(0); });
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
        QVERIFY(form->exportUnderWay());
        // printChapter returns with the work still going; this wait runs the event loop until it
        // ends. Reports are checked on both sides, for errors at the start and errors on the way.
        QVERIFY(QTest::qWaitFor([this] { return !form->exportUnderWay(); }, 60000));
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));

        // The expected title is "Capítulo primero: los planetas " with its final space, the 31st
        // character.
        const QString title = QString::fromUtf8(Chapter).left(31);
        QList<std::pair<int, QString>> ours;
        for (const auto &job : jobsAfter(queue, before))
            if (job.second == title)
                ours.append(job);
        QCOMPARE(ours.size(), 1);
        const auto cancel = qScopeGuard([job = ours.first().first] { run(QStringLiteral("cancel"), {QString::number(job)}); });

        // The id is padded to five digits: job 42 is read from d00042-001.
        const QString spooled = QStringLiteral("/var/spool/cups/d%1-001").arg(ours.first().first, 5, 10, QLatin1Char('0'));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {spooled, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QCOMPARE(printed.count(QStringLiteral("MERCURIO-CAPITULO")), 1);
        // A missing marker has index -1, so if VENUS-PAGINA is absent this check fails, and if
        // TIERRA-PAGINA is absent the next one does.
        QVERIFY2(printed.indexOf(QStringLiteral("MERCURIO-CAPITULO")) < printed.indexOf(QStringLiteral("VENUS-PAGINA")), qPrintable(printed));
        QVERIFY(printed.indexOf(QStringLiteral("VENUS-PAGINA")) < printed.indexOf(QStringLiteral("TIERRA-PAGINA")));
        QVERIFY(!printed.contains(QStringLiteral("MARTE-FUERA")));
    }
};

int main(int argc, char **argv)
{
    preparePageEngine();
    QApplication app(argc, argv);
    ChapterPrintTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "chapter_print_e2e_test.moc"
