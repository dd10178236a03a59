#include "coursechecker.h"

#include "alignment.h"
#include "courseaddresses.h"
#include "coursefilescheck.h"
#include "coursetext.h"
#include "coursewalk.h"
#include "error.h"
#include "linkproblems.h"
#include "pagescan.h"
#include "stylesheets.h"
#include "suggestions.h"
#include "videocheck.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <memory>

namespace tavenor::checker {

namespace {

const QString kPageList = QStringLiteral("paginas.txt");
const QString kIndex = QStringLiteral("indices.dat");
const QString kFirstPage = QStringLiteral("present.htm");
// Style sheets @import-ed deeper than this are not followed (a loop is cut by
// checking each sheet once).
constexpr int kMaxImportDepth = 16;
constexpr qint64 kMaxStyleSheetBytes = 8 * 1024 * 1024;

// A reference of a page to another page (or to itself).
struct Edge {
    int ref;  // index into the page's refs
    int page; // the page it leads to
    bool hasFragment = false;
    QString fragment;
};

// A link to a page that was not known yet when the link was resolved.
struct Discovery {
    int ref;
    QString real;
    Target target;
};

struct Page {
    QString real;  // real path
    QString file;  // relative to the course folder
    QUrl url;      // engine address: the base of its relative links
    bool underDoc = false;
    bool reached = false;
    bool read = false; // its file could be read (else it has no anchors to check)
    PageInfo info;
    Problems problems;
    std::vector<Edge> edges;
    std::vector<Discovery> discovered;
};

// A fragment asked of a page by an entry of the page list.
struct EntryAnchor {
    int page;
    int line;
    QString name;
    QString fragment;
};

// A page list with LF line ends reads as one long name: the outline and the
// list then differ in length and no entry reaches the pages. That is one
// fault, told once by its own error.
void dropFollowOnProblems(Problems &problems)
{
    const auto isCode = [](const char *code) {
        return [code](const Problem &p) { return p.code == QLatin1String(code); };
    };
    if (std::none_of(problems.begin(), problems.end(), isCode("lf-line-ends")))
        return;
    std::erase_if(problems, isCode("length-mismatch"));
    std::erase_if(problems, isCode("unreached-page"));
}

class Checker {
public:
    Checker(const QString &folder, const CheckOptions &options)
        : m_options(options)
        , m_addresses(folder)
    {
    }

    Report run(const QString &folder);

private:
    int addPage(const QString &real, const QUrl &url);
    void checkEntries(const CourseFiles &files, Report &report);
    void readAndResolve(int from, int to);
    void scan(Page &page);
    void resolve(Page &page);
    void checkStyleSheet(Page &page, const Target &sheet, int depth = 0);
    void checkAnchors(Report &report);
    void markReached(const std::vector<int> &roots);
    void checkAlignment(const CourseFiles &files, Report &report);
    template<typename F>
    void forPages(int from, int to, F work);

