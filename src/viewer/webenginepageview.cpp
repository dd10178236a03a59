#include "webenginepageview.h"

#include "coursepage.h"
#include "coursescheme.h"
#include "courseurls.h"
#include "error.h"
#include "externallinks.h"
#include "findbar.h"
#include "focusring.h"
#include "pagezoom.h"
#include "hangguard.h"
#include "pagestack.h"
#include "storagewatch.h"

#include <QAction>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace tavenor {

// Lets through only what stays on the machine and inside the course: the
// course's own scheme and the inline kinds (data:, blob:). Web sockets, web
// requests, beacons, prefetches and file addresses are refused here.
class CourseRequestFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        const bool allowed = courseurls::isCourse(url) || scheme == QLatin1String("data")
                             || scheme == QLatin1String("blob") || scheme == QLatin1String("about");
        if (!allowed)
            info.block(true);
    }
};

namespace {

// The program's folder under a user folder (data, cache): "tavenor", as the
// rest of the program spells it. What the engine kept before under the
// application's name ("Tavenor") is moved over once, where nothing of that
// name is there yet.
QString programFolder(QStandardPaths::StandardLocation where)
{
    const QDir base(QStandardPaths::writableLocation(where));
    const QString folder = base.filePath(QStringLiteral("tavenor"));
    const QString earlier = base.filePath(QStringLiteral("Tavenor"));
    if (QFileInfo(earlier).isDir() && QFileInfo(earlier).canonicalFilePath() != QFileInfo(folder).canonicalFilePath()) {
        QDir().mkpath(folder);
        const QDir from(earlier);
        for (const QString &name : from.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString target = QDir(folder).filePath(name);
            if (!QFileInfo::exists(target))
                QDir().rename(from.filePath(name), target);
        }
        QDir().rmdir(earlier); // only when all of it moved
    }
    return folder;
}

// The viewer's look for pages that say nothing of their own: grey page, black
// text, blue and magenta links, Times New Roman body, Courier New fixed text,
// bold headings. Every rule has zero specificity (:where), so any rule of the
// page itself wins.
const char *const DefaultStyle = R"CSS(
:where(html) { color: #000000; }
:where(body) { font-family: "Times New Roman"; font-size: 12pt; font-weight: normal; }
:where(a:link) { color: #0000ff; }
:where(a:visited) { color: #ff00ff; }
:where(pre, code, kbd, samp, tt, listing, xmp, plaintext) { font-family: "Courier New"; font-size: 9.75pt; }
:where(h1, h2, h3, h4, h5, h6) { font-family: "Times New Roman"; font-weight: bold; }
:where(h1) { font-size: 24pt; }
:where(h2) { font-size: 18pt; }
:where(h3) { font-size: 14.25pt; }
:where(h4) { font-size: 12pt; }
:where(h5) { font-size: 9.75pt; }
:where(h6) { font-size: 8.25pt; }
)CSS";

// The engine itself refuses a course page's links to file addresses; the
// course's own ("file:///doc/NAME", as pages written for the old viewer
// have them) are followed in the course, any other shows our refusal.
const char *const FileLinkScript = R"JS(
(function () {
  document.addEventListener('click', function (e) {
    if (e.button !== 0 || e.defaultPrevented) return;
    var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (!a || !/^file:/i.test(a.href)) return;
    e.preventDefault();
    var href = a.href;
    var target = /^file:\/\/\/doc\//i.test(href)
        ? 'tavenor://curso/' + href.slice(8)
        : 'tavenor://curso/?fuera=' + encodeURIComponent(href);
    var frame = (a.target === '_top') ? window.top : (a.target === '_parent') ? window.parent : window;
    frame.location.href = target;
  }, true);
})();
)JS";

QString defaultStyleScript()
{
    QString css = QString::fromLatin1(DefaultStyle);
    css.replace(QLatin1Char('`'), QLatin1String("\\`"));
    return QStringLiteral(
               "(function () {"
               "  var sheet = new CSSStyleSheet();"
               "  sheet.replaceSync(`%1`);"
               "  document.adoptedStyleSheets = [sheet].concat(document.adoptedStyleSheets);"
               "})();")
        .arg(css);
}

// Each course keeps its storage, cookies, cache and visited links in a
// profile of its own, named after its real folder: one course can never read
// what another stored, whatever name or link it is opened by.
QString profileName(const QString &courseFolder)
{
    QString real = QFileInfo(courseFolder).canonicalFilePath();
    if (real.isEmpty())
        real = QFileInfo(courseFolder).absoluteFilePath();
    return QStringLiteral("curso-")
           + QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(real), QCryptographicHash::Sha256).toHex().left(24));
}

