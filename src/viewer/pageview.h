#pragma once

#include <QByteArray>
#include <QString>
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

signals:
    // For observers such as tests and the start-up probe.
    void loadFinished(bool ok);
};

// The viewer for a course whose pages lie in <courseFolder>/doc.
// Throws Error when the page engine cannot start on this machine.
PageView *createPageView(const QString &courseFolder, QWidget *parent = nullptr);

// Must run before the QApplication exists: environment the engine needs.
void preparePageEngine();

} // namespace tavenor
