#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tavenor {

// The page viewer as the main window sees it. The engine behind it is chosen
// by createPageView(); the navigator never sees engine types.
class PageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows the page at `address` ("file:///doc/NAME" names a page of the
    // course). Returns at once; the page loads by itself.
    virtual void request(const QString &address) = 0;

    // The string that names a print job: the page's title, or its address
    // when the page has no title.
    virtual QString documentTitle() const = 0;

    // The page on show as a vector PDF. Waits for the engine; throws Error
    // when the engine cannot produce it.
    virtual QByteArray renderPdf() = 0;

    // The widget that holds the keyboard focus inside the viewer.
    virtual QWidget *focusWidget() const = 0;

    // Reader's tools; an engine without them does nothing.
    virtual void openFindBar() {}
    virtual void zoomIn() {}
    virtual void zoomOut() {}
    virtual void resetZoom() {}
    virtual int zoomPercent() const { return 100; }
    virtual void back() {}
    // Marks `words` in the page on show and in the next one loaded.
    virtual void highlightWords(const QStringList &words) { Q_UNUSED(words) }
    virtual void forward() {}
    // The text the reader selected in the page, and copying it to the clipboard.
    virtual bool hasSelection() const { return false; }
    virtual void copySelection() {}
    // How far down the page on show is scrolled, in CSS pixels (0 when the engine cannot tell),
    // and a scroll of the page on show to such a place.
    virtual int scrollPosition() const { return 0; }
    virtual void scrollTo(int y) { Q_UNUSED(y) }

    // Pages the reader is about to ask for (the pointer rests on an entry
    // or on Forward, an arrow key is down), most likely first. An engine may
    // load them out of sight so that they show at once; a page prepared this
    // way looks and behaves as one loaded when asked for.
    virtual void prepare(const QStringList &addresses) { Q_UNUSED(addresses) }

signals:
    // For observers such as tests and the start-up probe.
    void loadFinished(bool ok);

    // The viewer went to another page of the course by itself: a link in a
    // page, or its own history. `address` is in the form the viewer is asked
    // for ("file:///doc/NAME", with its "#part" when it has one). Pages asked
    // for through request() are not told.
    void pageReached(const QString &address);
};

// The viewer for a course whose pages lie in <courseFolder>/doc.
// Throws Error when the page engine cannot start on this machine.
PageView *createPageView(const QString &courseFolder, QWidget *parent = nullptr);

// Must run before the QApplication exists: environment the engine needs.
void preparePageEngine();

} // namespace tavenor