constexpr int PageAnswerMs = 2000;
// What a course's pages may store, during a run and from one start to the next.
constexpr qint64 MaxCourseStorage = 50 * 1024 * 1024;

// A course whose pages stored more than the cap (local storage, IndexedDB,
// caches, files) loses what they stored; its visited links stay.
void trimStorage(const QString &profileFolder)
{
    if (profileFolder.isEmpty() || StorageWatch::storedBytes(profileFolder) <= MaxCourseStorage)
        return;
    const QDir folder(profileFolder);
    for (const QFileInfo &entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == QLatin1String("Visited Links"))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}
constexpr int PrintTimeoutMs = 8000;

QString engineProcessPath()
{
    const QByteArray fromEnv = qgetenv("QTWEBENGINEPROCESS_PATH");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)
           + QStringLiteral("/QtWebEngineProcess");
}

} // namespace

void preparePageEngine()
{
    // Chromium refuses to run as root with its sandbox on.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Course pages are plain documents: the engine's frames are composed in
    // software, which on machines without a GPU (a software OpenGL driver)
    // costs about 30 MiB less and is no slower.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // Nothing is drawn through OpenGL then, and without it the window system
    // does not load a software OpenGL driver (with its compiler: about 35 MiB).
    if (qgetenv("QT_QUICK_BACKEND") == "software" && qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    CourseSchemeHandler::registerScheme();

    // What the request filter never sees must not reach the network either:
    // every connection goes to a proxy that cannot be reached (also for
    // loopback addresses), and WebRTC may send no UDP of its own.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    static const char *const closed[] = {
        "--proxy-server=http://255.255.255.255:9",
        "--proxy-bypass-list=<-loopback>",
        "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
        "--webrtc-ip-handling-policy=disable_non_proxied_udp",
    };
    for (const char *flag : closed) {
        if (!flags.contains(flag))
            flags += QByteArray(" ") + flag;
    }
    // The engine keeps a second, unsandboxed zygote process for helpers that
    // course pages never need (the network service runs in our process);
    // such a helper starts on its own instead. About 8 MiB.
    if (!flags.contains("--no-unsandboxed-zygote"))
        flags += " --no-unsandboxed-zygote";
    // Screen readers read the page itself: its headings, links and text. The
    // engine builds that tree whenever an assistive technology is active (it
    // follows the toolkit's accessibility, which the engine ignores on Linux
    // unless told); without one, building it would cost every page load
    // about 20 ms of CPU and 10 MiB. Switched on or off explicitly, the
    // engine's own flag decides.
    if (!flags.contains("renderer-accessibility") && qEnvironmentVariableIsEmpty("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

PageView *createPageView(const QString &courseFolder, QWidget *parent)
{
    // A missing helper process would abort the whole program deep inside the
    // engine; find out first and fail as an ordinary error.
    const QFileInfo process(engineProcessPath());
    if (!process.isFile() || !process.isExecutable())
        throw Error(QStringLiteral("El motor de páginas no puede arrancar: falta %1")
                        .arg(process.filePath()));
    return new WebEnginePageView(courseFolder, parent);
}

WebEnginePageView::WebEnginePageView(const QString &courseFolder, QWidget *parent)
    : PageView(parent)
    // A profile of the course's own on disk: visited links are remembered from
    // one start to the next in the user's data folder, the cache in the cache folder.
    , m_profile(new QWebEngineProfile(profileName(courseFolder), this))
    , m_filter(new CourseRequestFilter(this))
    , m_scheme(new CourseSchemeHandler(courseFolder, this))
    , m_zoom(new PageZoom(this))
    , m_links(new ExternalLinks(this))
{
    // The engine would name its folders after the application ("Tavenor").
    const QString name = profileName(courseFolder);
    m_profile->setPersistentStoragePath(programFolder(QStandardPaths::GenericDataLocation)
                                        + QStringLiteral("/QtWebEngine/") + name);
    m_profile->setCachePath(programFolder(QStandardPaths::GenericCacheLocation) + QStringLiteral("/QtWebEngine/") + name);
    trimStorage(m_profile->persistentStoragePath());
    // The engine grants a page storage up to a share of the whole disk; past
    // our cap the page that writes is stopped, and what it stored goes at close.
    auto *storage = new StorageWatch(m_profile->persistentStoragePath(), MaxCourseStorage, this);
    connect(storage, &StorageWatch::overLimit, this, &WebEnginePageView::stopStoringPage);
    m_profile->setUrlRequestInterceptor(m_filter);
    m_profile->installUrlSchemeHandler(courseurls::Scheme, m_scheme);
    // Links are opened by the reader's click, never by a page on its own.
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest *download) { download->cancel(); });

    m_stack = new PageStack(m_profile, m_scheme->resolver(), [this](QWebEngineView *view) { setUpView(view); }, this);
    m_findBar = new FindBar(m_stack->page(), focusWidget(), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_findBar); // hidden until the reader asks for it
    setFocusProxy(m_stack);
    new FocusRing(m_stack); // the page with the focus is seen to have it

    adoptCurrentPage();
    connect(m_stack, &PageStack::viewChanged, this, [this](QWebEngineView *, bool loaded) {
        adoptCurrentPage();
        m_findBar->setPage(m_stack->page(), focusWidget());
        noteVisit(m_stack->view()->url());
        if (loaded) // told after request() has returned, as for any load
            QTimer::singleShot(0, this, [this] { emit loadFinished(true); });
    });
    connect(m_stack, &PageStack::mustLoad, this, [this](const QUrl &url) { loadHere(url); });
}

WebEnginePageView::~WebEnginePageView()
{
    // The pages must go before the profile they use.
    delete m_stack;
    m_stack = nullptr;
    const QString storage = m_profile->persistentStoragePath();
    delete m_profile;
    m_profile = nullptr;
    trimStorage(storage);
}

QWebEngineView *WebEnginePageView::view() const { return m_stack->view(); }

void WebEnginePageView::stopStoringPage()
{
    // Pages prepared out of sight may be the ones writing: they go too.
    m_stack->dropPrepared();
    QWebEnginePage *page = m_stack->page();
    if (page->requestedUrl().scheme() == QLatin1String("data"))
        return; // stopped already: what it wrote last is still landing
    const QString address = courseurls::fromEngine(page->requestedUrl());
    qWarning("tavenor: the course's pages stored more than %lld MiB; the page was stopped",
             MaxCourseStorage / (1024 * 1024));
    page->setHtml(QStringLiteral(
        "<!DOCTYPE html><html lang='es'><head><meta charset='utf-8'><title>El curso guarda demasiados datos</title></head>"
        "<body style='font-family: Arial, sans-serif; font-size: 10pt; margin: 16px'>"
        "<h3>El curso guarda demasiados datos</h3>"
        "<p>Las páginas de este curso han guardado más de %1 MiB en este equipo. El visor ha detenido "
        "esta página y ha borrado lo que guardaron.</p>"
        "<p><code>%2</code></p><p>Elija otra entrada del índice para seguir.</p></body></html>")
                      .arg(MaxCourseStorage / (1024 * 1024))
                      .arg(address.left(200).toHtmlEscaped()));
    clearStoredData();
}

void WebEnginePageView::clearStoredData()
{
    // What the course's pages stored goes at once, through the engine (which
    // holds the files open): a page of the course's own origin, out of sight,
    // deletes it from a script world the course's pages cannot reach.
    auto *cleaner = new QWebEnginePage(m_profile, this);
    QTimer::singleShot(10000, cleaner, &QObject::deleteLater);
    connect(cleaner, &QWebEnginePage::loadFinished, cleaner, [cleaner] {
        cleaner->runJavaScript(QStringLiteral(
                                   "try { localStorage.clear(); sessionStorage.clear(); } catch (e) {}"
                                   "if (indexedDB.databases) indexedDB.databases().then(function (all) {"
                                   "  all.forEach(function (db) { indexedDB.deleteDatabase(db.name); }); });"
                                   "if (self.caches) caches.keys().then(function (all) {"
                                   "  all.forEach(function (name) { caches.delete(name); }); });"
                                   "[self.TEMPORARY, self.PERSISTENT].forEach(function (kind) {"
                                   "  if (self.webkitRequestFileSystem) webkitRequestFileSystem(kind, 0, function (fs) {"
                                   "    fs.root.createReader().readEntries(function (all) { all.forEach(function (e) {"
                                   "      if (e.isDirectory) e.removeRecursively(function () {}); else e.remove(function () {}); }); });"
                                   "  }, function () {}); });"),
                               QWebEngineScript::ApplicationWorld);
    });
    cleaner->load(courseurls::toEngine(QStringLiteral("file:///doc/")));
}

QWebEnginePage *WebEnginePageView::createOffscreenPage(QObject *owner)
{
    auto *page = new CoursePage(m_profile, nullptr);
    page->setParent(owner);
    page->setPrepared(true);
    page->setAudioMuted(true);
    applyDefaults(page);
    return page;
}

void WebEnginePageView::setUpView(QWebEngineView *view)
{
    applyDefaults(view->page());
    m_zoom->attach(view);
    // The engine's own menu (save page, view source, …) is never shown: the
    // right click reaches the window through the engine's widget below.
    view->setContextMenuPolicy(Qt::NoContextMenu);
    for (const auto action : {QWebEnginePage::SavePage, QWebEnginePage::ViewSource,
                              QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::DownloadImageToDisk,
                              QWebEnginePage::DownloadMediaToDisk, QWebEnginePage::InspectElement})
        view->pageAction(action)->setEnabled(false);
    // The mouse's back and forward buttons walk the history; the engine's
    // widget, which comes later, asks us for its context menu.
    view->installEventFilter(this);
    if (auto *page = qobject_cast<CoursePage *>(view->page()))
        connect(page, &CoursePage::externalLinkClicked, m_links, &ExternalLinks::offer);
    if (view->focusProxy())
        hookEngineWidget(view->focusProxy());
}

void WebEnginePageView::hookEngineWidget(QWidget *widget)
{
    if (widget->property("tavenorHooked").toBool())
        return;
    widget->setProperty("tavenorHooked", true);
    widget->installEventFilter(this);
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget](const QPoint &pos) {
        emit customContextMenuRequested(mapFromGlobal(widget->mapToGlobal(pos)));
    });
}

