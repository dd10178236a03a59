#include "hangguard.h"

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
    m_pinger.start();
    // A page that finished loading, or a renderer that is gone, owes nothing.
    connect(page, &QWebEnginePage::loadFinished, this, [this] { m_waiting = false; ++m_generation; });
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_waiting = false;
        ++m_generation;
        if (m_afterEnd.isValid()) {
            const QUrl url = m_afterEnd;
            m_afterEnd.clear();
            m_page->load(url);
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
    return m_waiting && m_asked.elapsed() > HungAfter;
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
