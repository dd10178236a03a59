#pragma once

#include <QString>
#include <QStringList>

namespace tavenor {

// What the command line asks for. The program reads its arguments before the
// GUI exists, so --help and --version work without a display.
struct CommandLine {
    enum class Action { Run, Help, Version, Usage };

    Action action = Action::Run;
    QString folder;   // the course folder to change into; empty: stay
    bool demo = false; // run the user's copy of the installed demo course
    QString text;     // what Help, Version and Usage print
    QString exportPdf; // with --export-pdf: the PDF file to write, without any window
    QString chapter;   // with --chapter: the outline text of the chapter to export
    bool hasChapter = false;

    // `arguments` includes the program name first, as argv does.
    static CommandLine parse(const QStringList &arguments);
};

} // namespace tavenor
