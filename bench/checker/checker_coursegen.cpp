// Writes a generated course for timing the real tavenor-check:
//   checker_coursegen FOLDER [ENTRIES]   (default 100000)
#include "checkergen.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// Passes the folder and entry count from the command line to generateCheckerCourse and reports how
// long the writing took.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // args holds the program name first, so a lone FOLDER gives size 2.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: checker_coursegen FOLDER [ENTRIES]\n");
        return 2;
    }
    const int entries = args.size() > 2 ? args.at(2).toInt() : 100000;
    QElapsedTimer timer;
    timer.start();
    // Returns nothing to check: writeFile ends the process through qFatal when a file cannot be
    // opened.
    tavenor::bench::generateCheckerCourse(args.at(1), entries);
    std::printf("%d entries and pages written to %s in %.1f s\n", entries, qPrintable(args.at(1)),
                double(timer.elapsed()) / 1000.0);
    return 0;
}
