#pragma once

#include "outlinemodel.h"
#include "pagelist.h"
#include "readingstore.h"
#include "readmarks.h"

#include <cstdint>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QTimer;
class QDialog;
class QMenu;
class QToolBar;
class QToolButton;

namespace tavenor {
namespace search {
class SearchWindow;
}
namespace reading {
class BookmarksWindow;
class ContinueBar;
}
namespace exporting {
class CourseExport;
}

class BandStyle;
class OutlineTreeView;
class PageView;

// What the main window is built from. The windows it opens are made through
// these factories so that the navigator does not depend on them.
struct TForm1Parts {
    QString courseFolder;  // where indices.dat, paginas.txt and doc/ lie
    PageView *view = nullptr; // taken over by the window
    std::function<QDialog *(int &showPresentation, QWidget *parent)> presentation;
    std::function<QWidget *(QWidget *parent)> editor;
    std::function<QWidget *(QWidget *parent)> about;
    QString readingFolder; // where the reader's state is kept; "" for the user's data folder
};

// The course navigator.
class TForm1 final : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(TForm1Parts parts, QWidget *parent = nullptr);
    ~TForm1() override;

    // Window state other windows and tests look at.
    bool Navigating = false;
    int ShowPresentation = 0;
    course::PageList PageList;

    PageView *HTML1() const { return m_view; }
    OutlineTreeView *TreeView1() const { return m_tree; }
    course::OutlineModel &outline() { return m_outline; }

    // Handler for the hand-over request of a second copy.
    void RestoreInstance();

Q_SIGNALS:
    // The window has accepted its close: the program is on its way out.
    void closed();

public:
    // Navigation (navigation.cpp).
    void ShowPage(const QString &name);
    void ReturnToPage(int index);
    void LoadIndex();
    void LoadPages();
    void TreeView1Click();
    void TreeView1KeyUp(int key);
    void TreeView1Expanding(int index);
    void TreeView1Expanded(int index);
    void TreeView1Collapsing(int index);
    void TreeView1Enter();
    void Action1Execute(); // Forward
    void Action2Execute(); // Back
    void Action3Execute(); // print the page

    void Action4Execute(); // close
    void Action5Execute(); // editor
    void Action6Execute(); // About

    // The absolute index of the selected entry, -1 when none is selected.
    int selectedIndex() const;

    // A chapter or the whole course as one PDF, and a chapter on paper
    // (exportcommands.cpp). `root` is the chapter's entry, -1 the whole course.
    void exportToPdf(int root, const QString &fileName);
    void printChapter(int root);
    exporting::CourseExport *exportUnderWay() const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildMenuBar();
    void buildNavigationBar();
    void colourMenuBar();
    void placeBands();
    void buildClientArea();
    void buildReaderTools();
    void followPage(const QString &address);
    int entryHoldingAnchor(const QString &pagePath, const QString &fragment,
                           const QList<std::pair<int, QString>> &sections) const;
    void openCourseSearch();
    void showFoundPage(int index, const QStringList &words);
    void connectTree();
    void buildKeyboardAccess();
    bool keyboardAccessEvent(QObject *watched, QEvent *event);
    void openMenuButton(int position);
    void cycleFocus();
    int entryOfPage(const QString &address, int preferred) const;
    // The last page asked for that no entry names, with the outline it was looked for in: the
    // focus-entry reload asks for the page on show again and again (the start page most of
    // all), and at a million entries looking through every name takes a second or two.
    struct UnlistedPage {
        QString page;
        std::uint64_t names = 0;
        int entries = -1;
    };
    mutable UnlistedPage m_unlisted;

    void FormCreate();
    void FormShow();
    void FormPaint();
    void FormClose();

    // A left press that gives the tree the focus: what was under the pointer
    // before the reload rebuilt the tree.
    struct EnteringPress {
        enum Kind { None, Entry, Button, Empty } kind = None;
        int index = -1;     // absolute index of the entry or the button's chapter
        bool opens = false; // a plus button (the chapter was closed)
    };
    bool takeEnteringPress(QEvent *event);
    void applyEnteringPress(const EnteringPress &press);

