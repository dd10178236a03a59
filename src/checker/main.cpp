// tavenor-check: checks a course folder for its authors and reports, one line
// a problem, what a reader of the course would run into.
#include "coursechecker.h"
#include "error.h"
#include "progressbar.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

constexpr int kClean = 0;
constexpr int kErrorsFound = 1;
constexpr int kCannotCheck = 2;

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavenor-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVENOR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Revisa un curso de Tavenor (indices.dat, paginas.txt, las páginas de doc/ y Present.avi)\n"
        "tal como lo lee el visor, e informa de errores, avisos y notas, uno por línea.\n"
        "Estado de salida: 0 sin errores, 1 con errores, 2 si la carpeta no se puede revisar."));
    parser.addPositionalArgument(QStringLiteral("CARPETA"),
                                 QStringLiteral("La carpeta del curso (por omisión, la actual)."), QStringLiteral("[CARPETA]"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Escribe el informe en JSON, para programas."));
    const QCommandLineOption noVideo(QStringLiteral("no-video"), QStringLiteral("No comprueba el vídeo de presentación."));
    parser.addOption(json);
    parser.addOption(noVideo);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    if (!parser.parse(QCoreApplication::arguments())) {
        print(stderr, QStringLiteral("tavenor-check: %1\n").arg(parser.errorText()));
        return kCannotCheck;
    }
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return kClean;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("tavenor-check %1\n").arg(QCoreApplication::applicationVersion()));
        return kClean;
    }
    const QStringList args = parser.positionalArguments();
    if (args.size() > 1) {
        print(stderr, QStringLiteral("tavenor-check: sólo se revisa una carpeta a la vez\n"));
        return kCannotCheck;
    }
    const QString folder = args.isEmpty() ? QDir::currentPath() : args.first();

    tavenor::checker::ProgressBar progress(stderr);
    tavenor::checker::CheckOptions options;
    options.checkVideo = !parser.isSet(noVideo);
    if (progress.shown())
        options.progress = [&progress](int done, int total) { progress.update(done, total); };

    tavenor::checker::Report report;
    try {
        report = tavenor::checker::checkCourse(folder, options);
    } catch (const tavenor::Error &e) {
        progress.clear();
        print(stderr, QStringLiteral("tavenor-check: no se puede revisar el curso: %1\n").arg(e.message()));
        return kCannotCheck;
    }
    progress.clear();
    if (parser.isSet(json))
        print(stdout, QString::fromUtf8(report.json()));
    else
        print(stdout, report.text());
    std::fflush(stdout);
    return report.hasErrors() ? kErrorsFound : kClean;
}
