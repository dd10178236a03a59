#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavenor::reading {

// One bookmark as the window lists it. `entry` is the outline entry that names its page now,
// -1 when the course no longer has that page.
struct BookmarkRow {
    QString title;
    int entry = -1;
    QDateTime added;
};

// "Marcadores": the bookmarks of the course, in course order or by date. Enter or a double click
// goes to one, F2 renames it, Supr deletes it; the buttons do the same for the mouse. Rows are
// identified by their position in the list given to setRows().
class BookmarksWindow final : public QDialog {
    Q_OBJECT
public:
    explicit BookmarksWindow(QWidget *parent = nullptr);

    void setRows(const QList<BookmarkRow> &rows);

signals:
    void goTo(int bookmark);
    void renamed(int bookmark, const QString &title);
    void removed(int bookmark);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    int current() const; // the selected bookmark, -1 for none
    void goToCurrent();
    void removeCurrent();
    void updateButtons();
    bool editingName() const;

    QList<BookmarkRow> m_rows;
    QComboBox *m_order;
    QTreeWidget *m_list;
    QPushButton *m_go;
    QPushButton *m_rename;
    QPushButton *m_remove;
    bool m_filling = false;
};

} // namespace tavenor::reading
