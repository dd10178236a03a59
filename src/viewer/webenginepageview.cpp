#include "webenginepageview.h"

#include "error.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <unistd.h>

namespace tavenor {

// Sends "file:///doc/..." to the course's own doc folder.
class CourseUrlInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    CourseUrlInterceptor(const QString &courseFolder, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), m_docFolder(QDir(courseFolder).absoluteFilePath(QStringLiteral("doc")))
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        if (!url.isLocalFile())
            return;
        static const QString prefix = QStringLiteral("/doc/");
        const QString path = url.path();
        if (!path.startsWith(prefix))
            return;
        const QString target = m_docFolder + path.mid(prefix.size() - 1);
        if (target == path)
            return; // the course lies at the root: nothing to redirect
        QUrl mapped = QUrl::fromLocalFile(target);
        mapped.setQuery(url.query());
        mapped.setFragment(url.fragment());
        info.redirect(mapped);
    }

private:
    QString m_docFolder;
};

namespace {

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
}

PageView *createPageView(const QString &courseFolder, QWidget *parent)
{
    // A missing helper process would abort the whole program deep inside the
    // engine; find out first and fail as an ordinary error.
    const QFileInfo process(engineProcessPath());
    if (!process.isFile() || !process.isExecutable())
        throw Error(QStringLiteral("The page engine cannot start: %1 is missing")
                        .arg(process.filePath()));
    return new WebEnginePageView(courseFolder, parent);
}

WebEnginePageView::WebEnginePageView(const QString &courseFolder, QWidget *parent)
    : PageView(parent)
    , m_profile(new QWebEngineProfile(this)) // off the record: nothing is stored
    , m_interceptor(new CourseUrlInterceptor(courseFolder, this))
{
    m_profile->setUrlRequestInterceptor(m_interceptor);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);

    m_view = new QWebEngineView(this);
    m_view->setPage(new QWebEnginePage(m_profile, m_view));
    applyDefaults();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    connect(m_view, &QWebEngineView::loadFinished, this, &PageView::loadFinished);
}

WebEnginePageView::~WebEnginePageView()
{
    // The page must go before the profile it uses.
    delete m_view;
    m_view = nullptr;
}

void WebEnginePageView::applyDefaults()
{
    QWebEngineSettings *settings = m_view->page()->settings();
    settings->setFontFamily(QWebEngineSettings::StandardFont, QStringLiteral("Times New Roman"));
    settings->setFontFamily(QWebEngineSettings::SerifFont, QStringLiteral("Times New Roman"));
    settings->setFontFamily(QWebEngineSettings::FixedFont, QStringLiteral("Courier New"));
    settings->setFontSize(QWebEngineSettings::DefaultFontSize, 16);      // 12 pt
    settings->setFontSize(QWebEngineSettings::DefaultFixedFontSize, 13); // 9.75 pt
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    m_view->page()->setBackgroundColor(QColor(192, 192, 192));

    QWebEngineScript style;
    style.setName(QStringLiteral("tavenor-default-style"));
    style.setInjectionPoint(QWebEngineScript::DocumentCreation);
    style.setWorldId(QWebEngineScript::ApplicationWorld);
    style.setRunsOnSubFrames(true);
    style.setSourceCode(defaultStyleScript());
    m_view->page()->scripts().insert(style);
}

void WebEnginePageView::request(const QString &address)
{
    m_view->setUrl(QUrl(address));
}

QString WebEnginePageView::documentTitle() const
{
    const QString title = m_view->title();
    return title.isEmpty() ? m_view->url().toString() : title;
}

QByteArray WebEnginePageView::renderPdf()
{
    QByteArray pdf;
    bool done = false;
    QEventLoop loop;
    m_view->page()->printToPdf(
        [&](const QByteArray &result) {
            pdf = result;
            done = true;
            loop.quit();
        },
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                    QPageLayout::Millimeter));
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (pdf.isEmpty())
        throw Error(QStringLiteral("The page could not be printed"));
    return pdf;
}

QWidget *WebEnginePageView::focusWidget() const
{
    return m_view->focusProxy() ? m_view->focusProxy() : m_view;
}

} // namespace tavenor
