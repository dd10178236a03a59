#include "pagestack.h"
#include "pagestackaccessible.h"

#include "courseaddress.h"
#include "coursepage.h"
#include "coursescheme.h"
#include "hangguard.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHttpRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QAccessible>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <csignal>
#include <unistd.h>
#include <utility>

namespace tavenor {

namespace {

constexpr std::size_t MaxPrepared = 2;
// How long a page asked for may keep the one on show up while it loads.
constexpr int ShowLoadingAfterMs = 400;

} // namespace

struct PageStack::Slot {
    QWebEngineView *view = nullptr;
    CoursePage *page = nullptr;
    HangGuard *guard = nullptr;
    QUrl url;               // what it is prepared for; empty when free
    QDateTime modified;     // of the page's file when it was prepared
    bool counting = false;  // loading an empty page to count a visit
    bool committed = false; // the engine is on the page (its renderer runs it)
    bool loaded = false;
    bool wasVisited = true; // the address was a visited link before
};

PageStack::PageStack(QWebEngineProfile *profile, const CourseAddressResolver &resolver, Setup setup,
                     QWidget *parent)
    : QWidget(parent)
    , m_profile(profile)
    , m_resolver(resolver)
    , m_setup(std::move(setup))
{
    installPageStackAccessibility();
    m_current = makeSlot();
    setFocusProxy(m_current->view);
}

PageStack::~PageStack()
{
    dropPrepared();
    // Pages go before the profile they use; their views own them.
    delete m_current->view;
}

QWebEngineView *PageStack::view() const { return m_current->view; }
CoursePage *PageStack::page() const { return m_current->page; }
HangGuard *PageStack::guard() const { return m_current->guard; }

std::unique_ptr<PageStack::Slot> PageStack::makeSlot()
{
    auto slot = std::make_unique<Slot>();
    slot->view = new QWebEngineView(this);
    slot->page = new CoursePage(m_profile, slot->view);
    slot->view->setPage(slot->page);
    slot->guard = new HangGuard(slot->page);
    connect(slot->page, &CoursePage::dialogOpen, slot->guard, &HangGuard::setPaused);
    m_setup(slot->view);

    Slot *raw = slot.get();
    CoursePage *page = slot->page;
    const auto spoilIfPrepared = [this, raw, page] {
        if (page->isPrepared())
            spoil(raw);
    };
    connect(page, &CoursePage::spoiled, this, spoilIfPrepared);
    connect(page, &QWebEnginePage::printRequested, this, spoilIfPrepared);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, spoilIfPrepared);
    connect(page, &QWebEnginePage::featurePermissionRequested, this, spoilIfPrepared);
    connect(page, &QWebEnginePage::recentlyAudibleChanged, this, [spoilIfPrepared](bool audible) {
        if (audible)
            spoilIfPrepared();
    });
    connect(page, &QWebEnginePage::fullScreenRequested, this,
            [spoilIfPrepared, page](QWebEngineFullScreenRequest request) {
                if (!page->isPrepared())
                    return;
                request.reject();
                spoilIfPrepared();
            });
    connect(page, &QWebEnginePage::urlChanged, this, [this, raw, page, spoilIfPrepared](const QUrl &url) {
        if (!page->isPrepared() || !raw->url.isValid())
            return;
        // A page that moves on by itself (a script, a refresh) is not the page asked for.
        if (url != raw->url) {
            spoilIfPrepared();
            return;
        }
        raw->committed = true;
        if (!raw->wasVisited)
            keepUnvisited(*raw);
    });
    connect(page, &QWebEnginePage::loadingChanged, this, [this, raw](const QWebEngineLoadingInfo &info) {
        if (!raw->url.isValid() || info.url() != raw->url)
            return;
        raw->loaded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
                      || info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
        if (raw->loaded && m_pending == raw)
            bringUp(raw);
    });
    return slot;
}

void PageStack::setPrepared(Slot &slot, bool prepared)
{
    slot.page->setPrepared(prepared);
    slot.page->setAudioMuted(prepared);
    // Out of the tab chain while out of sight.
    const Qt::FocusPolicy policy = prepared ? Qt::NoFocus : Qt::StrongFocus;
    slot.view->setFocusPolicy(policy);
    if (QWidget *inner = slot.view->focusProxy())
        inner->setFocusPolicy(policy);
}

// Every view stays visible, so that the engine draws a prepared page before
// it is asked for; the prepared ones lie beside the widget, out of sight, so
// that their drawing repaints nothing on screen.
void PageStack::placeViews()
{
    m_current->view->setGeometry(rect());
    const QRect aside(QPoint(width() + 64, 0), size());
    for (const auto &slot : m_prepared)
        slot->view->setGeometry(aside);
}

void PageStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeViews();
}

