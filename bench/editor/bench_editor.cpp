// Run with QT_QPA_PLATFORM=offscreen.
//   refresh: RichEdit1SelectionChange with the caret in the middle of a
//            document of N paragraphs (it runs on every caret move)
//   save:    Save of N paragraphs (attributes made explicit, RTF, safe write)
//   open:    Open of the file Save wrote
//   large:   each command on a shown window holding a 6 MB RTF document (near the most text it takes):
//            open, Ctrl+End, select all (Ctrl+E), save, print (to PDF, the
//            job not submitted), and open of the 25,000-font document
//   large, bold defaults: save and print of the same document once the
//            default style is set
#include "editorwindow.h"
#include "printjob.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

using namespace tavenor;

namespace {

// N paragraphs of about 60 characters, each with a bold and an italic run.
void fill(TForm3 &w, int paragraphs)
{
    QTextCursor c(w.richEdit()->document());
    QTextCharFormat plain, bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    for (int i = 0; i < paragraphs; ++i) {
        if (i)
            c.insertBlock();
        c.insertText(QStringLiteral("Párrafo %1 de las notas, con ").arg(i), plain);
        c.insertText(QStringLiteral("negrita"), bold);
        c.insertText(QStringLiteral(" y "), plain);
        c.insertText(QStringLiteral("cursiva."), italic);
    }
}

void BM_Refresh(benchmark::State &state)
{
    QTemporaryDir dir;
    TForm3 w(dir.path());
    fill(w, int(state.range(0)));
    QTextCursor c = w.richEdit()->textCursor();
    c.setPosition(w.richEdit()->document()->characterCount() / 2);
    w.richEdit()->setTextCursor(c);
    for (auto _ : state)
        w.RichEdit1SelectionChange();
}
BENCHMARK(BM_Refresh)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Save(benchmark::State &state)
{
    QTemporaryDir dir;
    TForm3 w(dir.path());
    fill(w, int(state.range(0)));
    for (auto _ : state)
        w.Action3Execute();
    state.SetBytesProcessed(state.iterations()
                            * QFileInfo(QDir(dir.path()).filePath(w.windowTitle())).size());
}
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("notas.rtf"));
    {
        TForm3 w(dir.path());
        fill(w, int(state.range(0)));
        w.getSaveFileName = [&](const QString &, const QString &) { return path; };
        w.Action4Execute();
    }
    TForm3 w(dir.path());
    w.getOpenFileName = [&](const QString &) { return path; };
    for (auto _ : state)
        w.Action2Execute();
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_Open)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A large RTF document: paragraphs of runs in three fonts, four colours and
// the three styles, as a user's long notes would be.
QByteArray largeRtf(qsizetype bytes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}"
                     "{\\f2\\fmodern Courier New;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;"
                     "\\red0\\green0\\blue255;}\r\n";
    for (int p = 0; rtf.size() < bytes; ++p) {
        rtf += "\\pard";
        rtf += p % 3 == 0 ? "\\ql" : p % 3 == 1 ? "\\qc" : "\\qr";
        for (int r = 0; r < 4; ++r) {
            const int k = p + r;
            rtf += "\\f" + QByteArray::number(k % 3) + "\\fs" + QByteArray::number(20 + 2 * (k % 3))
                 + "\\cf" + QByteArray::number(k % 4) + (k % 2 ? "\\b" : "\\b0") + (k % 3 ? "\\i0" : "\\i")
                 + " P\\'e1rrafo " + QByteArray::number(p) + " de las notas, con texto corriente. ";
        }
        rtf += "\\par\r\n";
    }
    return rtf + "}";
}

QByteArray manyFontsRtf(int count)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int i = 0; i < count; ++i)
        rtf += "{\\f" + QByteArray::number(i) + "\\fswiss Font" + QByteArray::number(i) + ";}";
    rtf += "}\r\n";
    for (int i = 0; i < count; ++i)
        rtf += "\\f" + QByteArray::number(i) + " ab ";
    return rtf + "\\par}";
}

// One shown editor window with `rtf` opened in it, and the time each command
// takes, run once (the figures are seconds of work, not microseconds).
struct LargeDocument {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TForm3> window;

