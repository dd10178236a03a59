#pragma once

#include "coursecatalog.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavenor::search {

// One entry found: its outline text, its place in the outline, and a snippet of its page
// (HTML: the page's text escaped, the reader's words in bold).
struct SearchHit {
    int entry = -1;
    QString title;
    QString place;
    QString snippetHtml;
    QStringList words; // the reader's words as the page writes them, for highlighting
};

struct SearchResults {
    QList<SearchHit> hits;       // best first
    QStringList queryWords;      // the words the reader typed
    bool partial = false;        // the index was still being built
    bool onlyCommonWords = false; // nothing was searched: the words are too common
    bool phrasesCut = false;     // the pages were checked for a phrase up to a bound: there may be more
};

// Search across one course: its index in the user's cache folder, kept up to date in a worker
// thread, and queries answered from what is indexed so far. No widgets: the window, a test or a
// benchmark drive it the same way (the signals need the owner's event loop).
class CourseSearch final : public QObject {
    Q_OBJECT
public:
    // `indexRoot` is where the indexes of all courses are kept (one folder per course); empty
    // means defaultIndexRoot(). The first up-to-date check starts at once.
    explicit CourseSearch(CourseSnapshot course, const QString &indexRoot = {}, QObject *parent = nullptr);
    ~CourseSearch() override;

    // The user's cache folder for course indexes.
    static QString defaultIndexRoot();
    // This course's index folder.
    QString indexFolder() const;

    // The outline or page list was reloaded: brings the index up to date with it.
    void setCourse(CourseSnapshot course);
    // Starts an up-to-date check (and the updates it finds needed) in the background. While one
    // runs, one more is queued behind it.
    void refresh();
    // The same, unless an update runs or one ended less than `quietMs` ago: for searches, which
    // look for changes in the course without checking it at every keystroke.
    void refreshIfIdle(int quietMs = 3000);

    // The best `limit` entries for the reader's words; empty words give no hits.
    SearchResults search(const QString &text, int limit = 50);

    bool isUpdating() const;
    // While updating: pages indexed and pages to index (-1 while the course is being checked).
    int pagesDone() const;
    int pagesToDo() const;
    // Whether a search now answers from a part of the course only.
    bool isPartial() const;

Q_SIGNALS:
    void progressChanged(int done, int total);
    // More of the course has become searchable (a part was written, or an update ended).
    void indexChanged();
    // An update ended; `ok` false with a message in Spanish when the index could not be written.
    void updateFinished(bool ok, const QString &message);

private:
    void start(bool discardFirst = false);
    void onFinished(bool ok, const QString &message);

    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tavenor::search
