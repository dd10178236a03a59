// The same pages in SQLite FTS5, for comparison with the Xapian index: build time and query
// time over a course made by search_bench (run that first). FTS5 has no Spanish stemmer (its
// "porter" tokenizer is English), so accents are folded (unicode61 remove_diacritics 2) and
// words are matched as written: "planeta" does not find "planetas".
//
//   fts5_compare [PAGES] [WORK_FOLDER]

#include "pagetext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tavenor::search;

namespace {

// Takes any result that isn't a failure: exec and prepare give SQLITE_OK, a step gives SQLITE_ROW
// or SQLITE_DONE. Anything else prints the connection's latest error and ends the program with
// status 1.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int pages = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The default folder carries the page count, so a run without a folder finds only a course
    // made with the same count.
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QStringLiteral("/tmp/tavenor-search-bench-%1").arg(pages);
    const QString docs = work + QStringLiteral("/curso/doc/");
    const QString file = work + QStringLiteral("/fts5.db");
    // A database left by an earlier run would already hold table p, and the CREATE below would
    // fail.
    QFile::remove(file);

    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(file).constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                           "CREATE VIRTUAL TABLE p USING fts5(title, headings, body,"
                           " tokenize='unicode61 remove_diacritics 2');", nullptr, nullptr, nullptr), db, "create");
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO p(rowid, title, headings, body) VALUES(?,?,?,?)", -1, &insert, nullptr),
          db, "prepare");

    QElapsedTimer clock;
    clock.start();
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (int i = 0; i < pages; ++i) {
        // Folders hold a thousand pages each: page 12345 is tema12/leccion_12345.htm.
        const PageText text = readPageText(docs + QStringLiteral("tema%1/leccion_%2.htm").arg(i / 1000).arg(i),
                                           8 * 1024 * 1024);
        const QByteArray t = text.title.toUtf8(), h = text.headings.toUtf8(), b = text.body.toUtf8();
        sqlite3_bind_int(insert, 1, i + 1);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as the bindings outlive t, h and b, which
        // go at the end of each pass.
        sqlite3_bind_text(insert, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, h.constData(), int(h.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insert), db, "insert");
        // The statement must be reset before the next page's values can be bound to it.
        sqlite3_reset(insert);
        // Commits after pages 1999, 3999 and so on. BEGIN follows at once, so a transaction is
        // open, perhaps an empty one, for the final COMMIT.
        if (i % 2000 == 1999) { // a commit now and then, as the Xapian builder does, for readers
            check(sqlite3_exec(db, "COMMIT; BEGIN", nullptr, nullptr, nullptr), db, "commit");
        }
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("FTS5: %d pages indexed in %.2f s on one thread (page text taken with gumbo as for Xapian), "
                "%.1f MB\n", pages, seconds, QFileInfo(file).size() / 1e6);
    sqlite3_finalize(insert);

    sqlite3_stmt *query = nullptr;
    // A match in the title weighs six times one in the body, a heading three times. bm25() gives
    // better matches lower values, so ascending order puts the best first.
    check(sqlite3_prepare_v2(db, "SELECT rowid FROM p WHERE p MATCH ? ORDER BY bm25(p, 6.0, 3.0, 1.0) LIMIT 10",
                             -1, &query, nullptr), db, "prepare query");
    for (const char *words : {"planeta", "planetas", "astronomia", "estrellas galaxia", "de la", "sol tierra luna"}) {
        std::vector<double> ms;
        int hits = 0;
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer t;
            t.start();
            sqlite3_bind_text(query, 1, words, -1, SQLITE_STATIC);
            // Counted afresh each run, so the figure printed is the last run's, at most 10 because
            // of the LIMIT.
            hits = 0;
            while (sqlite3_step(query) == SQLITE_ROW)
                ++hits;
            sqlite3_reset(query);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        // With ten sorted runs the median shown is ms[5], the upper of the two middle values.
        std::printf("  %-20s median %7.2f ms, max %7.2f ms, %d hits\n", words, ms[ms.size() / 2], ms.back(), hits);
    }
    // Statements are finalized first, since sqlite3_close refuses to close a connection that still
    // has any.
    sqlite3_finalize(query);
    sqlite3_close(db);
    return 0;
}
