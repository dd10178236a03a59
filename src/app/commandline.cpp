/*
 * Turns the argument list into a CommandLine in two passes. The first lifts out the options that
 * carry a value, and the second gives what remains to parseArguments for the plain options and the
 * folder. Errors from either pass are answered before help or version, and these two before the
 * checks on which options go together. The result is built in one object, which comes back early
 * as soon as a case is settled.
 */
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
    "                  ($XDG_DATA_HOME/tavenor/course), que se hace la primera vez\n"
    "  --export-pdf ARCHIVO.pdf\n"
    "                  exporta el curso a un PDF sin abrir ninguna ventana y termina\n"
    "  --chapter TEXTO con --export-pdf, exporta sólo el capítulo cuyo texto en el\n"
    "                  índice es TEXTO\n";

// Takes the options that carry a value ("--name VALUE" or "--name=VALUE") out
// of `arguments`; the rest goes on to the parser of plain options.
struct ValueOptions {
    // What was not taken here, in its original order. The flags tell an option given with an empty
    // value from one not given at all.
    QStringList rest;
    QString exportPdf, chapter;
    bool hasExport = false, hasChapter = false;
    QString error;
};

// On an error the scan stops at once, so the caller must look at `error` before it uses the other
// fields. An option given twice keeps its last value.
ValueOptions takeValueOptions(const QStringList &arguments)
{
    ValueOptions taken;
    struct Option {
        QString name;
        QString *value;
        bool *given;
    };
    const Option options[] = {{QStringLiteral("--export-pdf"), &taken.exportPdf, &taken.hasExport},
                              {QStringLiteral("--chapter"), &taken.chapter, &taken.hasChapter}};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // The marker itself stays in `rest`, so the plain parser sees it too, and nothing after it
        // is taken as a value option.
        if (argument == QLatin1String("--")) {
            taken.rest += arguments.mid(i);
            break;
        }
        const Option *matched = nullptr;
        for (const Option &option : options) {
            // The "=" is part of the test so that a longer name such as "--chapters" does not
            // match "--chapter".
            if (argument == option.name || argument.startsWith(option.name + QLatin1Char('=')))
                matched = &option;
        }
        if (!matched) {
            taken.rest.append(argument);
            continue;
        }
        // A longer argument can only be the "=" form: "--chapter=Tema 1" has a name of 9
        // characters, so the value starts at 10. "--chapter=" gives an empty value. Otherwise the
        // next argument is consumed, whatever it looks like.
        if (argument.size() > matched->name.size()) {
            *matched->value = argument.mid(matched->name.size() + 1);
        } else if (i + 1 < arguments.size()) {
            *matched->value = arguments[++i];
        } else {
            taken.error = QStringLiteral("falta el valor de %1").arg(matched->name);
            return taken;
        }
        *matched->given = true;
    }
    return taken;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    const QString program = arguments.isEmpty() ? QStringLiteral("tavenor")
                                                : QFileInfo(arguments.first()).fileName();
    const QString helpOption = QStringLiteral("--help");
    const QString versionOption = QStringLiteral("--version");
    const QString demoOption = QStringLiteral("--demo");
    const ValueOptions values = takeValueOptions(arguments.mid(1));
    const Arguments given = parseArguments(values.rest, {{helpOption, QStringLiteral("-h")},
                                                              {versionOption, QStringLiteral("-v")},
                                                              {demoOption}});
    CommandLine result;
    // Fills the shared result and returns a copy, so each check below can end with one return.
    auto usage = [&](const QString &message) {
        result.action = Action::Usage;
        // Both values go in with one call, so a "%1" inside the message is not replaced.
        result.text = QStringLiteral("%1: %2\nPruebe «%1 --help».\n").arg(program, message);
        return result;
    };
    if (!values.error.isEmpty())
        return usage(values.error);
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
    // Tests the flag and not the text, so an empty "--chapter=" is refused here as well.
    if (values.hasChapter && !values.hasExport)
        return usage(QStringLiteral("--chapter sólo vale con --export-pdf"));
    // An empty name would look to the caller like no export at all, since the result has no flag
    // for it.
    if (values.hasExport && values.exportPdf.isEmpty())
        return usage(QStringLiteral("el nombre del archivo PDF está vacío"));
    result.demo = demo;
    result.folder = positional.value(0);
    result.exportPdf = values.exportPdf;
    result.chapter = values.chapter;
    result.hasChapter = values.hasChapter;
    return result;
}

} // namespace tavenor