void PageStack::prepare(const QList<QUrl> &urls)
{
    // In reverse, so that the most wanted ends up first.
    for (auto it = urls.crbegin(); it != urls.crend(); ++it) {
        const QUrl &url = *it;
        if (!url.isValid() || url == m_current->view->url() || url == m_current->page->requestedUrl())
            continue;
        auto found = std::find_if(m_prepared.begin(), m_prepared.end(), [&](const auto &s) { return s->url == url; });
        if (found == m_prepared.end()) {
            // A free view first, else a new one, else the least wanted.
            found = std::find_if(m_prepared.begin(), m_prepared.end(),
                                 [](const auto &s) { return s->url.isEmpty() && !s->counting; });
            if (found == m_prepared.end() && m_prepared.size() < MaxPrepared) {
                auto slot = makeSlot();
                setPrepared(*slot, true);
                m_prepared.push_back(std::move(slot));
                placeViews();
                m_prepared.back()->view->show();
                found = m_prepared.end() - 1;
            } else if (found == m_prepared.end()) {
                found = m_prepared.end() - 1;
            }
            if (found->get() == m_pending || (*found)->counting)
                continue;
            aim(**found, url);
        }
        std::rotate(m_prepared.begin(), found, found + 1);
    }
}

void PageStack::aim(Slot &slot, const QUrl &url)
{
    forget(slot);
    slot.url = url;
    slot.committed = false;
    slot.loaded = false;
    slot.modified = modified(url);
    slot.wasVisited = m_profile->visitedLinksContainsUrl(url);
    slot.page->load(url);
}

// The engine counts the address as visited as soon as the page is there
// (after its address has changed); until the page is on show it must not
// count, or the page on show would draw its links to it as visited. The
// engine passes new visits on to the pages in batches, so a visit taken back
// within moments reaches none of them. One taken back late (a busy machine)
// may already have gone out with a batch, and a page on show can then keep
// drawing the link as visited: it is taken back once more after the next
// batch, which makes the pages look at their links again. That costs the
// page on show a repaint, so it is done only when needed.
void PageStack::keepUnvisited(Slot &slot)
{
    constexpr qint64 kPromptMs = 3;
    constexpr int kVisitBatchMs = 250;
    auto *watch = new QTimer(slot.view);
    watch->setInterval(1);
    const QUrl url = slot.url;
    const QPointer<CoursePage> page = slot.page;
    QElapsedTimer sinceCommit;
    sinceCommit.start();
    // Until the count comes, or a while after the load ended without one.
    auto idleTicks = std::make_shared<int>(0);
    connect(watch, &QTimer::timeout, this, [this, watch, url, page, idleTicks, sinceCommit] {
        if (!page || !page->isPrepared() || page->requestedUrl() != url
            || (!page->isLoading() && ++*idleTicks > 200)) {
            watch->deleteLater();
            return;
        }
        if (!m_profile->visitedLinksContainsUrl(url))
            return;
        m_profile->clearVisitedLinks({url});
        watch->deleteLater();
        if (sinceCommit.elapsed() > kPromptMs) {
            QTimer::singleShot(kVisitBatchMs, this, [this, url, page] {
                if (page && page->isPrepared() && page->requestedUrl() == url)
                    m_profile->clearVisitedLinks({url});
            });
        }
    });
    watch->start();
}

// What nobody saw leaves no visited link behind. Taking one back makes every
// page look at its links again, so it is done only for a visit the engine counted.
void PageStack::forget(Slot &slot)
{
    if (slot.url.isValid() && !slot.wasVisited && slot.committed && m_profile->visitedLinksContainsUrl(slot.url))
        m_profile->clearVisitedLinks({slot.url});
    slot.url = QUrl();
    slot.loaded = false;
}

bool PageStack::showPrepared(const QUrl &url)
{
    m_pending = nullptr;
    // Pages the reader went past while they loaded are not finished.
    for (const auto &other : m_prepared) {
        if (other->url.isValid() && other->url != url && !other->loaded)
            release(*other);
    }
    const auto found = std::find_if(m_prepared.begin(), m_prepared.end(), [&](const auto &s) { return s->url == url; });
    if (found == m_prepared.end())
        return false;
    Slot *slot = found->get();
    // A page that stopped answering, or whose file changed since, is loaded afresh.
    if (slot->guard->isHung() || modified(url) != slot->modified) {
        spoil(slot);
        return false;
    }
    if (slot->loaded) {
        bringUp(slot);
        return true;
    }
    // A page not yet under way (a view whose renderer is still starting)
    // would come later than one loaded where the reader is. The view stays
    // for the next page prepared: its renderer is on its way up.
    if (!slot->committed) {
        release(*slot);
        return false;
    }
    m_pending = slot;
    const QPointer<QWebEngineView> view = slot->view;
    QTimer::singleShot(ShowLoadingAfterMs, this, [this, slot, view] {
        if (view && m_pending == slot)
            bringUp(slot);
    });
    return true;
}

