#pragma once

// Small helpers of the tests that drive the real page engine.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace enginetest {

// Writes `bytes` to `path`, making its folders.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs `script` in the page and waits for its result. The answer may come after the wait gave
// up (a page that never answers calls back when it is destroyed): it lands in shared state.
inline QVariant runScript(QWebEnginePage *page, const QString &script)
{
    struct Answer {
        QVariant result;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant &v) {
        answer->result = v;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, 10000))
        qWarning("the page gave no result within 10 s: %s", qPrintable(script));
    return answer->result;
}

// The engine keeps its profile in the user's folders: the test's own, in
// `home`. Must run before the QApplication exists.
inline void useHome(const QTemporaryDir &home)
{
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
}

// How many pixels of the element with `id` are `colour` on screen (the
// engine hides a link's visited colour from scripts, so it is read off the view).
inline int elementPixels(QWebEngineView *view, const QString &id, QRgb colour)
{
    const QVariantList r = runScript(view->page(),
                                     QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                                    "return [r.left, r.top, r.width, r.height];})()")
                                         .arg(id))
                               .toList();
    if (r.size() != 4)
        return -1;
    const QImage shot = view->grab().toImage();
    int n = 0;
    for (int y = r[1].toInt(); y < r[1].toInt() + r[3].toInt(); ++y)
        for (int x = r[0].toInt(); x < r[0].toInt() + r[2].toInt(); ++x)
            n += (shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

} // namespace enginetest
