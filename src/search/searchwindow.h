#pragma once

#include "coursecatalog.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QStandardItemModel;
class QTimer;

namespace tavenor::search {

class CourseSearch;

// The "Buscar en el curso" window: the reader types words and gets the matching entries ranked,
// each with its outline title, its place in the outline and a snippet. Enter (in the field or
// the list) or a double click chooses a result. While the course index is being built a
// progress bar shows it, and the results say they are partial. Not modal: the reader can keep
// it open beside the course. It opens beside the main window where the screen has room; where
// it has not, the window steps back behind the main window once a result is chosen. Either
// way the main window takes the focus with the chosen page.
//
//   auto *w = new SearchWindow(folder, outlineItems(model.entries()), pageList, mainWindow);
//   connect(w, &SearchWindow::pageChosen, ...);   // select entry, highlight words
//   w->show();                                    // after a reload: w->setCourse(...)
class SearchWindow final : public QDialog {
    Q_OBJECT
public:
    // `outline` and `pages` are the course as the main window loaded it; `indexRoot` overrides
    // where the index is kept (empty: the user's cache folder).
    SearchWindow(const QString &courseFolder, QList<OutlineItem> outline, QStringList pages,
                 QWidget *parent = nullptr, const QString &indexRoot = {});
    ~SearchWindow() override;

    // The course files were reloaded.
    void setCourse(QList<OutlineItem> outline, QStringList pages);
    // Puts words in the field and searches for them at once.
    void setQuery(const QString &text);

    CourseSearch &search() { return *m_search; }

Q_SIGNALS:
    // The reader chose entry `entryIndex`; `words` are the words to highlight in its page.
    void pageChosen(int entryIndex, const QStringList &words);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void runSearch();
    void chooseCurrent();
    void updateProgress();
    void moveSelection(int step);
    // Fits the window to the main window's screen, beside the main window
    // where there is room.
    void placeOnScreen();

    QString m_courseFolder;
    CourseSearch *m_search;
    QLineEdit *m_field;
    QProgressBar *m_progress;
    QLabel *m_status;
    QListView *m_list;
    QStandardItemModel *m_model;
    QTimer *m_typing;
    QString m_shownQuery; // the query the list shows
    QString m_problem;    // why the index could not be brought up to date, if it could not
    bool m_besideMain = true; // false: it covers the main window and steps back after a choice
};

} // namespace tavenor::search
