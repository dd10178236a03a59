// Start-up probe: from process start to the main window shown with its first
// page loaded, and the memory it took. Run it inside a course folder:
//   cd course && ../build/bench/startup/startup_probe
// Prints figures; never fails on a timing.
#include "mainwindow.h"
#include "pageview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Milliseconds since the kernel started this process.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 overall
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

long statusKb(const QByteArray &key, const QString &pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return 0;
}

// Resident memory of the engine's helper processes (children of this one).
long childrenRssKb()
{
    long total = 0;
    const QString self = QString::number(getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        if (QString::fromLatin1(fields.value(1)) == self)
            total += statusKb("VmRSS:", pid);
    }
    return total;
}

} // namespace

int main(int argc, char *argv[])
{
    tavenor::preparePageEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavenor"));

    tavenor::TForm1Parts parts;
    parts.courseFolder = QDir::currentPath();
    parts.view = tavenor::createPageView(parts.courseFolder);
    bool loaded = false, shown = false;
    double loadedAt = 0, shownAt = 0;
    auto report = [&] {
        if (!loaded || !shown)
            return;
        std::printf("window shown:            %8.1f ms after process start\n", shownAt);
        std::printf("first page loaded:       %8.1f ms after process start\n", loadedAt);
        std::printf("peak memory (this):      %8.1f MB (VmHWM)\n", statusKb("VmHWM:") / 1024.0);
        std::printf("engine helpers resident: %8.1f MB\n", childrenRssKb() / 1024.0);
        QTimer::singleShot(0, &app, &QApplication::quit);
    };
    QObject::connect(parts.view, &tavenor::PageView::loadFinished, &app, [&] {
        if (!loaded) {
            loaded = true;
            loadedAt = msSinceProcessStart();
            report();
        }
    });
    // The window deletes itself once closed, as in the program.
    auto *form = new tavenor::TForm1(std::move(parts));
    form->show();
    QTimer::singleShot(0, &app, [&] {
        shown = true;
        shownAt = msSinceProcessStart();
        report();
    });
    return app.exec();
}