// The page on show tells the window what it loads and where it goes.
void WebEnginePageView::adoptCurrentPage()
{
    for (const QMetaObject::Connection &c : std::as_const(m_pageConnections))
        disconnect(c);
    m_pageConnections.clear();
    QWebEngineView *view = m_stack->view();
    m_pageConnections << connect(view, &QWebEngineView::loadFinished, this, &PageView::loadFinished);
    // Pages the engine reaches by itself (links, history) are told to the
    // window, so that its outline can follow.
    m_pageConnections << connect(view->page(), &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        noteVisit(url);
        if (url == m_requested || !courseurls::isCourse(url) || url.path() == QLatin1String("/"))
            return;
        m_requested = QUrl();
        emit pageReached(courseurls::fromEngine(url.adjusted(QUrl::RemoveQuery)));
    });
}

void WebEnginePageView::applyDefaults(QWebEnginePage *page)
{
    QWebEngineSettings *settings = page->settings();
    settings->setFontFamily(QWebEngineSettings::StandardFont, QStringLiteral("Times New Roman"));
    settings->setFontFamily(QWebEngineSettings::SerifFont, QStringLiteral("Times New Roman"));
    settings->setFontFamily(QWebEngineSettings::FixedFont, QStringLiteral("Courier New"));
    settings->setFontSize(QWebEngineSettings::DefaultFontSize, 16);      // 12 pt
    settings->setFontSize(QWebEngineSettings::DefaultFixedFontSize, 13); // 9.75 pt
    settings->setDefaultTextEncoding(QStringLiteral("windows-1252")); // pages written on Windows
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    page->setBackgroundColor(QColor(192, 192, 192));

    QWebEngineScript style;
    style.setName(QStringLiteral("tavenor-default-style"));
    style.setInjectionPoint(QWebEngineScript::DocumentCreation);
    style.setWorldId(QWebEngineScript::ApplicationWorld);
    style.setRunsOnSubFrames(true);
    style.setSourceCode(defaultStyleScript());
    page->scripts().insert(style);

    QWebEngineScript fileLinks;
    fileLinks.setName(QStringLiteral("tavenor-file-links"));
    fileLinks.setInjectionPoint(QWebEngineScript::DocumentCreation);
    fileLinks.setWorldId(QWebEngineScript::ApplicationWorld);
    fileLinks.setRunsOnSubFrames(true);
    fileLinks.setSourceCode(QString::fromLatin1(FileLinkScript));
    page->scripts().insert(fileLinks);
}

