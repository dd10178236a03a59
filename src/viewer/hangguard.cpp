#include "hangguard.h"

#include "courseurls.h"

#include <QEventLoop>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace tavenor {

namespace {

constexpr int PingInterval = 250;  // ms between questions to the renderer
constexpr int HungAfter = 700;     // ms without an answer
constexpr int RecheckEvery = 300;  // ms between looks while a load is pending
constexpr int RecheckFor = 3000;   // ms after a load request

} // namespace

HangGuard::HangGuard(QWebEnginePage *page)
    : QObject(page)
    , m_page(page)
{
    m_pinger.setInterval(PingInterval);
    connect(&m_pinger, &QTimer::timeout, this, &HangGuard::ping);
    // The renderer is asked while a page loads: a page at rest costs no
    // wake-ups. Asked for another page, it is asked once more, so that a
    // page that hung since it loaded is found out.
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        if (!m_pinger.isActive())
            m_pinger.start();
    });
    // A page that finished loading, or a renderer that is gone, owes nothing.
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        m_waiting = false;
        ++m_generation;
        m_pinger.stop();
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
        m_waiting = false;
        ++m_generation;
        if (m_afterEnd.isValid()) {
            const QUrl url = m_afterEnd;
            m_afterEnd.clear();
            m_page->load(url);
        } else if (status != QWebEnginePage::NormalTerminationStatus) {
            showEndedPage();
        }
    });
}

void HangGuard::ping()
{
    if (m_waiting)
        return;
    m_waiting = true;
    m_asked.start();
    const int generation = m_generation;
    QPointer<HangGuard> self(this);
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [self, generation](const QVariant &) {
        if (self && self->m_generation == generation)
            self->m_waiting = false;
    });
}

bool HangGuard::isHung() const
{
    return !m_paused && m_waiting && m_asked.elapsed() > HungAfter;
}

void HangGuard::setPaused(bool paused)
{
    m_paused = paused;
    if (!paused) { // the questions asked meanwhile are not held against it
        m_waiting = false;
        ++m_generation;
    }
}

bool HangGuard::answers(int waitMs)
{
    if (isHung())
        return false;
    auto answered = std::make_shared<bool>(false);
    auto loop = std::make_shared<QEventLoop>();
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [answered, loop](const QVariant &) {
        *answered = true;
        loop->quit();
    });
    if (!*answered) {
        QTimer::singleShot(waitMs, loop.get(), &QEventLoop::quit);
        loop->exec(QEventLoop::ExcludeUserInputEvents);
    }
    return *answered;
}

void HangGuard::load(const QUrl &url)
{
    // A renderer being ended: the page asked for last loads once it is gone.
    if (m_afterEnd.isValid()) {
        m_afterEnd = url;
        return;
    }
    if (isHung()) {
        endRenderer(url);
        return;
    }
    ping();
    m_page->load(url);
    // The page may have hung just before: look again until the load ends.
    const int generation = m_generation;
    for (int after = RecheckEvery; after <= RecheckFor; after += RecheckEvery) {
        QTimer::singleShot(after, this, [this, url, generation] {
            if (m_generation == generation && isHung() && m_page->requestedUrl() == url)
                endRenderer(url);
        });
    }
}

void HangGuard::showEndedPage()
{
    // A renderer that died by itself (out of memory, a crash) leaves a blank page: the reader
    // is told, in a fresh renderer; the next entry chosen loads as usual.
    const QString address = courseurls::fromEngine(m_page->requestedUrl());
    m_page->setHtml(QStringLiteral(
        "<!DOCTYPE html><html lang='es'><head><meta charset='utf-8'><title>La página se ha cerrado</title></head>"
        "<body style='font-family: Arial, sans-serif; font-size: 10pt; margin: 16px'>"
        "<h3>La página se ha cerrado</h3>"
        "<p>El visor tuvo que cerrar esta página: se quedó sin memoria o dejó de funcionar.</p>"
        "<p><code>%1</code></p><p>Elija otra entrada del índice para seguir.</p></body></html>")
                        .arg(address.left(200).toHtmlEscaped()));
}

void HangGuard::endRenderer(const QUrl &then)
{
    const qint64 pid = m_page->renderProcessPid();
    if (pid <= 0 || pid == ::getpid()) {
        m_page->load(then);
        return;
    }
    m_afterEnd = then;
    if (::kill(static_cast<pid_t>(pid), SIGKILL) != 0) {
        m_afterEnd.clear();
        m_page->load(then);
    }
}

} // namespace tavenor
