#include "commandline.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace tavenor {

namespace {

const char *const description =
    "Reads the course in FOLDER (indices.dat, paginas.txt, doc/, Present.avi).\n"
    "The program changes into FOLDER first; without it, the current folder is the course.";

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Open the demo course from the user's own copy "
                                                 "($XDG_DATA_HOME/tavenor/course), made on first use."));
    parser.addOptions({help, version, demo});
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The course folder."),
                                 QStringLiteral("[FOLDER]"));

    const QString program = arguments.isEmpty() ? QStringLiteral("tavenor")
                                                : QFileInfo(arguments.first()).fileName();
    CommandLine result;
    auto usage = [&](const QString &message) {
        result.action = Action::Usage;
        result.text = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, message);
        return result;
    };
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        result.action = Action::Help;
        // helpText() names the program after QCoreApplication, which does not exist yet.
        QString text = parser.helpText();
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        const qsizetype space = text.indexOf(QLatin1Char(' '), colon + 2);
        if (text.startsWith(QLatin1String("Usage:")) && space > colon)
            text.replace(colon + 2, space - colon - 2, program);
        result.text = text;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = Action::Version;
        result.text = QStringLiteral("%1 %2\n").arg(program, QStringLiteral(TAVENOR_VERSION));
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usage(QStringLiteral("only one course folder can be given"));
    if (parser.isSet(demo) && !positional.isEmpty())
        return usage(QStringLiteral("--demo and a course folder exclude each other"));
    if (!positional.isEmpty() && positional.first().isEmpty())
        return usage(QStringLiteral("the course folder is an empty name"));
    result.demo = parser.isSet(demo);
    result.folder = positional.value(0);
    return result;
}

} // namespace tavenor