QUrl WebEnginePageView::engineUrl(const QString &address) const
{
    // No file's address comes near this length; the engine drops much longer ones (a page-list
    // entry of megabytes) without a word, so they get the refusal page, naming their beginning.
    constexpr qsizetype kMaxAddress = 8192;
    constexpr qsizetype kShownOfLong = 200;
    if (address.size() > kMaxAddress)
        return courseurls::refusedPage(address.left(kShownOfLong) + QChar(0x2026));
    QUrl url = courseurls::toEngine(address);
    if (courseurls::isCourse(url)) {
        // Check the name as written, before the engine folds its ".." away.
        const QString written = address.section(QLatin1Char('/'), 3).section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
        const CoursePath target = m_scheme->resolver().resolve(written);
        if (target.kind == CoursePath::Kind::Outside || target.kind == CoursePath::Kind::Special)
            url = courseurls::refusedPage(address);
    } else if (!url.isValid() || url.scheme() != QLatin1String("about")) {
        url = courseurls::refusedPage(address);
    }
    return url;
}

void WebEnginePageView::request(const QString &address)
{
    const QUrl url = engineUrl(address);
    m_requested = url;
    m_historyMove = 0;
    // A page that hangs may share nothing with the prepared one; it is left behind.
    if (m_stack->showPrepared(url))
        return;
    loadHere(url);
}

