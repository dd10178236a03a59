#pragma once
// Small helpers of the tests that drive the real page engine.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWebEnginePage>

namespace enginetest {

// Writes `bytes` to `path`, making its folders.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs `script` in the page and waits for its result.
inline QVariant runScript(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &v) { result = v; done = true; });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("the page gave no result within 10 s: %s", qPrintable(script));
    return result;
}

} // namespace enginetest
