#include "pagerenderer.h"

#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <utility>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tavenor::exporting {

namespace {

// A4 with room at the foot for the page number.
QPageLayout printLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 16),
                       QPageLayout::Millimeter);
}

QString seconds(int ms) { return QString::number((ms + 999) / 1000); }

// The same page whatever escapes the engine writes its address with.
bool samePage(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host()
           && a.path(QUrl::FullyDecoded) == b.path(QUrl::FullyDecoded);
}

} // namespace

PageRenderer::PageRenderer(PageFactory makePage, Limits limits, QObject *parent)
    : QObject(parent)
    , m_makePage(std::move(makePage))
    , m_limits(limits)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PageRenderer::timedOut);
}

PageRenderer::~PageRenderer()
{
    delete m_page.data();
}

void PageRenderer::newPage()
{
    delete m_page.data();
    m_page = m_makePage(this);
    if (!m_page)
        return;
    // The grey behind a page without a colour of its own belongs to the screen: paper stays white.
    m_page->setBackgroundColor(Qt::white);
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        if (m_step == Step::Loading)
            m_started = true;
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, &PageRenderer::loaded);
    connect(m_page, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString &path, bool ok) {
        if (m_step == Step::Printing && path == m_pdfPath)
            done(ok, ok ? QString() : QStringLiteral("el motor no pudo imprimirla"));
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (m_step == Step::Ending)
            recovered();
        else if (m_step != Step::Idle && m_step != Step::Recovering) {
            m_lost = true;
            done(false, QStringLiteral("su proceso de dibujo terminó de forma inesperada"));
        }
    });
}

void PageRenderer::render(const QUrl &url, const QString &pdfPath)
{
    if (!m_page)
        newPage();
    if (!m_page) {
        QTimer::singleShot(0, this, [this] { emit finished(false, QStringLiteral("el visor de páginas ya no existe")); });
        return;
    }
    ++m_generation;
    m_url = url;
    m_pdfPath = pdfPath;
    m_title.clear();
    m_started = false;
    m_lost = false;
    // Printing is not reading: a page that was no visited link stays none.
    m_wasVisited = m_page->profile()->visitedLinksContainsUrl(url);
    m_step = Step::Loading;
    m_timer.start(m_limits.loadMs);
    m_page->load(url);
}

void PageRenderer::loaded(bool ok)
{
    // What the page loaded before may still report its end.
    if (m_step != Step::Loading || !m_started || !samePage(m_page->url(), m_url))
        return;
    if (!ok) {
        done(false, QStringLiteral("no se pudo cargar"));
        return;
    }
    m_title = m_page->title();
    // A page whose script does not return is never sent a print request:
    // ending its renderer with one pending would take the engine down.
    m_step = Step::Asking;
    m_timer.start(m_limits.answerMs);
    const int generation = m_generation;
    QPointer<PageRenderer> self(this);
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [self, generation](const QVariant &) {
        if (self && self->m_generation == generation && self->m_step == Step::Asking)
            self->print();
    });
}

void PageRenderer::print()
{
    m_step = Step::Printing;
    m_timer.start(m_limits.printMs);
    m_page->printToPdf(m_pdfPath, printLayout());
}

void PageRenderer::timedOut()
{
    switch (m_step) {
    case Step::Loading:
        done(false, QStringLiteral("no terminó de cargarse en %1 s").arg(seconds(m_limits.loadMs)));
        break;
    case Step::Asking:
        done(false, QStringLiteral("dejó de responder (un programa de la página no termina)"));
        break;
    case Step::Printing:
        // The engine still holds the print request: this page is not used again.
        m_page->disconnect(this);
        m_page->deleteLater();
        m_page = nullptr;
        done(false, QStringLiteral("no se pudo imprimir en %1 s").arg(seconds(m_limits.printMs)));
        break;
    case Step::Recovering: {
        // The renderer does not answer: it is ended, and the next page starts a fresh one.
        const qint64 pid = m_page->renderProcessPid();
        if (pid > 0 && pid != ::getpid() && ::kill(pid_t(pid), SIGKILL) == 0) {
            m_step = Step::Ending;
            m_timer.start(m_limits.answerMs);
        } else {
            recovered();
        }
        break;
    }
    case Step::Ending:
        // Not gone yet: this page is not used again.
        m_page->disconnect(this);
        m_page->deleteLater();
        m_page = nullptr;
        recovered();
        break;
    case Step::Idle:
        break;
    }
}

void PageRenderer::recover()
{
    m_step = Step::Recovering;
    m_page->triggerAction(QWebEnginePage::Stop);
    m_timer.start(m_limits.answerMs);
    const int generation = m_generation;
    QPointer<PageRenderer> self(this);
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [self, generation](const QVariant &) {
        if (self && self->m_generation == generation && self->m_step == Step::Recovering)
            self->recovered();
    });
}

void PageRenderer::recovered()
{
    m_timer.stop();
    m_step = Step::Idle;
    ++m_generation;
    emit finished(false, std::exchange(m_problem, QString()));
}

void PageRenderer::done(bool ok, const QString &problem)
{
    m_timer.stop();
    ++m_generation;
    if (!m_wasVisited && m_page)
        m_page->profile()->clearVisitedLinks({m_url});
    if (!ok && m_page) {
        // Before the next page: is the renderer still answering?
        m_problem = problem;
        recover();
        return;
    }
    m_step = Step::Idle;
    emit finished(ok, problem);
}

} // namespace tavenor::exporting