    explicit LargeDocument(const QByteArray &rtf)
    {
        path = QDir(dir.path()).filePath(QStringLiteral("grande.rtf"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(rtf);
        f.close();
        window = std::make_unique<TForm3>(dir.path());
        window->getOpenFileName = [this](const QString &) { return path; };
        window->printDocument = [](const QTextDocument &document, const QString &) {
            benchmark::DoNotOptimize(PrintJob::documentToPdf(document).size());
        };
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the editor window was not shown");
    }
};

// Runs `command` once and reports its wall time, events it caused included.
template <typename F>
void timeOnce(benchmark::State &state, F command)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        command();
        QApplication::processEvents();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void BM_Large(benchmark::State &state)
{
    static LargeDocument *doc = nullptr;
    if (!doc)
        doc = new LargeDocument(largeRtf(6 * 1000 * 1000));
    TForm3 &w = *doc->window;
    switch (state.range(0)) {
    case 0: timeOnce(state, [&] { w.Action2Execute(); }); break;
    case 1:
        timeOnce(state, [&] { QTest::keyClick(w.richEdit(), Qt::Key_End, Qt::ControlModifier); });
        break;
    case 2:
        timeOnce(state, [&] { QTest::keyClick(w.richEdit(), Qt::Key_E, Qt::ControlModifier); });
        break;
    case 3: timeOnce(state, [&] { w.Action3Execute(); }); break;
    case 4: timeOnce(state, [&] { w.Action5Execute(); }); break;
    }
    state.SetLabel(std::array{"open", "ctrl+end", "select all", "save", "print"}[state.range(0)]);
}
BENCHMARK(BM_Large)->DenseRange(0, 4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Save and Print of the 10 MB document once a default style is set (Bold
// with nothing selected): every run's attributes are then written out.
void BM_LargeBoldDefaults(benchmark::State &state)
{
    static LargeDocument *doc = nullptr;
    if (!doc) {
        doc = new LargeDocument(largeRtf(6 * 1000 * 1000));
        TForm3 &w = *doc->window;
        w.Action2Execute();
        w.getFont = [](TextAttributes &a) {
            a.style = TextAttributes::Bold;
            return true;
        };
        w.Action11Execute(); // no selection after Open: sets the defaults
    }
    TForm3 &w = *doc->window;
    if (state.range(0) == 0)
        timeOnce(state, [&] { w.Action3Execute(); });
    else
        timeOnce(state, [&] { w.Action5Execute(); });
    state.SetLabel(state.range(0) == 0 ? "save" : "print");
}
BENCHMARK(BM_LargeBoldDefaults)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The largest documents the editor accepts: 6 MB of ordinary paragraphs (about 3.7 million
// characters, below the 4 million it takes), and one paragraph as long as it may be. Open, then
// Ctrl+End.
void BM_AtTheLimits(benchmark::State &state)
{
    static LargeDocument *doc[2] = {};
    const int which = int(state.range(0)) / 2;
    if (!doc[which]) {
        const QByteArray rtf = which == 0
            ? largeRtf(6 * 1000 * 1000)
            : "{\\rtf1\\ansi " + QByteArray("palabra ").repeated(12500) + "}"; // 100,000 characters
        doc[which] = new LargeDocument(rtf);
    }
    TForm3 &w = *doc[which]->window;
    if (state.range(0) % 2 == 0)
        timeOnce(state, [&] { w.Action2Execute(); });
    else
        timeOnce(state, [&] { QTest::keyClick(w.richEdit(), Qt::Key_End, Qt::ControlModifier); });
    if (state.range(0) == 0)
        state.counters["characters"] = double(w.richEdit()->document()->characterCount());
    state.SetLabel(std::array{"6 MB: open", "6 MB: ctrl+end", "longest paragraph: open",
                              "longest paragraph: ctrl+end"}[state.range(0)]);
}
BENCHMARK(BM_AtTheLimits)->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenManyFonts(benchmark::State &state)
{
    LargeDocument doc(manyFontsRtf(int(state.range(0))));
    timeOnce(state, [&] { doc.window->Action2Execute(); });
}
BENCHMARK(BM_OpenManyFonts)->Arg(25000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