void WebEnginePageView::loadHere(const QUrl &url)
{
    m_stack->page()->allowDialog();
    m_stack->guard()->load(url);
}

void WebEnginePageView::prepare(const QStringList &addresses)
{
    QList<QUrl> urls;
    for (const QString &address : addresses) {
        const QUrl url = engineUrl(address);
        // Only course pages: refusals and other addresses cost nothing to load.
        if (courseurls::isCourse(url) && url.path() != QLatin1String("/"))
            urls.append(url);
    }
    m_stack->prepare(urls);
}

int WebEnginePageView::scrollPosition() const { return qRound(m_stack->page()->scrollPosition().y()); }

void WebEnginePageView::scrollTo(int y)
{
    // In our own script world: the page's scripts cannot stand in for window.scrollTo there.
    m_stack->page()->runJavaScript(QStringLiteral("window.scrollTo(0, %1)").arg(std::max(0, y)),
                                   QWebEngineScript::ApplicationWorld);
}

void WebEnginePageView::openFindBar() { m_findBar->open(); }
void WebEnginePageView::zoomIn() { m_zoom->zoomIn(); }
void WebEnginePageView::zoomOut() { m_zoom->zoomOut(); }
void WebEnginePageView::resetZoom() { m_zoom->reset(); }
int WebEnginePageView::zoomPercent() const { return m_zoom->percent(); }
void WebEnginePageView::highlightWords(const QStringList &words)
{
    if (!words.isEmpty())
        m_findBar->openWith(words.first()); // searched again when the page arrives
}

