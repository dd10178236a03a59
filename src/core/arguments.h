#pragma once
// The command lines of both programs: options without values, and names.
// Written here rather than with QCommandLineParser, whose help and error
// texts are English and cannot be replaced one by one.
#include <QList>
#include <QString>
#include <QStringList>

namespace tavenor {

struct Arguments {
    QStringList options;    // the options given, each by its first spelling
    QStringList positional; // everything else, in order
    QString error;          // what is wrong, in Spanish; empty when nothing is
};

// `arguments` without the program name. `known` holds each option's
// spellings, the first one standing for it ({"--help", "-h"}). "--" ends the
// options; "-" alone is a name.
inline Arguments parseArguments(const QStringList &arguments, const QList<QStringList> &known)
{
    Arguments result;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            result.positional.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        bool found = false;
        for (const QStringList &spellings : known) {
            if (spellings.contains(argument)) {
                if (!result.options.contains(spellings.first()))
                    result.options.append(spellings.first());
                found = true;
                break;
            }
        }
        if (!found && result.error.isEmpty())
            result.error = QStringLiteral("opción desconocida: «%1»").arg(argument);
    }
    return result;
}

} // namespace tavenor
