#pragma once

#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QWebEngineProfile;
class QWebEngineView;

namespace tavenor {

class CoursePage;
class CourseAddressResolver;
class HangGuard;

// The engine pages of the viewer: the one on show and at most two prepared
// out of sight, each in a view of its own. A prepared page loads while the
// reader is still on the page on show, and takes its place at once when its
// address is asked for. Until then nobody sees it: one that tries anything a
// reader would notice (a dialog, printing, sound, a window, going on to
// another address) is thrown away, and one that is never shown leaves no
// visited link behind. Views are used again: the page that leaves the screen
// becomes the next prepared one, so a page's renderer keeps running.
class PageStack final : public QWidget {
    Q_OBJECT
public:
    // Makes a new view ready for use: settings, scripts, event filters.
    using Setup = std::function<void(QWebEngineView *)>;

    PageStack(QWebEngineProfile *profile, const CourseAddressResolver &resolver, Setup setup,
              QWidget *parent = nullptr);
    ~PageStack() override;

    QWebEngineView *view() const;
    CoursePage *page() const;
    HangGuard *guard() const;

    // Starts loading `urls` (course pages) out of sight, most wanted first.
    // Pages already prepared stay; the least recently wanted give way.
    void prepare(const QList<QUrl> &urls);

    // Puts the prepared page of `url` on show, at once when it has loaded,
    // else as soon as it has (the page on show stays until then). False
    // when there is no usable prepared page of `url`: load it as usual.
    // Other prepared pages still loading stop: the reader went past them.
    bool showPrepared(const QUrl &url);

    // Throws every prepared page away.
    void dropPrepared();

    // The addresses prepared now, most recently wanted first.
    QList<QUrl> preparedUrls() const;
    // `url` is prepared and has finished loading.
    bool isReady(const QUrl &url) const;

signals:
    // A prepared page is now on show in `view`; `loaded` when it has finished loading.
    void viewChanged(QWebEngineView *view, bool loaded);
    // A page asked for through showPrepared() could not be shown after all.
    void mustLoad(const QUrl &url);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Slot;

    std::unique_ptr<Slot> makeSlot();
    void setPrepared(Slot &slot, bool prepared);
    void aim(Slot &slot, const QUrl &url);
    void forget(Slot &slot);
    void release(Slot &slot);
    void keepUnvisited(Slot &slot);
    void countVisitOf(const QUrl &url);
    void spoil(Slot *slot);
    void destroy(std::unique_ptr<Slot> slot);
    void bringUp(Slot *slot);
    void recycle(std::unique_ptr<Slot> slot);
    void placeViews();
    QDateTime modified(const QUrl &url) const;

    QWebEngineProfile *m_profile;
    const CourseAddressResolver &m_resolver;
    Setup m_setup;
    std::unique_ptr<Slot> m_current;
    std::vector<std::unique_ptr<Slot>> m_prepared; // most recently wanted first
    Slot *m_pending = nullptr;                     // asked for, still loading
};

} // namespace tavenor
