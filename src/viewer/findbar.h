#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QWebEnginePage;
class QWebEngineFindTextResult;

namespace tavenor {

// The slim bar under the page that finds text in it: every match is
// highlighted as the reader types; Enter or F3 goes to the next, Shift with
// either to the previous; Escape closes the bar and gives the page the focus.
class FindBar final : public QWidget {
    Q_OBJECT
public:
    FindBar(QWebEnginePage *page, QWidget *focusAfterClose, QWidget *parent);

    // Shows the bar with its text selected, ready to type.
    void open();
    // Opens the bar on `text`, marking its matches without moving the page.
    void openWith(const QString &text);
    void close();

    // Another page is on show: the bar works on it from now on, and marks
    // its matches when the bar is open, leaving the page where it landed.
    void setPage(QWebEnginePage *page, QWidget *focusAfterClose);

    void findNext();
    void findPrevious();

    QString statusText() const;
    QLineEdit *field() const { return m_field; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void find(bool backward);
    void refresh();
    void showResult(const QWebEngineFindTextResult &result);
    void connectPage();

    QWebEnginePage *m_page;
    QWidget *m_focusAfterClose;
    QLineEdit *m_field;
    QPushButton *m_previous;
    QPushButton *m_next;
    QLabel *m_status;
    int m_generation = 0; // of the last find asked for
};

} // namespace tavenor
