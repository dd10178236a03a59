/*
 * Turns addresses that were already resolved into the Spanish problems of the report; nothing here
 * touches the disk. References inside pages and names from the page list go through the same
 * steps: leave early when the target is a plain hit, then describe where it leads, then note a
 * match that ignores case. The remaining functions word a problem the caller has already
 * established, so they return one unconditionally. Line numbers in problems start at 1, and 0
 * stands for the file as a whole.
 */
#include "linkproblems.h"

#include <algorithm>

namespace tavenor::checker {

namespace {

// Each noun carries its article, because the messages are built around it as the subject of a
// sentence.
QString noun(RefKind kind)
{
    switch (kind) {
    case RefKind::Link:
        return QStringLiteral("el enlace");
    case RefKind::Frame:
        return QStringLiteral("el marco");
    case RefKind::Image:
        return QStringLiteral("la imagen");
    case RefKind::Resource:
        return QStringLiteral("el archivo");
    }
    return {};
}

// The result is appended straight to a sentence, so it brings its own "; " and is empty when there
// is nothing to add. A suggestion equal to the wanted path is dropped, as it would offer the
// reader the same name again.
QString didYouMean(const CoursePath &path, const CourseAddresses &addresses, const Suggestions &suggestions)
{
    const QString wanted = addresses.relative(path.path);
    const QString found = suggestions.suggest(wanted);
    return found.isEmpty() || found == wanted ? QString() : QStringLiteral("; ¿quería decir «%1»?").arg(found);
}

// What is wrong with where a name leads, as the end of a sentence that begins
// with the name; empty when it leads to a file.
QString whereItLeads(const CoursePath &path, const CourseAddresses &addresses, const Suggestions &suggestions,
                     QString &code)
{
    // `code` is set together with the text and left alone for a file, so callers test the returned
    // text and read `code` only when it isn't empty.
    switch (path.kind) {
    case CoursePath::Kind::File:
        return {};
    case CoursePath::Kind::Missing:
        code = QStringLiteral("missing-file");
        return QStringLiteral("lleva a «%1», que no existe%2")
            .arg(addresses.relative(path.path), didYouMean(path, addresses, suggestions));
    case CoursePath::Kind::Directory:
        code = QStringLiteral("folder");
        return QStringLiteral("lleva a una carpeta, no a un archivo");
    case CoursePath::Kind::Special:
        code = QStringLiteral("special-file");
        return QStringLiteral("lleva a un archivo especial que el visor no lee");
    case CoursePath::Kind::Outside:
        code = QStringLiteral("outside-course");
        return QStringLiteral("sale de la carpeta del curso (el visor no abre nada fuera de ella)");
    }
    return {};
}

// `what` is the finished subject of the sentence and `found` the course-relative path that was
// reached. This is only a note because the viewer does get to the file.
Problem caseNote(const QString &file, int line, const QString &link, const QString &what, const QString &found)
{
    return {Severity::Note, QStringLiteral("case-only"), file, line, link,
            QStringLiteral("%1 sólo encuentra «%2» sin distinguir mayúsculas de minúsculas "
                           "(en un servidor web fallaría)")
                .arg(what, found)};
}

} // namespace

std::optional<Problem> refProblem(const QString &file, const PageRef &ref, const Target &target,
                                  const CourseAddresses &addresses, const Suggestions &suggestions)
{
    // A file matched only by ignoring case must not leave here, since it still earns a note
    // further down.
    if (target.kind == Target::Kind::Ignored || target.kind == Target::Kind::External
        || (target.kind == Target::Kind::Course && target.path.kind == CoursePath::Kind::File
            && !target.path.caseInsensitive))
        return std::nullopt; // the common cases, before any text is made
    const QString what = QStringLiteral("%1 «%2»").arg(noun(ref.kind), ref.url);
    switch (target.kind) {
    case Target::Kind::Ignored:
    case Target::Kind::External:
        return std::nullopt;
    case Target::Kind::Refused:
        // A link is something the viewer opens, while frames, images and other resources are
        // loaded with their page, so the two cases get different wording under the same code.
        if (ref.kind == RefKind::Link)
            return Problem{Severity::Warning, QStringLiteral("refused-address"), file, ref.line, ref.url,
                           QStringLiteral("el visor no abre %1: sólo sigue direcciones del curso y de la web "
                                          "(http, https, mailto)").arg(what)};
        return Problem{Severity::Warning, QStringLiteral("refused-address"), file, ref.line, ref.url,
                       QStringLiteral("el visor no carga %1: sólo carga archivos del curso por direcciones relativas")
                           .arg(what)};
    case Target::Kind::Course:
        break;
    }
    QString code;
    const QString wrong = whereItLeads(target.path, addresses, suggestions, code);
    // A broken reference is a warning; the same fault in the page list is an error in
    // pageNameProblem.
    if (!wrong.isEmpty())
        return Problem{Severity::Warning, code, file, ref.line, ref.url, what + QLatin1Char(' ') + wrong};
    if (target.path.caseInsensitive)
        return caseNote(file, ref.line, ref.url, what, addresses.relative(target.path.path));
    return std::nullopt;
}

// Looks at `target.path` alone and never at `target.kind`, so the path has to be filled in
// whatever the kind. `entry` may be empty when no outline text belongs to the line; the messages
// then leave it out.
std::optional<Problem> pageNameProblem(const QString &file, int line, const QString &name, const QString &entry,
                                       const Target &target, const CourseAddresses &addresses,
                                       const Suggestions &suggestions)
{
    if (target.path.kind == CoursePath::Kind::File && !target.path.caseInsensitive)
        return std::nullopt; // the common case, before any text is made
    const QString what = entry.isEmpty() ? QStringLiteral("la página «%1»").arg(name)
                                         : QStringLiteral("la página «%1» de la entrada «%2»").arg(name, entry);
    // Tested before the general wording, which would otherwise quote an empty name.
    if (name.isEmpty())
        return Problem{Severity::Error, QStringLiteral("empty-page-name"), file, line, name,
                       entry.isEmpty() ? QStringLiteral("la línea está vacía: su entrada no tiene página")
                                       : QStringLiteral("la línea está vacía: la entrada «%1» no tiene página").arg(entry)};
    // A page list saved with LF line ends is one long entry.
    const qsizetype lf = name.indexOf(QLatin1Char('\n'));
    // For "a.htm\nb.htm" `lf` is 5 and the message quotes "a.htm". This has to come before
    // whereItLeads, which would report the whole run of lines as one missing file. A name that
    // contains LF and still leads to a file is let through.
    if (lf >= 0 && target.path.kind != CoursePath::Kind::File)
        return Problem{Severity::Error, QStringLiteral("lf-line-ends"), file, line, name,
                       QStringLiteral("la línea termina en LF sin CR, y el visor sólo corta las líneas de la lista "
                                      "de páginas en CR: lee «%1» y lo que le sigue como un solo nombre de página")
                           .arg(name.left(lf).remove(QLatin1Char('\r')))};
    QString code;
    const QString wrong = whereItLeads(target.path, addresses, suggestions, code);
    // Only the missing case gets a code of its own for page names; folders, special files and
    // outside paths keep the shared ones.
    if (!wrong.isEmpty())
        return Problem{Severity::Error, code == QLatin1String("missing-file") ? QStringLiteral("missing-page") : code,
                       file, line, name, what + QLatin1Char(' ') + wrong};
    if (target.path.caseInsensitive)
        return caseNote(file, line, name, what, addresses.relative(target.path.path));
    return std::nullopt;
}

// Call it only when the first page doesn't lead to a file: for a file whereItLeads returns nothing
// and the sentence would stop at its comma.
Problem firstPageProblem(const Target &target, const CourseAddresses &addresses, const Suggestions &suggestions)
{
    static const QString address = QStringLiteral("«file:///doc/present.htm»");
    QString message;
    if (target.path.kind == CoursePath::Kind::Missing) {
        message = QStringLiteral("falta la primera página del curso, %1%2")
                      .arg(address, didYouMean(target.path, addresses, suggestions));
    } else {
        // Required by whereItLeads but not used: the problem is filed as missing-first-page
        // whatever the cause.
        QString code;
        message = QStringLiteral("la primera página del curso, %1, %2")
                      .arg(address, whereItLeads(target.path, addresses, suggestions, code));
    }
    return {Severity::Error, QStringLiteral("missing-first-page"), QStringLiteral("doc/present.htm"), 0, {}, message};
}

// `anchors` must be sorted by QString's own order, or the binary search misses names that are
// there. An empty fragment and "top" in any case mean the start of the page in HTML and need no
// anchor; other names must match exactly.
bool hasAnchor(const QStringList &anchors, const QString &fragment)
{
    return fragment.isEmpty() || fragment.compare(QLatin1String("top"), Qt::CaseInsensitive) == 0
           || std::binary_search(anchors.begin(), anchors.end(), fragment);
}

Problem anchorProblem(const QString &file, const PageRef &ref, const QString &targetFile)
{
    // All three values go into one arg() call because a URL may hold percent signs: with chained
    // calls, a "%1" inside it would be taken for a placeholder and replaced by the next value.
    return {Severity::Warning, QStringLiteral("missing-anchor"), file, ref.line, ref.url,
            QStringLiteral("%1 «%2» lleva a un ancla que «%3» no tiene").arg(noun(ref.kind), ref.url, targetFile)};
}

// The counterpart of anchorProblem for a page list name, which has no reference kind to supply the
// noun.
Problem entryAnchorProblem(const QString &file, int line, const QString &name, const QString &targetFile)
{
    return {Severity::Warning, QStringLiteral("missing-anchor"), file, line, name,
            QStringLiteral("la página «%1» lleva a un ancla que «%2» no tiene").arg(name, targetFile)};
}

// `from` is the zero-based index where outline and page list stop matching, or negative when that
// place isn't known; the problem then points at no line.
Problem lengthProblem(int entries, int lines, int from)
{
    const QString sizes = QStringLiteral("el índice tiene %1 %2 y la lista de páginas %3 %4")
                              .arg(entries)
                              .arg(entries == 1 ? QStringLiteral("entrada") : QStringLiteral("entradas"))
                              .arg(lines)
                              .arg(lines == 1 ? QStringLiteral("línea") : QStringLiteral("líneas"));
    if (from < 0)
        return {Severity::Warning, QStringLiteral("length-mismatch"), QStringLiteral("paginas.txt"), 0, {}, sizes};
    if (from >= lines) // entries past the end of the page list: they have no page
        return {Severity::Warning, QStringLiteral("length-mismatch"), QStringLiteral("indices.dat"), lines + 1, {},
                sizes + QStringLiteral(": desde esta entrada no hay página")};
    return {Severity::Warning, QStringLiteral("length-mismatch"), QStringLiteral("paginas.txt"), from + 1, {},
            sizes + QStringLiteral(": desde esta línea las páginas no corresponden a sus entradas")};
}

// Just a note, since an unreached page breaks nothing for a reader. The caller has to know every
// entry and link before it can say this of a file.
Problem unreachedProblem(const QString &file)
{
    return {Severity::Note, QStringLiteral("unreached-page"), file, 0, {},
            QStringLiteral("ninguna entrada ni enlace lleva a esta página")};
}

} // namespace tavenor::checker
