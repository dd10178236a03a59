// make_course FOLDER LINES [PAGES]: a synthetic course of LINES outline lines
// (the course benchmarks' generator) with real pages for its first PAGES
// entries (default 2000) and a start page. No video.
#include "coursegen.h"

#include <QDir>
#include <QFile>

#include <cstdio>

// Turns the command line into a course on disk: the generator writes the outline first, then this
// code adds the start page and the lesson pages through one small write helper. An argument that
// is not a number reads as 0, so a bad PAGES gives a course with no lesson pages.
int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_course FOLDER LINES [PAGES]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int lines = QByteArray(argv[2]).toInt();
    const int pages = argc > 3 ? QByteArray(argv[3]).toInt() : 2000;
    QDir().mkpath(folder + QStringLiteral("/doc"));
    tavenor::bench::generateCourse(folder, lines, tavenor::bench::CourseEncoding::Windows1252);

    // Makes the parent folder on demand, so callers need not create the tema folders, and ends the
    // program on a failed open or short write.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    };
    write(folder + QStringLiteral("/doc/present.htm"),
          "<html><head><title>Curso de prueba</title></head><body><h1>Curso de prueba</h1></body></html>");
    // No pages beyond the outline: 500 lines with the default of 2000 give 500 pages.
    for (int i = 0; i < std::min(lines, pages); ++i) {
        const QByteArray n = QByteArray::number(i);
        // \xf3 is the single Windows-1252 byte for ó. The escape ends there because the n after it
        // is not a hex digit.
        QByteArray body = "<html><head><title>Lecci\xf3n " + n + "</title></head><body><h1>Lecci\xf3n " + n
                          + "</h1>";
        for (int p = 0; p < 12; ++p)
            body += "<p>Texto de la lecci\xf3n " + n + ": las estrellas, los planetas y las galaxias se "
                    "estudian con telescopios desde hace siglos. <a href='leccion_" + QByteArray::number(i + 1)
                    + ".htm'>siguiente</a></p>";
        body += "</body></html>";
        write(folder + QStringLiteral("/doc/tema%1/leccion_%2.htm").arg(i / 1000).arg(i), body);
    }
    return 0;
}