// The viewer's own list of the pages shown, in order: a prepared page comes
// with a history of its own, so the engine's alone would end at every swap.
// Where the engine's history holds the same step, it takes it (and restores
// the place in the page); else the page is loaded.
void WebEnginePageView::noteVisit(const QUrl &url)
{
    if (m_historyMove != 0) {
        m_historyAt = std::clamp(m_historyAt + m_historyMove, 0, int(m_history.size()) - 1);
        m_historyMove = 0;
        return;
    }
    if (m_historyAt >= 0 && m_history.at(m_historyAt) == url)
        return;
    m_history.resize(m_historyAt + 1);
    m_history.append(url);
    m_historyAt = int(m_history.size()) - 1;
}

void WebEnginePageView::walkHistory(int step)
{
    const int to = m_historyAt + step;
    if (m_historyAt < 0 || to < 0 || to >= m_history.size())
        return;
    const QUrl target = m_history.at(to);
    QWebEngineHistory *engine = m_stack->page()->history();
    m_historyMove = step;
    m_requested = QUrl();
    if (step < 0 && engine->canGoBack() && engine->backItem().url() == target)
        m_stack->page()->triggerAction(QWebEnginePage::Back);
    else if (step > 0 && engine->canGoForward() && engine->forwardItem().url() == target)
        m_stack->page()->triggerAction(QWebEnginePage::Forward);
    else
        loadHere(target);
}

void WebEnginePageView::back() { walkHistory(-1); }
void WebEnginePageView::forward() { walkHistory(+1); }

bool WebEnginePageView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && qobject_cast<QWebEngineView *>(watched)) { // the engine's widget comes later
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            hookEngineWidget(child);
    }
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress)
        && watched->property("tavenorHooked").toBool()) {
        // Input events reach the engine's widget only from the window system:
        // a page's script cannot make one.
        if (auto *view = qobject_cast<QWebEngineView *>(watched->parent())) {
            if (auto *page = qobject_cast<CoursePage *>(view->page()))
                page->noteReaderInput(event);
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::BackButton) {
            back();
            return true;
        }
        if (button == Qt::ForwardButton) {
            forward();
            return true;
        }
    }
    return PageView::eventFilter(watched, event);
}

bool WebEnginePageView::hasSelection() const
{
    return view()->page()->hasSelection();
}

void WebEnginePageView::copySelection()
{
    view()->page()->triggerAction(QWebEnginePage::Copy);
}

QString WebEnginePageView::documentTitle() const
{
    const QString title = view()->title();
    const QString address = courseurls::fromEngine(view()->url());
    // The engine names an untitled page by its address; ours is the file form.
    return title.isEmpty() || title == view()->url().toString() || title == view()->url().toString(QUrl::RemoveScheme).mid(2)
               ? address
               : title;
}

QByteArray WebEnginePageView::renderPdf()
{
    // A page whose script does not return would never be printed; the engine
    // must not be left with a print request for it either (ending its renderer
    // later would take the engine down), so such a page is not sent one.
    if (!m_stack->guard()->answers(PageAnswerMs))
        throw Error(QStringLiteral("No se pudo imprimir la página: no responde"));
    // Should the engine still not answer, the wait ends after a while and a
    // late answer finds nobody waiting.
    struct Result {
        QByteArray pdf;
        bool done = false;
        QEventLoop loop;
    };
    auto result = std::make_shared<Result>();
    view()->page()->printToPdf(
        [result](const QByteArray &pdf) {
            result->pdf = pdf;
            result->done = true;
            result->loop.quit();
        },
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                    QPageLayout::Millimeter));
    if (!result->done) {
        QTimer::singleShot(PrintTimeoutMs, &result->loop, &QEventLoop::quit);
        result->loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (result->pdf.isEmpty())
        throw Error(QStringLiteral("No se pudo imprimir la página"));
    return result->pdf;
}

QWidget *WebEnginePageView::focusWidget() const
{
    return view()->focusProxy() ? view()->focusProxy() : view();
}

} // namespace tavenor
