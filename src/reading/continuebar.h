#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QToolButton;

namespace tavenor::reading {

// The slim bar over the page that offers to go back to where the reader left off:
// "Continuar donde lo dejó: <entry>", a "Continuar" button and a close button.
class ContinueBar final : public QFrame {
    Q_OBJECT
public:
    explicit ContinueBar(QWidget *parent = nullptr);

    // Shows the offer for the entry titled `title`.
    void offer(const QString &title);

signals:
    void continueChosen();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_text;
    QPushButton *m_continue;
    QToolButton *m_close;
};

} // namespace tavenor::reading