void PageStack::bringUp(Slot *slot)
{
    m_pending = nullptr;
    const auto found = std::find_if(m_prepared.begin(), m_prepared.end(), [&](const auto &s) { return s.get() == slot; });
    if (found == m_prepared.end())
        return;
    std::unique_ptr<Slot> next = std::move(*found);
    m_prepared.erase(found);

    QWidget *oldInner = m_current->view->focusProxy();
    const bool hadFocus = oldInner && oldInner->hasFocus();
    setPrepared(*next, false);
    // As if asked for directly: the page starts a history of its own, and
    // its address now counts as visited.
    next->page->history()->clear();
    const bool countVisit = !next->wasVisited;
    next->view->setGeometry(rect());
    next->view->raise();
    setFocusProxy(next->view);
    if (hadFocus)
        next->view->setFocus(Qt::OtherFocusReason);

    std::unique_ptr<Slot> old = std::exchange(m_current, std::move(next));
    const QUrl shown = std::exchange(m_current->url, QUrl());
    recycle(std::move(old));
    if (countVisit)
        countVisitOf(shown);
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder); // another page is the one heard
        QAccessible::updateAccessibility(&reorder);
    }
    emit viewChanged(m_current->view, m_current->loaded);
}

// The page that left the screen becomes a free prepared view: its renderer
// is already running.
void PageStack::recycle(std::unique_ptr<Slot> slot)
{
    if (slot->guard->isHung() || m_prepared.size() >= MaxPrepared) {
        destroy(std::move(slot));
        return;
    }
    setPrepared(*slot, true);
    slot->page->triggerAction(QWebEnginePage::Stop); // a load the reader left behind
    slot->url = QUrl();
    m_prepared.push_back(std::move(slot));
    placeViews();
}

// A prepared page nobody waits for any more: its load ends, its view is free.
void PageStack::release(Slot &slot)
{
    forget(slot);
    slot.page->triggerAction(QWebEnginePage::Stop);
}

// The engine counts a visit when a page loads, and the visit was taken back
// while the page was prepared. A free view loads the address once more, asking
// for an empty page in its place: the visit counts, and nothing runs.
void PageStack::countVisitOf(const QUrl &url)
{
    const auto free = std::find_if(m_prepared.begin(), m_prepared.end(),
                                   [](const auto &s) { return s->url.isEmpty() && !s->counting; });
    if (free == m_prepared.end())
        return;
    Slot *slot = free->get();
    slot->counting = true;
    auto *done = new QObject(slot->view);
    connect(slot->page, &QWebEnginePage::loadFinished, done, [slot, done] {
        slot->counting = false;
        done->deleteLater();
    });
    QWebEngineHttpRequest request(url);
    request.setHeader(CourseSchemeHandler::VisitHeader, "1");
    slot->page->load(request);
}

void PageStack::spoil(Slot *slot)
{
    const auto found = std::find_if(m_prepared.begin(), m_prepared.end(), [&](const auto &s) { return s.get() == slot; });
    if (found == m_prepared.end())
        return;
    const QUrl url = slot->url;
    const bool wasPending = m_pending == slot;
    m_pending = nullptr;
    std::unique_ptr<Slot> gone = std::move(*found);
    m_prepared.erase(found);
    destroy(std::move(gone)); // the view goes later: the page may be calling us
    if (wasPending)
        emit mustLoad(url);
}

void PageStack::dropPrepared()
{
    m_pending = nullptr;
    while (!m_prepared.empty()) {
        destroy(std::move(m_prepared.back()));
        m_prepared.pop_back();
    }
}

void PageStack::destroy(std::unique_ptr<Slot> slot)
{
    forget(*slot);
    disconnect(slot->page, nullptr, this, nullptr);
    // A renderer that stopped answering would not end by itself; it serves no other page.
    const qint64 pid = slot->page->renderProcessPid();
    if (slot->guard->isHung() && pid > 0 && pid != ::getpid() && pid != m_current->page->renderProcessPid())
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    // Out of sight first: a view that leaves repaints what it covered.
    slot->view->move(width() + 64, 0);
    slot->view->deleteLater(); // owns its page and guard
}

QList<QUrl> PageStack::preparedUrls() const
{
    QList<QUrl> urls;
    for (const auto &slot : m_prepared)
        if (slot->url.isValid())
            urls.append(slot->url);
    return urls;
}

bool PageStack::isReady(const QUrl &url) const
{
    return std::any_of(m_prepared.begin(), m_prepared.end(), [&](const auto &s) { return s->url == url && s->loaded; });
}

QDateTime PageStack::modified(const QUrl &url) const
{
    const CoursePath path = m_resolver.resolve(url.path(QUrl::FullyEncoded));
    if (path.kind != CoursePath::Kind::File)
        return {};
    return QFileInfo(path.path).lastModified();
}

} // namespace tavenor
