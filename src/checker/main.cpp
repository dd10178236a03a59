// tavenor-check: checks a course folder for its authors and reports, one line
// a problem, what a reader of the course would run into.
#include "arguments.h"
#include "coursechecker.h"
#include "error.h"
#include "progressbar.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

// The last line of the help text promises these values. kCannotCheck also covers bad arguments, so
// a script does not take a mistyped call for a course with errors.
constexpr int kClean = 0;
constexpr int kErrorsFound = 1;
constexpr int kCannotCheck = 2;

const char *const help =
    "Uso: tavenor-check [OPCIONES] [CARPETA]\n"
    "Revisa un curso de Tavenor (indices.dat, paginas.txt, las páginas de doc/ y Present.avi)\n"
    "tal como lo lee el visor, e informa de errores, avisos y notas, uno por línea.\n"
    "CARPETA es la carpeta del curso (por omisión, la actual).\n"
    "\n"
    "Opciones:\n"
    "  --json          escribe el informe en JSON, para programas\n"
    "  --no-video      no comprueba el vídeo de presentación\n"
    "  -h, --help      muestra esta ayuda y termina\n"
    "  -v, --version   muestra la versión y termina\n"
    "\n"
    "Estado de salida: 0 sin errores, 1 con errores, 2 si la carpeta no se puede revisar.\n";

// Writes UTF-8 whatever the locale is, and by length, so a zero byte inside the text does not cut
// it short.
void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    // QCoreApplication::arguments() needs this object, so it is created before the options are
    // parsed.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavenor-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVENOR_VERSION));

    const QString helpOption = QStringLiteral("--help");
    const QString versionOption = QStringLiteral("--version");
    const QString jsonOption = QStringLiteral("--json");
    const QString noVideoOption = QStringLiteral("--no-video");
    // mid(1) drops the program's own name, which would otherwise count as a folder.
    const tavenor::Arguments given = tavenor::parseArguments(
        QCoreApplication::arguments().mid(1),
        {{helpOption, QStringLiteral("-h")}, {versionOption, QStringLiteral("-v")}, {jsonOption}, {noVideoOption}});
    if (!given.error.isEmpty()) {
        print(stderr, QStringLiteral("tavenor-check: %1\nPruebe «tavenor-check --help».\n").arg(given.error));
        return kCannotCheck;
    }
    // Help is tested first, so giving both options prints only the help.
    if (given.options.contains(helpOption)) {
        print(stdout, QString::fromUtf8(help));
        return kClean;
    }
    if (given.options.contains(versionOption)) {
        print(stdout, QStringLiteral("tavenor-check %1\n").arg(QCoreApplication::applicationVersion()));
        return kClean;
    }
    const QStringList &args = given.positional;
    if (args.size() > 1) {
        print(stderr, QStringLiteral("tavenor-check: sólo se revisa una carpeta a la vez\n"));
        return kCannotCheck;
    }
    const QString folder = args.isEmpty() ? QDir::currentPath() : args.first();

    // The bar goes to stderr so that stdout holds nothing but the report and can be piped, as JSON
    // for instance.
    tavenor::checker::ProgressBar progress(stderr);
    tavenor::checker::CheckOptions options;
    options.checkVideo = !given.options.contains(noVideoOption);
    // Without a terminal the callback stays unset. It holds `progress` by reference, which is
    // declared before `options` and so outlives it.
    if (progress.shown())
        options.progress = [&progress](int done, int total) { progress.update(done, total); };

    tavenor::checker::Report report;
    try {
        report = tavenor::checker::checkCourse(folder, options);
    } catch (const tavenor::Error &e) {
        // The bar is wiped before anything is printed; otherwise the message would continue on the
        // bar's line.
        progress.clear();
        print(stderr, QStringLiteral("tavenor-check: no se puede revisar el curso: %1\n").arg(e.message()));
        return kCannotCheck;
    }
    progress.clear();
    if (given.options.contains(jsonOption))
        print(stdout, QString::fromUtf8(report.json()));
    else
        print(stdout, report.text());
    std::fflush(stdout);
    // The status follows hasErrors() in both formats, so a script can act on it without reading
    // the report.
    return report.hasErrors() ? kErrorsFound : kClean;
}
