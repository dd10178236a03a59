#include "commandline.h"

#include "arguments.h"

#include <QFileInfo>

namespace tavenor {

namespace {

const char *const help =
    "Uso: %1 [OPCIONES] [CARPETA]\n"
    "Abre el curso de CARPETA (indices.dat, paginas.txt, doc/, Present.avi).\n"
    "El programa entra primero en CARPETA; sin ella, el curso es la carpeta actual.\n"
    "\n"
    "Opciones:\n"
    "  -h, --help      muestra esta ayuda y termina\n"
    "  -v, --version   muestra la versión y termina\n"
    "  --demo          abre el curso de demostración, en la copia propia del usuario\n"
    "                  ($XDG_DATA_HOME/tavenor/course), que se hace la primera vez\n";

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    const QString program = arguments.isEmpty() ? QStringLiteral("tavenor")
                                                : QFileInfo(arguments.first()).fileName();
    const QString helpOption = QStringLiteral("--help");
    const QString versionOption = QStringLiteral("--version");
    const QString demoOption = QStringLiteral("--demo");
    const Arguments given = parseArguments(arguments.mid(1), {{helpOption, QStringLiteral("-h")},
                                                              {versionOption, QStringLiteral("-v")},
                                                              {demoOption}});
    CommandLine result;
    auto usage = [&](const QString &message) {
        result.action = Action::Usage;
        result.text = QStringLiteral("%1: %2\nPruebe «%1 --help».\n").arg(program, message);
        return result;
    };
    if (!given.error.isEmpty())
        return usage(given.error);
    if (given.options.contains(helpOption)) {
        result.action = Action::Help;
        result.text = QString::fromUtf8(help).arg(program);
        return result;
    }
    if (given.options.contains(versionOption)) {
        result.action = Action::Version;
        result.text = QStringLiteral("%1 %2\n").arg(program, QStringLiteral(TAVENOR_VERSION));
        return result;
    }
    const QStringList &positional = given.positional;
    const bool demo = given.options.contains(demoOption);
    if (positional.size() > 1)
        return usage(QStringLiteral("sólo se puede dar una carpeta de curso"));
    if (demo && !positional.isEmpty())
        return usage(QStringLiteral("--demo y una carpeta de curso se excluyen"));
    if (!positional.isEmpty() && positional.first().isEmpty())
        return usage(QStringLiteral("el nombre de la carpeta del curso está vacío"));
    result.demo = demo;
    result.folder = positional.value(0);
    return result;
}

} // namespace tavenor
