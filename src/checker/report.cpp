/*
 * Puts the collected problems in order and renders them, as text for people or as JSON for
 * programs. Both forms take their totals from count() and end up with the same summary sentence,
 * but only the text passes through printable(), by way of problemLine(). Neither form sorts: they
 * keep the order of `problems`, so sort() has to be called beforehand if order matters.
 */
#include "report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tavenor::checker {

namespace {

QString counted(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

const char *severityName(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        return "note";
    }
    return "error";
}

} // namespace

int Report::count(Severity severity) const
{
    return int(std::count_if(problems.begin(), problems.end(),
                             [severity](const Problem &p) { return p.severity == severity; }));
}

void Report::sort()
{
    // Severities compare in the order the enum declares them, so errors come first. Being stable,
    // the sort leaves problems of the same severity, file and line in the order they were added.
    std::stable_sort(problems.begin(), problems.end(), [](const Problem &a, const Problem &b) {
        if (a.severity != b.severity)
            return a.severity < b.severity;
        if (a.file != b.file)
            return a.file < b.file;
        return a.line < b.line;
    });
}

// Names and texts come from the course: control characters in them could
// break the one-line-a-problem rule or drive the terminal, and bidirectional
// controls (U+202A-U+202E, U+2066-U+2069) or line and paragraph separators
// (U+2028, U+2029) could reorder or split the line the author reads, so they
// are shown as escapes.
QString printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString problemLine(const Problem &problem)
{
    QString where = problem.file;
    if (problem.line > 0)
        where += QLatin1Char(':') + QString::number(problem.line);
    // The joined line is escaped as a whole, so a line break in a file name or message cannot
    // start a new line.
    return printable(where + QStringLiteral(": ") + problem.message);
}

QString Report::summary() const
{
    return QStringLiteral("%1, %2, %3 en %4 y %5")
        .arg(counted(count(Severity::Error), "error", "errores"),
             counted(count(Severity::Warning), "aviso", "avisos"),
             counted(count(Severity::Note), "nota", "notas"),
             counted(entries, "entrada", "entradas"),
             counted(pages, "página", "páginas"));
}

QString Report::text() const
{
    static const struct {
        Severity severity;
        const char *heading;
    } groups[] = {{Severity::Error, "Errores:"}, {Severity::Warning, "Avisos:"}, {Severity::Note, "Notas:"}};

    QString out;
    // One pass over the list for each severity, so the groups come out right even if the list is
    // unsorted. A heading is written with the first problem of its group, so an empty group leaves
    // no trace.
    for (const auto &group : groups) {
        bool first = true;
        for (const Problem &p : problems) {
            if (p.severity != group.severity)
                continue;
            if (first) {
                if (!out.isEmpty())
                    out += QLatin1Char('\n');
                out += QString::fromUtf8(group.heading) + QLatin1Char('\n');
                first = false;
            }
            out += QStringLiteral("  ") + problemLine(p) + QLatin1Char('\n');
        }
    }
    // The blank line sets the summary apart; with no problems the summary is the entire text.
    if (!out.isEmpty())
        out += QLatin1Char('\n');
    return out + summary() + QLatin1Char('\n');
}

QByteArray Report::json() const
{
    QJsonArray list;
    // Strings go in unescaped by printable(), since QJsonDocument does the escaping JSON needs and
    // programs get the names as they are.
    for (const Problem &p : problems) {
        QJsonObject o;
        o.insert(QStringLiteral("severity"), QLatin1String(severityName(p.severity)));
        o.insert(QStringLiteral("code"), p.code);
        o.insert(QStringLiteral("file"), p.file);
        // `line` and `link` are left out when they do not apply, so readers of the JSON must allow
        // for their absence. A link that is empty but not null is still written.
        if (p.line > 0)
            o.insert(QStringLiteral("line"), p.line);
        if (!p.link.isNull())
            o.insert(QStringLiteral("link"), p.link);
        o.insert(QStringLiteral("message"), p.message);
        list.append(o);
    }
    QJsonObject counts;
    counts.insert(QStringLiteral("errors"), count(Severity::Error));
    counts.insert(QStringLiteral("warnings"), count(Severity::Warning));
    counts.insert(QStringLiteral("notes"), count(Severity::Note));

    QJsonObject root;
    root.insert(QStringLiteral("folder"), folder);
    root.insert(QStringLiteral("entries"), entries);
    root.insert(QStringLiteral("pages"), pages);
    root.insert(QStringLiteral("counts"), counts);
    root.insert(QStringLiteral("summary"), summary());
    root.insert(QStringLiteral("problems"), list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace tavenor::checker
