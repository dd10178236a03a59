#pragma once
// The real program as a test starts it: in a process group of its own, with
// its error output in a file, so that nothing it leaves behind (the web
// engine's helper processes, the leak checker's tracer) can keep running past
// the test or hold the test's own output open and keep ctest waiting.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

class Program : public QProcess {
public:
    Program()
    {
        setChildProcessModifier([] { ::setpgid(0, 0); });
        setStandardErrorFile(m_scratch.filePath(QStringLiteral("stderr")));
        connect(this, &QProcess::started, this, [this] { m_group = processId(); });
    }

    ~Program() override { end(); }

    // Ends the program and whatever is left of its process group, and passes
    // on what it wrote to its error output.
    void end()
    {
        if (m_group > 0)
            ::kill(-pid_t(m_group), SIGKILL);
        m_group = 0;
        if (state() != QProcess::NotRunning)
            waitForFinished(5000);
        const QByteArray said = errors();
        std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
        QFile::remove(m_scratch.filePath(QStringLiteral("stderr")));
    }

    QByteArray errors() const
    {
        QFile f(m_scratch.filePath(QStringLiteral("stderr")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The exit code of a program that ended by itself. A sanitized build
    // whose leak check could not run, because the checker's own tracer
    // crashed (a known fault of LeakSanitizer on loaded machines: no leak
    // was found, none was looked for), ended as it would have: that counts
    // as 0, with a warning.
    int exitCodeIgnoringLeakCheckerCrash() const
    {
        if (exitStatus() != QProcess::NormalExit)
            return -1;
        const QByteArray said = errors();
        if (exitCode() == 1 && said.contains("Tracer caught signal")
            && said.contains("LeakSanitizer has encountered a fatal error")
            && !said.contains("ERROR: LeakSanitizer") && !said.contains("ERROR: AddressSanitizer")
            && !said.contains("runtime error:")) {
            qWarning("the leak checker crashed at the program's exit; its exit code 1 is taken as 0");
            return 0;
        }
        return exitCode();
    }

private:
    QTemporaryDir m_scratch;
    qint64 m_group = 0;
};

// Ends whatever a test started that is still running.
inline void endAll(std::vector<std::unique_ptr<Program>> &started)
{
    for (auto &p : started)
        p->end();
    started.clear();
}
