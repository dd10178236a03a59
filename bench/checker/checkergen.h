#pragma once

// Writes a course of a given size for the checker: indices.dat (depths 0-5,
// Spanish texts in Windows-1252, CR LF), a parallel paginas.txt, one page per
// entry in folders of 1000 (about 2 KB each: a title equal to the entry's
// text, paragraphs, links to the previous and next pages, one with an anchor,
// an image), the first page, and the demo course's video.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <random>
#include <vector>

namespace tavenor::bench {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray pageName(int i)
{
    return "tema" + QByteArray::number(i / 1000) + "/leccion_" + QByteArray::number(i) + ".htm";
}

inline void generateCheckerCourse(const QString &folder, int entries, unsigned seed = 7)
{
    // Spanish letters are all in Latin-1, so toLatin1 gives their Windows-1252 bytes.
    static const char *const utf8Words[] = {
        "Introducción", "a", "la", "astronomía", "órbita", "de", "los", "planetas", "señales",
        "año", "estrellas", "galaxias", "métodos", "observación", "cálculo", "distancia", "luz",
        "telescopio", "sistema", "solar", "movimiento", "energía", "y", "el", "núcleo", "atmósfera",
    };
    std::vector<QByteArray> words;
    for (const char *w : utf8Words)
        words.push_back(QString::fromUtf8(w).toLatin1());
    const int wordCount = int(words.size());
    std::mt19937 rng(seed);
    const auto sentence = [&](int minLength) {
        QByteArray s;
        while (s.size() < minLength) {
            if (!s.isEmpty())
                s += ' ';
            s += words[rng() % wordCount];
        }
        return s;
    };

    QDir().mkpath(folder + QStringLiteral("/doc/img"));
    writeFile(folder + QStringLiteral("/doc/img/logo.png"), "png");
    writeFile(folder + QStringLiteral("/doc/present.htm"),
              "<html><head><title>Presentaci\xF3" "n</title></head><body><a href=\"" + pageName(0)
                  + "\">Empezar</a></body></html>\n");
    QFile video(QStringLiteral(TAVENOR_SOURCE_DIR "/course/Present.avi"));
    if (video.open(QIODevice::ReadOnly))
        writeFile(folder + QStringLiteral("/Present.avi"), video.readAll());

    QByteArray index;
    QByteArray pages;
    int depth = 0;
    for (int i = 0; i < entries; ++i) {
        const unsigned r = rng() % 100;
        if (r < 35 && depth < 5)
            ++depth;
        else if (r >= 80)
            depth = int(rng() % unsigned(depth + 1));
        const QByteArray text = sentence(28);
        index += QByteArray(depth, '\t') + text + "\r\n";
        pages += pageName(i) + "\r\n";

        if (i % 1000 == 0)
            QDir().mkpath(folder + QStringLiteral("/doc/tema%1").arg(i / 1000));
        QByteArray page = "<!DOCTYPE html>\n<html><head><title>" + text + "</title></head>\n<body>\n<h1 id=\"arriba\">"
                          + text + "</h1>\n";
        for (int p = 0; p < 5; ++p)
            page += "<p>" + sentence(300) + "</p>\n";
        page += "<p><img src=\"../img/logo.png\" alt=\"logo\"></p>\n";
        if (i > 0)
            page += "<p><a href=\"../" + pageName(i - 1) + "\">Anterior</a></p>\n";
        if (i + 1 < entries)
            page += "<p><a href=\"../" + pageName(i + 1) + "#arriba\">Siguiente</a></p>\n";
        page += "<p><a href=\"#arriba\">Arriba</a> <a href=\"https://example.com/\">web</a></p>\n</body></html>\n";
        writeFile(folder + QStringLiteral("/doc/") + QString::fromLatin1(pageName(i)), page);
    }
    writeFile(folder + QStringLiteral("/indices.dat"), index);
    writeFile(folder + QStringLiteral("/paginas.txt"), pages);
}

} // namespace tavenor::bench