    const CheckOptions &m_options;
    CourseAddresses m_addresses;
    std::unique_ptr<Suggestions> m_suggestions;
    std::vector<std::unique_ptr<Page>> m_pages;
    QHash<QString, int> m_pageIndex; // real path -> page
    std::vector<int> m_entryPage;    // page of each page-list line, -1 when none
    std::vector<EntryAnchor> m_entryAnchors;
    std::atomic<int> m_done{0};
    QMutex m_sheetsMutex;
    QSet<QString> m_sheetsSeen; // real paths of the style sheets checked (each once)
};

// Runs `work` on pages [from, to) on all cores, reporting progress.
template<typename F>
void Checker::forPages(int from, int to, F work)
{
    QList<int> indices;
    indices.reserve(to - from);
    for (int i = from; i < to; ++i)
        indices.append(i);
    QFuture<void> future = QtConcurrent::map(indices, [&](int i) {
        work(*m_pages[size_t(i)]);
        ++m_done;
    });
    // Only a progress bar needs the waiting thread to wake up now and then.
    while (m_options.progress && !future.isFinished()) {
        m_options.progress(m_done.load(), int(m_pages.size()));
        QThread::msleep(50);
    }
    future.waitForFinished();
}

int Checker::addPage(const QString &real, const QUrl &url)
{
    const auto it = m_pageIndex.constFind(real);
    if (it != m_pageIndex.constEnd())
        return *it;
    auto page = std::make_unique<Page>();
    page->real = real;
    page->file = m_addresses.relative(real);
    page->url = url;
    const int index = int(m_pages.size());
    m_pages.push_back(std::move(page));
    m_pageIndex.insert(real, index);
    return index;
}

void Checker::scan(Page &page)
{
    QByteArray bytes;
    QString error;
    if (!readPage(page.real, bytes, error)) {
        page.problems.push_back({Severity::Error, QStringLiteral("page-unreadable"), page.file, 0, {},
                                 QStringLiteral("el visor no puede mostrar la página: %1").arg(error)});
        return;
    }
    page.read = true;
    page.info = scanPage(page.file, bytes);
    page.problems.insert(page.problems.end(), page.info.notes.begin(), page.info.notes.end());
    if (page.info.title.isEmpty()) {
        QUrl shown = page.url;
        shown.setScheme(QStringLiteral("file"));
        shown.setHost(QString());
        page.problems.push_back({Severity::Warning, QStringLiteral("untitled-page"), page.file, 0, {},
                                 QStringLiteral("la página no tiene título: su impresión llevaría el nombre «%1»")
                                     .arg(shown.toString())});
    }
}

void Checker::resolve(Page &page)
{
    QUrl base = page.url;
    if (!page.info.base.isEmpty())
        base = page.url.resolved(QUrl(page.info.base.trimmed(), QUrl::TolerantMode));
    for (qsizetype i = 0; i < qsizetype(page.info.refs.size()); ++i) {
        const PageRef &ref = page.info.refs[size_t(i)];
        const Target target = m_addresses.resolveRef(base, ref.url, ref.kind);
        if (auto problem = refProblem(page.file, ref, target, m_addresses, *m_suggestions))
            page.problems.push_back(*problem);
        if (ref.styleSheet)
            checkStyleSheet(page, target);
        if (target.kind != Target::Kind::Course || target.path.kind != CoursePath::Kind::File
            || !isPageName(target.path.path))
            continue;
        // The page index only grows between rounds, so it can be read here.
        const auto known = m_pageIndex.constFind(target.path.path);
        if (known != m_pageIndex.constEnd())
            page.edges.push_back({int(i), *known, target.hasFragment, target.fragment});
        else if (ref.kind == RefKind::Link || ref.kind == RefKind::Frame)
            page.discovered.push_back({int(i), target.path.path, target});
    }
}

// The files a style sheet of the course names (those @import-ed in turn), each
// sheet checked once whichever page reaches it; its problems are placed in it.
void Checker::checkStyleSheet(Page &page, const Target &sheet, int depth)
{
    if (depth > kMaxImportDepth || sheet.kind != Target::Kind::Course || sheet.path.kind != CoursePath::Kind::File)
        return;
    {
        const QMutexLocker lock(&m_sheetsMutex);
        if (m_sheetsSeen.contains(sheet.path.path))
            return;
        m_sheetsSeen.insert(sheet.path.path);
    }
    QByteArray bytes;
    QString error;
    if (!readPage(sheet.path.path, bytes, error, kMaxStyleSheetBytes))
        return; // the page's reference to it says what is wrong
    const QString file = m_addresses.relative(sheet.path.path);
    for (const StyleRef &ref : styleRefs(course::decodeCourseText(bytes))) {
        const PageRef asRef{RefKind::Resource, ref.url, ref.line, ref.import};
        const Target target = m_addresses.resolveRef(sheet.url, ref.url, RefKind::Resource);
        if (auto problem = refProblem(file, asRef, target, m_addresses, *m_suggestions))
            page.problems.push_back(*problem);
        if (ref.import)
            checkStyleSheet(page, target, depth + 1);
    }
}

void Checker::readAndResolve(int from, int to)
{
    // New pages found by links are read in further rounds, until none is left.
    while (from < to) {
        forPages(from, to, [this](Page &page) {
            scan(page);
            resolve(page);
        });
        for (int i = from; i < to; ++i) {
            Page &page = *m_pages[size_t(i)];
            for (const Discovery &d : page.discovered)
                page.edges.push_back({d.ref, addPage(d.real, d.target.url), d.target.hasFragment, d.target.fragment});
            page.discovered = {};
        }
        from = to;
        to = int(m_pages.size());
    }
}

void Checker::checkEntries(const CourseFiles &files, Report &report)
{
    // Lines past the last entry are never shown.
    const qsizetype used = files.outlineRead ? std::min(files.pageNames.size(), files.entryTexts.size())
                                             : files.pageNames.size();
    m_entryPage.assign(size_t(files.pageNames.size()), -1);
    // Resolving is file-system work: done on all cores, then taken in order.
    const QList<Target> targets = QtConcurrent::blockingMapped(
        files.pageNames.mid(0, used), [this](const QString &name) { return m_addresses.resolvePageName(name); });
    for (qsizetype i = 0; i < used; ++i) {
        const QString &name = files.pageNames.at(i);
        const QString entry = i < files.entryTexts.size() ? files.entryTexts.at(i) : QString();
        const Target &target = targets.at(i);
        if (auto problem = pageNameProblem(kPageList, int(i) + 1, name, entry, target, m_addresses, *m_suggestions))
            report.problems.push_back(*problem);
        if (target.path.kind != CoursePath::Kind::File)
            continue;
        const int page = addPage(target.path.path, target.url);
        m_entryPage[size_t(i)] = page;
        if (target.hasFragment)
            m_entryAnchors.push_back({page, int(i) + 1, name, target.fragment});
    }
}

void Checker::checkAnchors(Report &report)
{
    for (const auto &page : m_pages) {
        for (const Edge &edge : page->edges) {
            if (!edge.hasFragment)
                continue;
            const Page &target = *m_pages[size_t(edge.page)];
            if (target.read && !hasAnchor(target.info.anchors, edge.fragment))
                page->problems.push_back(anchorProblem(page->file, page->info.refs[size_t(edge.ref)], target.file));
        }
    }
    for (const EntryAnchor &a : m_entryAnchors) {
        const Page &target = *m_pages[size_t(a.page)];
        if (target.read && !hasAnchor(target.info.anchors, a.fragment))
            report.problems.push_back(entryAnchorProblem(kPageList, a.line, a.name, target.file));
    }
}

void Checker::markReached(const std::vector<int> &roots)
{
    std::vector<int> stack = roots;
    while (!stack.empty()) {
        Page &page = *m_pages[size_t(stack.back())];
        stack.pop_back();
        if (page.reached)
            continue;
        page.reached = true;
        for (const Edge &edge : page.edges) {
            const RefKind kind = page.info.refs[size_t(edge.ref)].kind;
            if (kind != RefKind::Link && kind != RefKind::Frame)
                continue;
            if (!m_pages[size_t(edge.page)]->reached)
                stack.push_back(edge.page);
        }
    }
}

void Checker::checkAlignment(const CourseFiles &files, Report &report)
{
    const qsizetype entries = files.entryTexts.size();
    const qsizetype lines = files.pageNames.size();
    if (!files.outlineRead || !files.pageListRead || entries == lines)
        return;
    QStringList titles;
    titles.reserve(lines);
    for (qsizetype i = 0; i < lines; ++i) {
        const int page = m_entryPage[size_t(i)];
        titles.append(page >= 0 ? m_pages[size_t(page)]->info.title : QString());
    }
    const int from = misalignedFrom(files.entryTexts, titles);
    report.problems.push_back(lengthProblem(int(entries), int(lines), from));
}

Report Checker::run(const QString &folder)
{
    Report report;
    report.folder = m_addresses.resolver().root();
    // The viewer reads the outline first, under this exact name: without it
    // there is nothing of a course to check.
    if (QFileInfo(folder).isDir() && !QFileInfo::exists(QDir(folder).filePath(kIndex)))
        throw Error(QStringLiteral("la carpeta %1 no es un curso: no tiene %2").arg(folder, kIndex));

    QFuture<Problems> video;
    if (m_options.checkVideo)
        video = QtConcurrent::run([folder] { return checkVideo(folder); });

    const CourseFiles files = readCourseFiles(folder);
    report.problems.insert(report.problems.end(), files.problems.begin(), files.problems.end());
    report.entries = int(files.entryTexts.size());

    const CoursePath doc = m_addresses.resolvePath(QStringLiteral("doc"));
    const QString docFolder = doc.kind == CoursePath::Kind::Directory ? m_addresses.relative(doc.path) : QString();
    const CourseWalk walk = walkCourse(report.folder, docFolder);
    m_suggestions = std::make_unique<Suggestions>(walk.files);

    // The first page, then the entries' pages, then every other page under doc/.
    std::vector<int> roots;
    const Target first = m_addresses.resolvePageName(kFirstPage);
    if (first.path.kind == CoursePath::Kind::File)
        roots.push_back(addPage(first.path.path, first.url));
    else
        report.problems.push_back(firstPageProblem(first, m_addresses, *m_suggestions));
    checkEntries(files, report);
    for (int page : m_entryPage)
        if (page >= 0)
            roots.push_back(page);
    for (const QString &relative : walk.pages) {
        // Most pages were reached already under their real path. The others
        // are followed to their real file, which must lie inside the course: a
        // link out of it is never read. (Names no address can reach, such as
        // one with a backslash, are still pages of the folder.)
        const QString path = report.folder + QLatin1Char('/') + relative;
        if (m_pageIndex.contains(path))
            continue;
        const QString real = QFileInfo(path).canonicalFilePath();
        const QString &root = report.folder;
        const bool inside = root == QLatin1String("/") || real.startsWith(root + QLatin1Char('/'));
        if (real.isEmpty() || !inside || m_pageIndex.contains(real))
            continue;
        QUrl url(QStringLiteral("tavenor://curso"));
        url.setPath(QLatin1Char('/') + relative);
        addPage(real, url);
    }

    readAndResolve(0, int(m_pages.size()));
    for (auto &page : m_pages)
        page->underDoc = !docFolder.isEmpty() && page->file.startsWith(docFolder + QLatin1Char('/'));
    checkAnchors(report);
    markReached(roots);
    checkAlignment(files, report);

    for (const auto &page : m_pages) {
        report.problems.insert(report.problems.end(), page->problems.begin(), page->problems.end());
        if (page->underDoc && !page->reached)
            report.problems.push_back(unreachedProblem(page->file));
    }
    report.pages = int(m_pages.size());
    if (m_options.progress)
        m_options.progress(report.pages, report.pages);

    if (m_options.checkVideo) {
        const Problems found = video.result();
        report.problems.insert(report.problems.end(), found.begin(), found.end());
    }
    dropFollowOnProblems(report.problems);
    report.sort();
    return report;
}

} // namespace

Report checkCourse(const QString &folder, const CheckOptions &options)
{
    const QFileInfo info(folder);
    if (!info.exists())
        throw Error(QStringLiteral("la carpeta «%1» no existe").arg(folder));
    if (!info.isDir())
        throw Error(QStringLiteral("«%1» no es una carpeta").arg(folder));
    if (!info.isReadable() || !info.isExecutable() || !QDir(folder).isReadable())
        throw Error(QStringLiteral("no se puede leer la carpeta «%1»").arg(folder));
    Checker checker(folder, options);
    return checker.run(folder);
}

} // namespace tavenor::checker