    void showPageOf(int index);
    QString pageAddressOf(int index) const; // "" when there is none
    void prepareHoveredEntry();
    void prepareEntry(int index);
    void reveal(int index);
    void selectEntry(int index);
    void revealAndSelect(int index);
    void openModal(QWidget *window);
    void openModalAndReturn(const std::function<QWidget *(QWidget *)> &factory);
    void onFocusChanged(QWidget *old, QWidget *now);

    void buildExportCommands();
    void chooseAndExport(int root, bool askWhat);
    exporting::CourseExport *startExport(int root, const QString &fileName, const QString &caption);

    // Where the reader left off (readingmemory.cpp).
    void buildReadingMemory();
    void notePlace(int index);
    void offerToContinue();
    void continueReading();
    void forgetReading();
    void saveReading(bool closing = false);
    int entryOfPlace(const reading::Place &place) const;
    void addBookmark();
    void showBookmarks();
    void refreshBookmarks();
    void goToPlace(const reading::Place &place);
    void rebuildReadMarks();
    void remapReadMarks();
    void nextUnread();
    void markUnread();

    TForm1Parts m_parts;
    PageView *m_view = nullptr;
    QPointer<search::SearchWindow> m_search; // made on first use
    OutlineTreeView *m_tree = nullptr;
    course::OutlineModel m_outline;
    QDialog *m_presentation = nullptr;
    QPointer<QWidget> m_lastFocus; // the control of this window that last had the focus
    QImage m_bandTexture;
    BandStyle *m_bandStyle = nullptr;
    bool m_shown = false;
    bool m_closing = false;
    int m_revealing = 0; // > 0 while a selection by program opens chapters
    EnteringPress m_enteringPress;
    QString m_pageOnShow;    // the address of the page on show, as the viewer is asked for it
    bool m_altAlone = false; // Alt is down and no other key came since
    std::unique_ptr<reading::ReadingStore> m_reading;
    reading::ReadingState m_readingState; // as stored, read when the course first loaded
    reading::Place m_place;      // the entry whose page is on show, as last asked for
    bool m_placeChanged = false; // since it was last saved
    bool m_offered = false;      // the offer to continue is made once, after the first load
    reading::ContinueBar *m_continueBar = nullptr;
    QPointer<reading::BookmarksWindow> m_bookmarks; // made on first use
    QSet<QString> m_readPages;   // page-list names of the entries the reader has shown
    reading::ReadMarks m_readMarks; // the same, by entry of the outline loaded
    QTimer *m_readingSave = nullptr;
    QPointer<exporting::CourseExport> m_export; // at most one at a time

public:
    // The actions and menus, named as in the window's layout.
    QAction *Action1 = nullptr, *Action2 = nullptr, *Action3 = nullptr, *Action4 = nullptr,
            *Action5 = nullptr, *Action6 = nullptr;
    QAction *Copy1 = nullptr, *Cut1 = nullptr, *Paste1 = nullptr;
    QAction *Continuar1 = nullptr, *Olvidar1 = nullptr, *AnadirMarcador1 = nullptr,
            *Marcadores1 = nullptr, *SiguienteNoLeida1 = nullptr, *MarcarNoLeida1 = nullptr; // reading memory
    QAction *ImprimirCapitulo1 = nullptr, *ExportarPDF1 = nullptr;
    QMenu *EntryMenu1 = nullptr; // the outline entry's context menu
    QMenu *Archivo1 = nullptr, *Ira1 = nullptr, *Editor1 = nullptr, *PopupMenu1 = nullptr;
    QToolBar *ToolBar1 = nullptr, *ToolBar2 = nullptr;
    QToolButton *ToolButton1 = nullptr, *ToolButton6 = nullptr, *ToolButton7 = nullptr,
                *ToolButton8 = nullptr;
    QToolButton *SpeedButton7 = nullptr, *SpeedButton8 = nullptr, *SpeedButton9 = nullptr,
                *SpeedButton10 = nullptr, *SpeedButton11 = nullptr;
};

} // namespace tavenor
