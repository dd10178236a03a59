// A windowless stand-in for the program's entry, driving the single-copy guard
// the same way. Used by the guard's process tests.
//
//   guard_probe [--restores N] [--log FILE] [--handler-delay MS]
//
// First copy: takes the guard, listens, prints "first" and then "restored" for
// every restore request; with --log it also appends "restored" to FILE inside
// the restore handler, i.e. before the requesting copy gets its answer. It
// exits 0 after N requests (with --restores N), else runs until killed.
// --handler-delay makes the restore handler take MS milliseconds before it
// logs, so that an answer sent before the handler ran would show.
// Second copy: prints "second", sends the restore request, prints
// "acknowledged" or "unanswered", exits 0.
#include "instanceguard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

static void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption restoresOption(QStringLiteral("restores"), QString(), QStringLiteral("n"));
    const QCommandLineOption logOption(QStringLiteral("log"), QString(), QStringLiteral("file"));
    parser.addOption(restoresOption);
    const QCommandLineOption delayOption(QStringLiteral("handler-delay"), QString(), QStringLiteral("ms"));
    parser.addOption(logOption);
    parser.addOption(delayOption);
    parser.process(app);
    const int wanted = parser.value(restoresOption).toInt();
    const QString logPath = parser.value(logOption);
    const int delayMs = parser.value(delayOption).toInt();

    const QString name = tavenor::currentMutexName();
    tavenor::InstanceGuard guard(name);
    if (!guard.tryAcquire()) {
        say("second");
        say(tavenor::InstanceGuard::sendRestore(name, 30000) ? "acknowledged" : "unanswered");
        return 0;
    }

    int restores = 0;
    const bool listening = guard.listen([&] {
        if (delayMs > 0)
            QThread::msleep(delayMs);
        if (!logPath.isEmpty()) {
            QFile log(logPath);
            if (log.open(QIODevice::Append))
                log.write("restored\n");
        }
        say("restored");
        if (++restores == wanted)
            QCoreApplication::quit();
    });
    if (!listening)
        std::fputs("guard_probe: cannot listen\n", stderr);
    say("first");
    return app.exec();
}
