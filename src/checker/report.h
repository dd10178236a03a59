#pragma once

#include "problem.h"

#include <QByteArray>
#include <QString>

namespace tavenor::checker {

// What a check found, and the two ways of writing it out.
struct Report {
    QString folder;
    int entries = 0;
    int pages = 0;
    Problems problems;

    int count(Severity severity) const;
    bool hasErrors() const { return count(Severity::Error) > 0; }

    // Puts the problems in a fixed order: by severity, then file, then line.
    void sort();

    // For people: one line a problem, grouped under a heading per severity,
    // and the summary line at the end.
    QString text() const;
    // "2 errores, 5 avisos, 1 nota en 33 entradas y 35 páginas"
    QString summary() const;
    // For scripts.
    QByteArray json() const;
};

// "file:line: message", or "file: message" when there is no line; control
// characters shown as \xNN.
QString problemLine(const Problem &problem);

} // namespace tavenor::checker
