#include "coursecatalog.h"

#include "courseaddress.h"
#include "outline.h"

#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace tavenor::search {

namespace {

constexpr int kMaxPlaceDepth = 64; // a hostile outline cannot make a place line endless
constexpr int kMaxTitlesPerPage = 32; // nor one page's titles endless

} // namespace

QList<OutlineItem> outlineItems(const std::vector<course::OutlineEntry> &entries)
{
    QList<OutlineItem> items;
    items.reserve(qsizetype(entries.size()));
    for (const course::OutlineEntry &e : entries)
        items.append(OutlineItem{e.text, e.parent});
    return items;
}

QByteArray CatalogPage::stamp() const
{
    return QByteArray::number(size) + ':' + QByteArray::number(mtimeNs) + ':'
           + QByteArray::number(qHash(outlineText, 0x7a5e), 16);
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

    // Several entries may name one page, and one page may be named in several ways.
    QHash<QString, int> byName;
    const int count = int(std::min(course.outline.size(), course.pages.size()));
    for (int entry = 0; entry < count; ++entry) {
        if (cancel && (entry & 1023) == 0 && cancel->load(std::memory_order_relaxed))
            return nullptr;
        const QString &name = course.pages.at(entry);
        auto known = byName.constFind(name);
        int page = -1;
        if (known != byName.constEnd()) {
            page = known.value();
        } else {
            // The viewer reads the address as a URL: a "#part" or "?query" is not in the file name.
            const QUrl url(pageAddress(name));
            const CoursePath target = resolver.resolve(url.path(QUrl::FullyEncoded));
            if (target.kind == CoursePath::Kind::File) {
                auto found = catalog->m_byPath.constFind(target.path);
                if (found != catalog->m_byPath.constEnd()) {
                    page = found.value();
                } else {
                    struct stat st {};
                    if (::stat(QFile::encodeName(target.path).constData(), &st) == 0) {
                        CatalogPage p;
                        p.path = target.path;
                        p.size = st.st_size;
                        p.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
                        page = int(catalog->m_pages.size());
                        catalog->m_pages.push_back(std::move(p));
                        catalog->m_byPath.insert(target.path, page);
                    }
                }
            }
            byName.insert(name, page);
        }
        if (page < 0)
            continue;
        CatalogPage &p = catalog->m_pages[size_t(page)];
        p.entries.append(entry);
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
