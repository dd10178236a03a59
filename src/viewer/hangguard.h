#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

class QWebEnginePage;

namespace tavenor {

// Notices a page whose script never returns (its renderer stops answering)
// and, when the reader asks for another page, ends that renderer so that the
// new page loads in a fresh one instead of waiting behind the loop. The
// renderer is asked while a page loads and when another page is asked for,
// never while a page rests. A renderer that dies by itself leaves a page
// saying so.
class HangGuard final : public QObject {
    Q_OBJECT
public:
    explicit HangGuard(QWebEnginePage *page);

    // Loads `url`, first ending a renderer that has not answered for a while;
    // checks again shortly after, in case the page hung just now. While a
    // renderer is being ended, `url` becomes the page loaded once it is gone.
    void load(const QUrl &url);

    // The renderer has left a question unanswered for longer than the limit.
    bool isHung() const;

    // While paused (a script dialog waits for the reader) the renderer is never taken as hung.
    void setPaused(bool paused);

    // Asks the renderer and waits up to `waitMs` for its answer (without
    // taking user input meanwhile).
    bool answers(int waitMs);

private:
    void ping();
    void endRenderer(const QUrl &then);
    void showEndedPage();

    QWebEnginePage *m_page;
    QTimer m_pinger;
    QElapsedTimer m_asked;
    bool m_waiting = false;
    bool m_paused = false;
    QUrl m_afterEnd; // loaded once the ended renderer is gone
    int m_generation = 0;
};

} // namespace tavenor
