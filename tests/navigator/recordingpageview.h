/*
 * Keeps what the window asks of its page viewer in public members for tests to compare, clear or
 * set; it loads nothing, so a test emits loadFinished itself.
 */
#pragma once

#include "pageview.h"

#include <QStringList>

// A viewer that only records the addresses it is asked for.
class RecordingPageView final : public tavenor::PageView {
public:
    explicit RecordingPageView(QWidget *parent = nullptr)
        : PageView(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

    void request(const QString &address) override { requests.append(address); }
    // Before the first request the index is -1, for which value() gives an empty string where
    // last() would assert.
    QString documentTitle() const override { return requests.value(requests.size() - 1); }
    QByteArray renderPdf() override { return QByteArrayLiteral("%PDF-1.4\n%%EOF\n"); }
    QWidget *focusWidget() const override { return const_cast<RecordingPageView *>(this); }
    void prepare(const QStringList &addresses) override { prepared.append(addresses); }

    int scrollPosition() const override { return scrollY; }
    // Kept unclamped, so a restored 640 reads back as 640 with no page laid out.
    void scrollTo(int y) override { scrollY = y; }

    QStringList requests;
    int scrollY = 0;
    QList<QStringList> prepared; // each prepare() call, in order
};
