/*
 * Builds a repeatable test course from a fixed vocabulary and a seeded random generator.
 * spanishWords makes its list once and hands out the same one afterwards; generateSearchCourse
 * draws words from it by weight to form titles and paragraphs. One generator feeds both the depths
 * and the texts, so adding, dropping or reordering a draw changes everything after it. Entry i
 * gives one line in each list file and one page, which keeps line numbers and pages in step.
 */
#pragma once

// Generates a synthetic course for the search benchmarks: indices.dat (depths 0-5, Spanish
// entry texts, Windows-1252), paginas.txt, and one HTML page per entry under doc/tema<N>/
// (1,000 pages a folder), each with a title, a heading and a few paragraphs of Spanish words.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <random>

namespace tavenor::bench {

// The list's order matters: generateSearchCourse weights a word by its position, so words near the
// front become the common ones.
inline const QStringList &spanishWords()
{
    static const QStringList words = [] {
        QStringList w = QString::fromUtf8(
            "astronomía órbita planeta planetas estrella estrellas galaxia galaxias nebulosa cometa "
            "cometas eclipse eclipses telescopio observación cálculo distancia luz sistema solar "
            "movimiento energía núcleo atmósfera marea mareas física química gravedad masa "
            "velocidad temperatura presión radiación espectro color brillo magnitud satélite "
            "luna lunas sol tierra marte júpiter saturno venus mercurio urano neptuno asteroide "
            "meteorito polvo hielo gas roca superficie cráter volcán agua océano continente "
            "historia antigua griegos babilonios árabes renacimiento copérnico galileo kepler "
            "newton einstein teoría relatividad tiempo espacio universo expansión explosión "
            "supernova enana gigante roja blanca agujero negro cuásar pulsar radio onda ondas "
            "medida medidas método métodos instrumento instrumentos cielo noche día año años "
            "estación estaciones calendario navegación mapa mapas coordenadas ángulo ecuador "
            "polo norte sur hemisferio constelación constelaciones mitología nombre nombres "
            "el la los las un una de del y en a que por con para es son se su sus como más "
            "muy también pero sin sobre entre hasta desde cuando donde porque cada todos")
                            .split(u' ', Qt::SkipEmptyParts);
        // Rarer words, made from syllables, to give the index a realistic vocabulary.
        static const char *const syllables[] = {"ca", "lo", "mi", "ter", "sa", "no", "ven", "ra",
                                                 "do", "fi", "que", "bal", "tor", "ni", "pe", "gu"};
        // A fixed seed of its own keeps the vocabulary the same whatever seed the course is given.
        std::mt19937 rng(7);
        for (int i = 0; i < 4000; ++i) {
            QString word;
            // Two to four syllables. Nothing removes duplicates, so a word drawn twice holds two
            // positions and is picked a little more often.
            const int n = 2 + int(rng() % 3);
            for (int s = 0; s < n; ++s)
                word += QLatin1String(syllables[rng() % std::size(syllables)]);
            w.append(word);
        }
        return w;
    }();
    return words;
}

// A course of `pages` entries in `folder`. Each page is about `pageBytes` of HTML.
inline void generateSearchCourse(const QString &folder, int pages, int pageBytes = 1500, unsigned seed = 42)
{
    const QStringList &words = spanishWords();
    // Zipf-like choice: common words far more often than rare ones.
    std::mt19937 rng(seed);
    std::discrete_distribution<int> pick = [&] {
        std::vector<double> weights;
        // Position 0 weighs 1, position 1 weighs 1/2 and position 3 weighs 1/4; the distribution
        // scales the weights itself, so they need not add up to 1.
        for (int i = 0; i < words.size(); ++i)
            weights.push_back(1.0 / (1.0 + i));
        return std::discrete_distribution<int>(weights.begin(), weights.end());
    }();
    const auto sentence = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i) {
            if (i)
                s += u' ';
            s += words.at(pick(rng));
        }
        return s;
    };

    // Creates the course folder too if it is missing, so this has to come before the two files are
    // opened.
    QDir(folder).mkpath(QStringLiteral("doc"));
    QFile index(folder + QStringLiteral("/indices.dat"));
    QFile list(folder + QStringLiteral("/paginas.txt"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate) || !list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the course files");
    int depth = 0;
    for (int i = 0; i < pages; ++i) {
        // Of 100 values, 0-34 go one level deeper, 35-79 stay, and 80-99 pick a level from 0 to
        // the present one. At depth 3, a draw of 85 leads to 0, 1, 2 or 3. Depth never grows by
        // more than one, so each line has a possible parent above it.
        const unsigned r = rng() % 100;
        if (r < 35 && depth < 5)
            ++depth;
        else if (r >= 80)
            depth = int(rng() % unsigned(depth + 1));
        // The first entry must be at the top level, as it has no parent. Its draws are still used
        // up.
        if (i == 0)
            depth = 0;
        const QString title = sentence(4);
        index.write(QByteArray(depth, '\t') + title.toLatin1() + "\r\n");

        // Entry 1234 becomes tema1/leccion_1234.htm; the listed name is relative to doc.
        const QString dir = QStringLiteral("tema%1").arg(i / 1000);
        const QString name = dir + QStringLiteral("/leccion_%1.htm").arg(i);
        list.write(name.toLatin1() + "\r\n");
        // The first entry of each thousand makes the folder that the next 999 pages rely on.
        if (i % 1000 == 0)
            QDir(folder + QStringLiteral("/doc")).mkpath(dir);

        QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + title
                       + QStringLiteral("</title></head><body><h1>") + title + QStringLiteral("</h1>");
        // Counts characters, not encoded bytes, and stops after the paragraph that reaches the
        // limit, so pages come out somewhat larger than pageBytes.
        while (html.size() < pageBytes)
            html += QStringLiteral("<p>") + sentence(20) + QStringLiteral(".</p>\n");
        html += QStringLiteral("</body></html>\n");
        QFile page(folder + QStringLiteral("/doc/") + name);
        if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write a page");
        page.write(html.toUtf8());
    }
}

} // namespace tavenor::bench
