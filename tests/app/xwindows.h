#pragma once
// Finding and driving the real program's windows under the test's X server
// (xdotool, xprop), for the tests that start the program.
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>
#include <QTest>

namespace xwindows {

inline QString command(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct Window {
    QString id;
    QSize size;
};

// Visible windows titled exactly `title` that belong to process `pid`.
inline QList<Window> windows(qint64 pid, const QString &title)
{
    QList<Window> found;
    const QStringList ids = command(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        if (command(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), id}).toLongLong() != pid)
            continue;
        const QString geometry = command(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id});
        const auto m = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
        found.append({id, QSize(m.captured(1).toInt(), m.captured(2).toInt())});
    }
    return found;
}

// The main window "ORVANEL" (the presentation window has the same title but is small).
inline QList<Window> mainWindows(qint64 pid)
{
    QList<Window> result;
    for (const Window &w : windows(pid, QStringLiteral("ORVANEL")))
        if (w.size.width() > 500)
            result.append(w);
    return result;
}

inline void pressKeys(const QString &window, const QStringList &keys)
{
    command(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    command(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys);
}

// Waits for the presentation (a small "ORVANEL" window), ends it with Enter
// and waits for the main window. False if either does not come.
inline bool passPresentation(qint64 pid)
{
    QList<Window> presentation;
    if (!QTest::qWaitFor([&] {
            presentation = windows(pid, QStringLiteral("ORVANEL"));
            return !presentation.isEmpty();
        }, 60000))
        return false;
    if (presentation.first().size.width() >= 400)
        return false; // the main window came without a presentation
    // The presentation ends at the next tick of its 8-second timer after
    // Enter. Enter again if it is still up after that: on a loaded machine a
    // key can come before the window takes input, and is then lost.
    QDeadlineTimer nextPress(0);
    return QTest::qWaitFor([&] {
        if (nextPress.hasExpired()) {
            for (const Window &w : windows(pid, QStringLiteral("ORVANEL")))
                if (w.size.width() < 400)
                    pressKeys(w.id, {QStringLiteral("Return")});
            nextPress.setRemainingTime(9000);
        }
        return !mainWindows(pid).isEmpty();
    }, 40000);
}

// The folder a running process works in.
inline QString currentFolder(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).canonicalFilePath();
}

} // namespace xwindows
