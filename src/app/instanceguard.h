#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace tavenor {

// The name of the single-copy guard for an executable: the last component of
// its path without the last extension ("/opt/x/viewer.exe" -> "viewer",
// "a.b.c" -> "a.b", "tavenor" -> "tavenor").
QString mutexNameFor(const QString &executablePath);

// The guard name of the running process, from the executable path the system
// reports for it (QCoreApplication::applicationFilePath(), or /proc/self/exe
// when no application object exists yet).
QString currentMutexName();

// One running copy per executable name and user.
//
// The guard is an exclusive flock() on "<runtime dir>/<name>.lock", held for
// as long as this object lives (normally the whole process). The kernel drops
// the lock when the process ends, however it ends, so a killed copy leaves no
// guard behind. The copy that holds it listens on "<runtime dir>/<name>.socket"
// for the restore request of later copies; a later copy sends it and waits for
// the running copy to have handled it.
//
// The runtime dir is the user's private runtime folder ($XDG_RUNTIME_DIR,
// created 0700 when missing) or, when that is unset or unsound, the folder
// "tavenor-runtime" in the user's cache folder, created 0700. Either is used
// only when it is a real folder (not a link) owned by the user and closed to
// everyone else.
class InstanceGuard final
{
public:
    // The message number of the hand-over request between copies.
    static constexpr int RestoreInstanceMessage = 34002;

    explicit InstanceGuard(QString name);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // Takes the guard. Returns false only when another process (or another
    // guard object) already holds it: this is then a second copy. Any other
    // failure (no runtime folder, the lock file cannot be opened, locks not
    // supported) returns true: a guard that cannot be made does not keep the
    // program from running, it just leaves this copy unprotected.
    bool tryAcquire();

    // Whether this object actually holds the lock (false after a failed or
    // unprotected tryAcquire()).
    bool holdsLock() const { return m_fd >= 0; }

    // First copy: accepts restore requests from later copies. `onRestore` runs
    // on the calling (user-interface) thread, from the event loop, once per
    // valid request; the requesting copy gets its answer after it returns.
    // It must not throw (wrap command handlers with tavenor::guarded()).
    // Returns false when the server cannot be started; the copy then simply
    // runs without the hand-over.
    bool listen(std::function<void()> onRestore);

    // Gives the guard up before the object goes: the lock and the hand-over
    // server. A later copy then starts as the first one.
    void release();

    const QString &name() const { return m_name; }
    QString lockFilePath() const;
    QString socketPath() const;

    // Second copy: sends the restore request to the copy that holds the guard
    // `name` and waits (at most timeoutMs; a negative value waits without
    // limit) until that copy has handled it. Returns whether the request was
    // acknowledged. Without a listening copy it returns false at once.
    // Reports nothing either way.
    static bool sendRestore(const QString &name, int timeoutMs);

    // The folder that holds the lock and socket files; empty when there is none.
    static QString runtimeDirectory();

    // The request and its acknowledgement on the wire.
    static QByteArray restoreRequest();
    static QByteArray restoreReply();

private:
    static QString fileStem(const QString &dir, const QString &name);
    static bool isPrivateFolder(const QString &dir);

    QString m_name;
    QString m_dir;
    int m_fd = -1;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onRestore;
};

} // namespace tavenor
