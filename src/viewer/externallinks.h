#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QWidget;

namespace tavenor {

// Hands web and mail addresses the reader clicked to the desktop's own
// programs, after asking: the whole address is shown and nothing leaves
// unless the reader says "Abrir". One question at a time; what a page offers
// while one is open is dropped. An address no program can open is told in a
// message box.
class ExternalLinks final : public QObject {
    Q_OBJECT
public:
    explicit ExternalLinks(QWidget *dialogParent);

    // The address as it may be handed over: http and https unchanged, mailto
    // with only its addresses, subject and body; invalid for anything else.
    static QUrl handedOver(const QUrl &url);

    // Asks the reader about `url` (already known to come from their click).
    void offer(const QUrl &url);

    // The question on show, if any.
    QMessageBox *question() const { return m_question; }

signals:
    // The desktop's opener was started for `url` (tests and the window follow it).
    void handedToDesktop(const QUrl &url);

private:
    void open(const QUrl &url);
    void tellNoProgram(const QUrl &url);

    QWidget *m_dialogParent;
    QPointer<QMessageBox> m_question;
};

} // namespace tavenor
