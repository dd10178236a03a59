// Printing the page through a real CUPS server: the PDF that reaches the
// spooler and the job's title. Needs a default queue (scripts/start-printing.sh).
#include "coursefixture.h"
#include "errorreport.h"
#include "handler.h"
#include "mainwindow.h"
#include "pageview.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cups/cups.h>

using namespace tavenor;

namespace {

// Longer than the 31 characters the job title is expected to keep, so the test sees the cut; the
// accented letter makes characters and UTF-8 bytes differ.
const QString LongTitle = QStringLiteral("Introducción a los sistemas planetarios del universo");

int run(const QString &program, const QStringList &args)
{
    return QProcess::execute(program, args);
}

// The newest pending job on `queue`: id and title.
std::pair<int, QString> newestJob(const char *queue)
{
    cups_job_t *jobs = nullptr;
    // The 0 asks for the jobs of all users, not just the caller's. On failure the count is not
    // positive, the loop is skipped and the result stays id 0 with an empty title.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ACTIVE);
    std::pair<int, QString> newest {0, {}};
    for (int i = 0; i < n; ++i)
        if (jobs[i].id > newest.first)
            newest = {jobs[i].id, QString::fromUtf8(jobs[i].title)};
    cupsFreeJobs(n, jobs);
    return newest;
}

} // namespace

// The slots run in the order declared and share one form, whose page is loaded once in
// initTestCase. Handler errors collect in reports through the sink.
class PrintTest : public QObject {
    Q_OBJECT

    CourseFixture course;
    std::unique_ptr<TForm1> form;
    QStringList reports;
    QByteArray queue;

private slots:
    void initTestCase()
    {
        // A null name asks for the default destination; skipping here skips every test of the
        // class.
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            QSKIP("No default CUPS destination: start one with scripts/start-printing.sh");
        queue = dest->name;
        cupsFreeDests(1, dest);

        QDir(course.path()).mkdir(QStringLiteral("doc"));
        course.write(QStringLiteral("doc/present.htm"),
                     ("<html><head><meta charset='utf-8'><title>" + LongTitle.toUtf8()
                      + "</title></head><body><h1>Mercurio y Venus</h1>"
                        "<p>Texto para la impresora.</p></body></html>"));
        course.writeCourse({"Uno"});

        ErrorReport::setSink([this](const QString &t) { reports.append(t); });
        TForm1Parts parts;
        parts.courseFolder = course.path();
        parts.view = createPageView(course.path());
        QSignalSpy loaded(parts.view, &PageView::loadFinished);
        form = std::make_unique<TForm1>(std::move(parts));
        // Printing needs a loaded page, so no test starts before the load has finished.
        QVERIFY(loaded.wait(20000));
    }

    void cleanupTestCase()
    {
        form.reset();
        ErrorReport::setSink({});
    }

    void pageReachesTheSpooler()
    {
        // A stopped queue keeps the job and its document in the spool.
        QCOMPARE(run(QStringLiteral("cupsdisable"), {QString::fromUtf8(queue)}), 0);
        // A failing check returns early from the slot; the guard enables the queue even then.
        const auto restart = qScopeGuard([this] { run(QStringLiteral("cupsenable"), {QString::fromUtf8(queue)}); });
        const int before = newestJob(queue).first;

        runHandler([this] { form->Action3Execute(); });
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
        QVERIFY(!QGuiApplication::overrideCursor());

        const auto [job, title] = newestJob(queue);
        // Without a new job this fails before the cancel guard exists, so an older job is left
        // alone.
        QVERIFY(job > before);
        // Guards run in reverse order: the job is cancelled before the queue is enabled, so it
        // never prints. The init capture is there because C++17 lambdas cannot capture a
        // structured binding.
        const auto cancel = qScopeGuard([job = job] { run(QStringLiteral("cancel"), {QString::number(job)}); });
        // Here that is "Introducción a los sistemas pla".
        QCOMPARE(title, LongTitle.left(31));

        // The id is padded to five digits: job 42 gives d00042-001, its first document.
        const QString spooled = QStringLiteral("/var/spool/cups/d%1-001").arg(job, 5, 10, QLatin1Char('0'));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {spooled, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("Texto para la impresora.")), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("Mercurio y Venus")));
    }

    void noDefaultPrinter()
    {
        reports.clear();
        // A socket path that does not exist leaves no server to name a default printer.
        cupsSetServer("/nonexistent/cups.sock");
        runHandler([this] { form->Action3Execute(); });
        // Restored before the checks, since a failing one would return with the setting still in
        // place.
        cupsSetServer(nullptr);
        QCOMPARE(reports, QStringList{QStringLiteral("There is no default printer currently selected.")});
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

int main(int argc, char **argv)
{
    // Qt WebEngine needs its application-wide set-up before the QApplication exists.
    preparePageEngine();
    QApplication app(argc, argv);
    PrintTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "print_e2e_test.moc"
