#include "coursecatalog.h"

#include "courseaddress.h"
#include "outline.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <thread>

#include <sys/stat.h>

namespace tavenor::search {

namespace {

constexpr int kMaxPlaceDepth = 64; // a hostile outline cannot make a place line endless
constexpr int kMaxTitlesPerPage = 32; // nor one page's titles endless
constexpr size_t kNamesPerThread = 2000; // fewer names are not worth another thread

// The common case of the address resolver, answered with one lstat per page: a page name made
// of plain characters (nothing the URL or %-decoding would change, no "." or ".." parts), whose
// folders and file all exist under their exact names and none of them is a link. The resolver
// gives such a name its own path, and that path is inside the course. Any other name, or any
// doubt, goes to the resolver itself.
class PlainLookup {
public:
    explicit PlainLookup(const QString &root)
        : m_docs(root + QStringLiteral("/doc/"))
    {
    }

    // True with `path` and `st` filled when the name took the plain road and is a file;
    // false when the resolver must decide.
    bool find(const QString &name, QString &path, struct stat &st)
    {
        if (name.isEmpty() || !isPlain(name))
            return false;
        qsizetype from = 0;
        for (qsizetype slash; (slash = name.indexOf(QLatin1Char('/'), from)) >= 0; from = slash + 1) {
            const QStringView part = QStringView(name).mid(from, slash - from);
            if (part.isEmpty() || part == u"." || part == u"..")
                return false;
            if (!plainFolder(name.left(slash)))
                return false;
        }
        const QStringView last = QStringView(name).mid(from);
        if (last.isEmpty() || last == u"." || last == u"..")
            return false;
        path = m_docs + name;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    }

private:
    static bool isPlain(const QString &name)
    {
        for (QChar c : name) {
            if (c.isLetterOrNumber())
                continue;
            switch (c.unicode()) {
            case u'_': case u'-': case u'.': case u'/': case u'(': case u')': case u',': case u'+':
            case u'~':
                continue;
            default:
                return false;
            }
        }
        return true;
    }

