#pragma once

// Generates a course of a given size: indices.dat with depths 0-5 (each line at most one level
// deeper than the one before) and ~30-character Spanish texts, and a parallel paginas.txt.
// Both in Windows-1252 with CR LF line ends, as the courses are written on Windows; or UTF-8.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <random>

namespace tavenor::bench {

enum class CourseEncoding { Windows1252, Utf8 };

inline void generateCourse(const QString &folder, int lines, CourseEncoding encoding, unsigned seed = 42)
{
    static const char16_t *const words[] = {
        u"Introducción", u"a", u"la", u"astronomía", u"órbita", u"de", u"los", u"planetas",
        u"señales", u"año", u"estrellas", u"galaxias", u"métodos", u"observación", u"cálculo",
        u"distancia", u"luz", u"telescopio", u"sistema", u"solar", u"movimiento", u"energía",
        u"y", u"el", u"núcleo", u"atmósfera", u"eclipses", u"mareas", u"cometas", u"física",
    };
    constexpr int wordCount = int(std::size(words));

    const auto encode = [encoding](const QString &s) {
        return encoding == CourseEncoding::Utf8 ? s.toUtf8() : s.toLatin1(); // Spanish letters are in Latin-1
    };

    QFile index(folder + QStringLiteral("/indices.dat"));
    QFile pages(folder + QStringLiteral("/paginas.txt"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !pages.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the generated course");

    std::mt19937 rng(seed);
    QByteArray indexChunk;
    QByteArray pagesChunk;
    int depth = 0;
    for (int i = 0; i < lines; ++i) {
        const unsigned r = rng() % 100;
        if (r < 35 && depth < 5)
            ++depth; // open a chapter
        else if (r >= 80)
            depth = int(rng() % unsigned(depth + 1)); // close one or more
        QString text;
        while (text.size() < 28) {
            if (!text.isEmpty())
                text += u' ';
            text += QString::fromUtf16(words[rng() % wordCount]);
        }
        indexChunk += QByteArray(depth, '\t');
        indexChunk += encode(text);
        indexChunk += "\r\n";
        pagesChunk += "tema" + QByteArray::number(i / 1000) + "/leccion_" + QByteArray::number(i)
                      + ".htm\r\n";
        if (indexChunk.size() > (1 << 20)) {
            index.write(indexChunk);
            pages.write(pagesChunk);
            indexChunk.clear();
            pagesChunk.clear();
        }
    }
    index.write(indexChunk);
    pages.write(pagesChunk);
}

} // namespace tavenor::bench
