// Run with QT_QPA_PLATFORM=offscreen.
//   refresh: RichEdit1SelectionChange with the caret in the middle of a
//            document of N paragraphs (it runs on every caret move)
//   save:    Save of N paragraphs (attributes made explicit, RTF, safe write)
//   open:    Open of the file Save wrote
#include "editorwindow.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
