/*
 * Keeps the Xapian index of one course on disk and makes the documents that go into it. Opening an
 * index checks it first and builds an empty one in its place if the check or the opening fails. An
 * updater then reads records() to learn what is indexed, passes documents from DocumentMaker to
 * put(), drops others with remove(), and makes the changes visible to readers with commit(). The
 * completeness flag travels in the same commits as the pages.
 */
#include "indexstore.h"

#include "coursecatalog.h"
#include "pagetext.h"
#include "textfold.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace tavenor::search {

namespace {

// The index is a cache: a crash can leave it damaged, and a damaged index is rebuilt. So no
// fsync at each commit, which would cost more than the indexing itself.
constexpr int kWriteFlags = Xapian::DB_NO_SYNC;
// Stem forms written in this session, remembered so that each is written once.
constexpr size_t kMaxFormsNoted = 500000;

std::string utf8(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

Xapian::WritableDatabase create(const QString &folder, const QString &courseRoot)
{
    IndexStore::discard(folder);
    QDir().mkpath(folder);
    Xapian::WritableDatabase db(utf8(folder).c_str(), Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_BACKEND_GLASS | kWriteFlags);
    db.set_metadata(layout::kFormatKey, layout::kFormat);
    db.set_metadata(layout::kCourseKey, utf8(courseRoot));
    // Committed at once, so that the format and course keys are on disk before any page is;
    // without them the next opening would reject the index.
    db.commit();
    return db;
}

} // namespace

bool IndexStore::looksValid(const QString &folder, const QString &courseRoot)
{
    if (!QFileInfo(folder).isDir())
        return false;
    try {
        Xapian::Database db(utf8(folder));
        if (db.get_metadata(layout::kFormatKey) != layout::kFormat
            || db.get_metadata(layout::kCourseKey) != utf8(courseRoot))
            return false;
        // Walk the two value streams once: a damaged table shows here rather than mid-search.
        for (Xapian::valueno slot : {layout::kPathSlot, layout::kStampSlot}) {
            Xapian::doccount n = 0;
            for (auto it = db.valuestream_begin(slot); it != db.valuestream_end(slot); ++it)
                ++n;
            // A value stream passes over documents that have no value in its slot: 1200 documents
            // with 1199 stamps fail here, and the index is rebuilt.
            if (n != db.get_doccount())
                return false;
        }
        return true;
    } catch (const Xapian::DatabaseLockError &) {
        throw;
    } catch (const Xapian::Error &) {
        return false;
    }
}

IndexStore::IndexStore(const QString &folder, const QString &courseRoot)
{
    if (looksValid(folder, courseRoot)) {
        try {
            m_db = Xapian::WritableDatabase(utf8(folder), Xapian::DB_OPEN | kWriteFlags);
        } catch (const Xapian::DatabaseLockError &) {
            // Must come before the general handler, since a lock error is a Xapian::Error too: it
            // would otherwise lead to create(), which deletes the folder another writer is using.
            throw;
        } catch (const Xapian::Error &) {
            m_db = create(folder, courseRoot);
            m_fresh = true;
        }
    } else {
        m_db = create(folder, courseRoot);
        m_fresh = true;
    }
}

QHash<QString, IndexStore::Record> IndexStore::records(std::vector<Xapian::docid> *extra) const
{
    QHash<QString, Record> out;
    out.reserve(qsizetype(m_db.get_doccount()));
    auto paths = m_db.valuestream_begin(layout::kPathSlot);
    auto stamps = m_db.valuestream_begin(layout::kStampSlot);
    for (; paths != m_db.valuestream_end(layout::kPathSlot); ++paths) {
        const Xapian::docid id = paths.get_docid();
        QByteArray stamp;
        // Both streams run in document order, so one pass pairs them. With paths at 1, 2, 4 and
        // stamps at 1, 4, document 2 moves the stamps on to 4 and keeps an empty stamp; document 4
        // then matches.
        if (stamps != m_db.valuestream_end(layout::kStampSlot) && stamps.get_docid() < id)
            stamps.skip_to(id);
        if (stamps != m_db.valuestream_end(layout::kStampSlot) && stamps.get_docid() == id)
            stamp = QByteArray::fromStdString(*stamps);
        const std::string path = *paths;
        const QString key = QString::fromUtf8(path.data(), qsizetype(path.size()));
        // The lowest document id keeps the path; later ones go to `extra`.
        if (out.contains(key)) {
            if (extra)
                extra->push_back(id);
            continue;
        }
        out.insert(key, Record{id, stamp});
    }
    return out;
}

PageDocument DocumentMaker::make(const CatalogPage &page, const PageTextUtf8 &text)
{
    Xapian::Document doc;
    m_terms.begin(doc);
    const auto index = [this](QByteArrayView part, Xapian::termcount weight) {
        m_terms.add(std::string_view(part.data(), size_t(part.size())), weight);
    };
    // Weights add up over the parts: an uncommon word found once each in the outline text, the
    // title and the body counts 6 + 6 + 1 = 13.
    index(page.outlineText.toUtf8(), layout::kTitleWeight);
    index(text.title, layout::kTitleWeight);
    index(text.headings, layout::kHeadingWeight);
    index(text.body, 1);
    m_terms.end();
    doc.add_value(layout::kPathSlot, utf8(page.path));
    doc.add_value(layout::kStampSlot, page.stamp().toStdString());
    // Only valid after end(), which turns the collected pairs into the filter's bytes.
    doc.add_value(layout::kPairsSlot, m_terms.pairFilter());
    return {doc, m_terms.formsTaken()};
}

void IndexStore::put(const PageDocument &page, Xapian::docid replace)
{
    if (replace)
        m_db.replace_document(replace, page.doc);
    else
        m_db.add_document(page.doc);
    // A form stays listed when its pages go: it then finds nothing, and the next rebuild drops it.
    for (const auto &[stem, word] : page.forms) {
        // Forgetting the noted forms costs only repeated writes: adding a synonym that is already
        // there changes nothing.
        if (m_formsNoted.size() >= kMaxFormsNoted)
            m_formsNoted.clear();
        // The zero byte keeps "ab" + "c" apart from "a" + "bc".
        if (m_formsNoted.insert(stem + '\0' + word).second)
            m_db.add_synonym(stem, word);
    }
}

void IndexStore::remove(Xapian::docid id)
{
    m_db.delete_document(id);
}

void IndexStore::commit()
{
    m_db.commit();
}

void IndexStore::setComplete(bool complete)
{
    // Takes effect with the next commit(). Cleared before an update's first change, it marks every
    // part committed midway as incomplete.
    m_db.set_metadata(layout::kCompleteKey, complete ? "1" : "0");
}

bool IndexStore::isComplete() const
{
    // A key never written reads as an empty string, so a new index counts as incomplete.
    return m_db.get_metadata(layout::kCompleteKey) == "1";
}

void IndexStore::discard(const QString &folder)
{
    const QFileInfo info(folder);
    // A symbolic link is removed itself and its target left alone; exists() is false for a
    // dangling link, hence the separate test below.
    if (info.isDir() && !info.isSymLink())
        QDir(folder).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(folder);
}

QString IndexStore::folderFor(const QString &cacheRoot, const QString &courseRoot)
{
    const QByteArray hash = QCryptographicHash::hash(courseRoot.toUtf8(), QCryptographicHash::Sha256).toHex();
    // 32 hex digits keep 128 bits of the hash; the course root stored in the index is still
    // compared on opening.
    return QDir(cacheRoot).filePath(QStringLiteral("indice-") + QString::fromLatin1(hash.left(32)));
}

} // namespace tavenor::search