    // A folder under doc/ (and doc/ itself) that exists under this exact name and is no link.
    bool plainFolder(const QString &relative)
    {
        if (!m_docsPlain) {
            struct stat st {};
            const QByteArray docs = QFile::encodeName(m_docs.chopped(1));
            m_docsPlain = ::lstat(docs.constData(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : -1;
        }
        if (m_docsPlain < 0)
            return false;
        auto it = m_folders.constFind(relative);
        if (it == m_folders.constEnd()) {
            struct stat st {};
            const bool ok = ::lstat(QFile::encodeName(m_docs + relative).constData(), &st) == 0
                            && S_ISDIR(st.st_mode);
            it = m_folders.insert(relative, ok);
        }
        return it.value();
    }

    QString m_docs;
    int m_docsPlain = 0; // 0 not looked at yet, 1 a plain folder, -1 not
    QHash<QString, bool> m_folders;
};

} // namespace

QList<OutlineItem> outlineItems(const course::OutlineStore &entries)
{
    QList<OutlineItem> items;
    items.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        items.append(OutlineItem{entries.text(i), entries.parent(i)});
    return items;
}

QByteArray CatalogPage::stamp() const
{
    // A hash that is the same in every run of the program (qHash is seeded per machine).
    return QByteArray::number(size) + ':' + QByteArray::number(mtimeNs) + ':'
           + QCryptographicHash::hash(outlineText.toUtf8(), QCryptographicHash::Md5).toHex();
}

QString CourseCatalog::pageAddress(const QString &name)
{
    return QStringLiteral("file:///doc/") + name;
}

std::shared_ptr<const CourseCatalog> CourseCatalog::build(const CourseSnapshot &course,
                                                          const std::atomic_bool *cancel)
{
    auto catalog = std::make_shared<CourseCatalog>();
    const CourseAddressResolver resolver(course.folder);
    catalog->m_root = resolver.root();
    catalog->m_outline = course.outline;

    // Several entries may name one page, and one page may be named in several ways: each
    // different name is resolved once, the names spread over every core (the file system
    // lookups are most of the cost).
    const int count = int(std::min(course.outline.size(), course.pages.size()));
    QHash<QString, int> nameSlot;
    nameSlot.reserve(count);
    std::vector<int> slotOfEntry(static_cast<size_t>(count));
    std::vector<const QString *> names;
    for (int entry = 0; entry < count; ++entry) {
        const QString &name = course.pages.at(entry);
        auto it = nameSlot.constFind(name);
        if (it == nameSlot.constEnd()) {
            it = nameSlot.insert(name, int(names.size()));
            names.push_back(&name);
        }
        slotOfEntry[size_t(entry)] = it.value();
    }

    struct Found {
        QString path; // empty: no page file
        qint64 size = 0;
        qint64 mtimeNs = 0;
    };
    std::vector<Found> found(names.size());
    std::atomic<size_t> next{0};
    std::atomic_bool stopped{false};
    const auto resolveNames = [&] {
        PlainLookup plain(catalog->m_root);
        for (size_t i; (i = next++) < names.size();) {
            if ((i & 1023) == 0 && cancel && cancel->load(std::memory_order_relaxed)) {
                stopped = true;
                return;
            }
            QString path;
            struct stat st {};
            if (!catalog->m_root.isEmpty() && plain.find(*names[i], path, st)) {
                found[i] = Found{path, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
                continue;
            }
            // The viewer reads the address as a URL: a "#part" or "?query" is not in the file name.
            const QUrl url(pageAddress(*names[i]));
            const CoursePath target = resolver.resolve(url.path(QUrl::FullyEncoded));
            if (target.kind != CoursePath::Kind::File || ::stat(QFile::encodeName(target.path).constData(), &st) != 0)
                continue;
            found[i] = Found{target.path, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < QThread::idealThreadCount() && size_t(t) * kNamesPerThread < names.size(); ++t)
        helpers.emplace_back(resolveNames);
    resolveNames();
    for (std::thread &t : helpers)
        t.join();
    if (stopped)
        return nullptr;

    // Name slots to pages: names that lead to one file share its page.
    std::vector<int> pageOfSlot(names.size(), -1);
    catalog->m_byPath.reserve(qsizetype(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        if (found[i].path.isEmpty())
            continue;
        auto it = catalog->m_byPath.constFind(found[i].path);
        if (it == catalog->m_byPath.constEnd()) {
            it = catalog->m_byPath.insert(found[i].path, int(catalog->m_pages.size()));
            CatalogPage p;
            p.path = found[i].path;
            p.size = found[i].size;
            p.mtimeNs = found[i].mtimeNs;
            catalog->m_pages.push_back(std::move(p));
        }
        pageOfSlot[i] = it.value();
    }

    for (int entry = 0; entry < count; ++entry) {
        const int page = pageOfSlot[size_t(slotOfEntry[size_t(entry)])];
        if (page < 0)
            continue;
        CatalogPage &p = catalog->m_pages[size_t(page)];
        p.entries.append(entry);
        const QString &name = course.pages.at(entry);
        p.fragments.append(name.contains(QLatin1Char('#')) ? QUrl(pageAddress(name)).fragment(QUrl::FullyDecoded)
                                                            : QString());
        const QString &text = course.outline.at(entry).text;
        if (!text.isEmpty() && p.entries.size() <= kMaxTitlesPerPage
            && !p.outlineText.split(QLatin1Char('\n')).contains(text)) {
            if (!p.outlineText.isEmpty())
                p.outlineText += QLatin1Char('\n');
            p.outlineText += text;
        }
    }
    return catalog;
}

const CatalogPage *CourseCatalog::find(const QString &path) const
{
    const auto it = m_byPath.constFind(path);
    return it == m_byPath.constEnd() ? nullptr : &m_pages[size_t(it.value())];
}

QString CourseCatalog::title(int entry) const
{
    return entry >= 0 && entry < m_outline.size() ? m_outline.at(entry).text : QString();
}

QString CourseCatalog::place(int entry) const
{
    if (entry < 0 || entry >= m_outline.size())
        return {};
    QStringList names;
    // Parents come before their children in pre-order; anything else is a broken link.
    for (int p = m_outline.at(entry).parent; p >= 0 && p < entry && names.size() < kMaxPlaceDepth;
         p = m_outline.at(p).parent) {
        names.prepend(m_outline.at(p).text);
        entry = p;
    }
    return names.join(QStringLiteral(" › "));
}

} // namespace tavenor::search
