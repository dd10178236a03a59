#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

class QWebEnginePage;

namespace tavenor::exporting {

// Prints course pages one after another to PDF files, in a page out of
// sight made by `makePage` (the viewer's own kind, in the course's profile).
// A page that does not finish loading, or whose scripts stop answering, is
// given up after a while, and finished() says why in a sentence for the
// reader; a renderer that no longer answers is ended first, so that the next
// page loads in a fresh one.
class PageRenderer final : public QObject {
    Q_OBJECT
public:
    using PageFactory = std::function<QWebEnginePage *(QObject *owner)>;
    struct Limits {
        int loadMs = 20000;  // to load a page, its pictures and styles
        int answerMs = 3000; // for the page's renderer to answer before printing
        int printMs = 30000; // to print it
    };

    PageRenderer(PageFactory makePage, Limits limits, QObject *parent = nullptr);
    ~PageRenderer() override;

    // Loads the course page at `url` (the engine's address) and prints it to
    // `pdfPath`. One page at a time: the next call waits for finished().
    void render(const QUrl &url, const QString &pdfPath);

    // The title of the page printed last ("" when it has none).
    QString lastTitle() const { return m_title; }
    // The last page failed because its renderer was ended from outside (it
    // may be shared with another page that hung): worth another try.
    bool lostRenderer() const { return m_lost; }

signals:
    void finished(bool ok, const QString &problem);

private:
    enum class Step { Idle, Loading, Asking, Printing, Recovering, Ending };
    void newPage();
    void loaded(bool ok);
    void print();
    void done(bool ok, const QString &problem);
    void timedOut();
    void recover();
    void recovered();

    PageFactory m_makePage;
    Limits m_limits;
    QPointer<QWebEnginePage> m_page;
    QTimer m_timer;
    Step m_step = Step::Idle;
    QUrl m_url;
    QString m_pdfPath;
    QString m_title;
    QString m_problem; // of the page given up, told once its renderer is usable again
    bool m_lost = false;
    bool m_started = false;    // the load asked for has started
    bool m_wasVisited = false; // the page was a visited link before
    int m_generation = 0; // of the request under way, so that late answers are recognised
};

} // namespace tavenor::exporting
