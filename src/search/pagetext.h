#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

namespace tavenor::search {

// What a course page says, taken from its HTML with a real parser: the title, the headings
// (h1-h6) and the rest of the visible text. Scripts, styles and the like are left out.
struct PageText {
    QString title;
    QString headings;
    QString body;
    bool partial = false; // only the page's first part was read (too large or nested too deep)
};

// The same parts as the parser gives them: UTF-8, white space as in the page. What the index
// needs, without the cost of turning them into QStrings.
struct PageTextUtf8 {
    QByteArray title;
    QByteArray headings;
    QByteArray body;
    bool partial = false;
};

// The page's visible text in reading order, headings included, with the places of its anchors
// (an element's id, an <a name>) and of its headings: what a result needs to find the section
// of the page that holds the reader's words.
struct PageFlow {
    struct Anchor {
        QString name;
        qsizetype offset = 0; // in text
    };
    QString title;
    QString text;
    QList<Anchor> anchors;                          // in reading order
    QList<std::pair<qsizetype, qsizetype>> headings; // [begin, end) in text
};

// Pages are UTF-8 when the whole file is valid UTF-8, else Windows-1252 (pages written on
// Windows), as the viewer reads them. Any bytes are accepted: a page is untrusted input.
PageText extractPageText(QByteArrayView html);
PageTextUtf8 extractPageTextUtf8(QByteArrayView html);
PageFlow extractPageFlow(QByteArrayView html);

// The text of the page file at `path`, from at most its first `maxBytes`; `ok` false when the
// file cannot be read.
PageText readPageText(const QString &path, qint64 maxBytes, bool *ok = nullptr);
PageTextUtf8 readPageTextUtf8(const QString &path, qint64 maxBytes, bool *ok = nullptr);
PageFlow readPageFlow(const QString &path, qint64 maxBytes);

} // namespace tavenor::search
