// RTF throughput on a generated 6 MB document: writing a QTextDocument,
// parsing, and reading (parse + building the QTextDocument), in MB/s; then
// reading documents whose every run has a font (or colour) of its own, at
// 25,000 and 50,000 of them, where the time must grow with the size only. The
// same file is then converted once by LibreOffice (to ODT) and by AbiWord (to
// its own format) to put the figures beside what those programs take.
// Run: bench_rtf [--benchmark_filter=...]; the external conversions report an
// error instead of a time when the program is missing.

#include "rtf.h"
#include "rtfreader.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// Near the most text the editor takes (MaxDocumentLength characters).
constexpr qsizetype kTargetBytes = 6 * 1000 * 1000;

// Paragraphs of mixed runs: styles, three fonts, colours, sizes, accented
// Latin (\'hh) and Cyrillic (\uN) text, tabs and line breaks.
void fillDocument(QTextDocument &doc, int paragraphs)
{
    QTextCursor c(&doc);
    const QStringList families{"Liberation Serif", "Liberation Sans", "Liberation Mono"};
    const QList<QColor> colours{Qt::black, Qt::red, QColor(0, 0x80, 0), Qt::blue};
    const QString words[] = {
        "Lorem ipsum dolor sit amet, ", QString::fromUtf8("café crème brûlée "),
        "consectetur adipiscing elit\t", QString::fromUtf8("Съешь же ещё этих булок "),
        QString("sed do eiusmod") + QChar(QChar::LineSeparator), "tempor {incididunt} \\ ut labore ",
    };
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0) {
            QTextBlockFormat bf;
            bf.setAlignment(p % 3 == 0 ? Qt::AlignLeft : p % 3 == 1 ? Qt::AlignHCenter : Qt::AlignRight);
            c.insertBlock(bf);
        }
        for (int r = 0; r < 6; ++r) {
            const int k = p * 7 + r;
            QTextCharFormat f;
            f.setFontFamilies({families[k % 3]});
            f.setFontPointSize(10 + (k % 4) * 2);
            f.setForeground(colours[k % 4]);
            f.setFontWeight(k % 2 ? QFont::Bold : QFont::Normal);
            f.setFontItalic(k % 3 == 0);
            f.setFontUnderline(k % 5 == 0);
            f.setFontStrikeOut(k % 11 == 0);
            c.insertText(words[(p + r) % 6], f);
        }
    }
}

struct Sample {
    QTextDocument document;
    QByteArray rtf;
};

Sample &sample()
{
    static Sample *s = [] {
        auto *s = new Sample;
        // Size one paragraph's worth first, then make the whole document.
        QTextDocument probe;
        fillDocument(probe, 200);
        const qsizetype per = tavenor::rtf::write(probe).size() / 200;
        fillDocument(s->document, int(kTargetBytes / per));
        s->rtf = tavenor::rtf::write(s->document);
        return s;
    }();
    return *s;
}

void setThroughput(benchmark::State &state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["MB/s"] = benchmark::Counter(double(state.iterations()) * double(bytes) / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void BM_Write(benchmark::State &state)
{
    Sample &s = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(tavenor::rtf::write(s.document));
    setThroughput(state, s.rtf.size());
}

void BM_Parse(benchmark::State &state)
{
    Sample &s = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(tavenor::rtf::parse(s.rtf));
    setThroughput(state, s.rtf.size());
}

void BM_Read(benchmark::State &state)
{
    Sample &s = sample();
    for (auto _ : state) {
        QTextDocument doc;
        tavenor::rtf::read(s.rtf, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    setThroughput(state, s.rtf.size());
}

// N runs, each in a font (or colour) of its own, all named in the tables:
// about 24 bytes a font.
QByteArray manyTablesDocument(int count, bool colours)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int i = 0; i < (colours ? 1 : count); ++i)
        rtf += "{\\f" + QByteArray::number(i) + "\\fswiss Font" + QByteArray::number(i) + ";}";
    rtf += "}";
    if (colours) {
        rtf += "{\\colortbl;";
        for (int i = 0; i < count; ++i)
            rtf += "\\red" + QByteArray::number(i % 256) + "\\green" + QByteArray::number((i / 256) % 256)
                 + "\\blue" + QByteArray::number(i / 65536) + ";";
        rtf += "}";
    }
    rtf += "\r\n";
    // A paragraph every thousand runs: the editor takes no paragraph of over 100,000 characters.
    for (int i = 0; i < count; ++i) {
        rtf += (colours ? "\\cf" + QByteArray::number(i + 1) : "\\f" + QByteArray::number(i)) + " ab ";
        if (i % 1000 == 999)
            rtf += "\\par\r\n";
    }
    rtf += "\\par}";
    return rtf;
}

void readTables(benchmark::State &state, bool colours)
{
    const QByteArray rtf = manyTablesDocument(int(state.range(0)), colours);
    for (auto _ : state) {
        QTextDocument doc;
        tavenor::rtf::read(rtf, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    setThroughput(state, rtf.size());
}

void BM_ReadManyFonts(benchmark::State &state) { readTables(state, false); }
void BM_ReadManyColours(benchmark::State &state) { readTables(state, true); }

// One conversion by an external program, timed from start to exit.
void convertWith(benchmark::State &state, const QString &program, const QStringList &argsBeforeFile,
                 const QString &outputName)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        state.SkipWithError(qPrintable(program + " is not installed"));
        return;
    }
    Sample &s = sample();
    QTemporaryDir dir;
    const QString input = dir.filePath("sample.rtf");
    QFile f(input);
    if (!f.open(QIODevice::WriteOnly) || f.write(s.rtf) != s.rtf.size()) {
        state.SkipWithError("cannot write the sample");
        return;
    }
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home"));
    QStringList args = argsBeforeFile;
    args.replaceInStrings("@DIR@", dir.path());
    args.replaceInStrings("@PROFILE@", QUrl::fromLocalFile(dir.filePath("profile")).toString());
    args << input;
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        p.waitForFinished(-1);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (p.exitCode() != 0 || !QFile::exists(dir.filePath(outputName))) {
            state.SkipWithError(qPrintable(program + " failed: " + QString::fromLocal8Bit(p.readAllStandardError())));
            return;
        }
    }
    setThroughput(state, s.rtf.size());
}

void BM_LibreOfficeToOdt(benchmark::State &state)
{
    convertWith(state, "soffice",
                {"-env:UserInstallation=@PROFILE@", "--headless", "--convert-to", "odt", "--outdir", "@DIR@"},
                "sample.odt");
}

void BM_AbiWordToAbw(benchmark::State &state)
{
    convertWith(state, "abiword", {"--to=abw", "-o", "@DIR@/sample.abw"}, "sample.abw");
}

} // namespace

BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadManyFonts)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadManyColours)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LibreOfficeToOdt)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_AbiWordToAbw)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
