// TForm1's memory of the reader: the entry and page last shown in this course, with the page's
// scroll position, saved when the window closes (and shortly after each page switch), and
// offered back once after the course files are first loaded.
#include "mainwindow.h"

#include "bookmarkswindow.h"
#include "continuebar.h"
#include "coursetext.h"
#include "error.h"
#include "handler.h"
#include "pageview.h"
#include "readingstore.h"
#include "readmarkdelegate.h"
#include "outlinetreeview.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include <cstdio>

namespace tavenor {

namespace {

// Problems of the state file go to standard error: the reader is not stopped for them.
void report(const QString &message)
{
    if (!message.isEmpty())
        std::fprintf(stderr, "tavenor: %s\n", message.toLocal8Bit().constData());
}

// Keeps the bar over the top of the page, across the page's width.
class BarPlacer final : public QObject {
public:
    BarPlacer(QWidget *page, QWidget *bar) : QObject(bar), m_page(page), m_bar(bar)
    {
        page->installEventFilter(this);
    }
    void place()
    {
        const QPoint at = m_page->mapTo(m_bar->parentWidget(), QPoint(0, 0));
        m_bar->setGeometry(at.x(), at.y(), m_page->width(), m_bar->sizeHint().height());
        m_bar->raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_page && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            place();
        return false;
    }

private:
    QWidget *m_page;
    QWidget *m_bar;
};

} // namespace

void TForm1::buildReadingMemory()
{
    const QString folder = m_parts.readingFolder.isEmpty() ? reading::ReadingStore::defaultStateFolder()
                                                           : m_parts.readingFolder;
    m_reading = std::make_unique<reading::ReadingStore>(folder, m_parts.courseFolder);

    // A child of the window laid over the page, outside the splitter that holds the page.
    m_continueBar = new reading::ContinueBar(this);
    auto *placer = new BarPlacer(m_view, m_continueBar);
    connect(m_continueBar, &reading::ContinueBar::continueChosen, this, guarded([this] { continueReading(); }));

    Ira1->addSeparator();
    Continuar1 = Ira1->addAction(QStringLiteral("Con&tinuar donde lo dejé"));
    Continuar1->setObjectName(QStringLiteral("Continuar1"));
    Continuar1->setEnabled(false);
    connect(Continuar1, &QAction::triggered, this, guarded([this] { continueReading(); }));
    AnadirMarcador1 = new QAction(QStringLiteral("Añadir &marcador"), this);
    AnadirMarcador1->setObjectName(QStringLiteral("AnadirMarcador1"));
    AnadirMarcador1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(AnadirMarcador1, &QAction::triggered, this, guarded([this] { addBookmark(); }));
    Marcadores1 = new QAction(QStringLiteral("Marca&dores..."), this);
    Marcadores1->setObjectName(QStringLiteral("Marcadores1"));
    Marcadores1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(Marcadores1, &QAction::triggered, this, guarded([this] { showBookmarks(); }));
    for (QAction *a : {AnadirMarcador1, Marcadores1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // the keys work wherever the focus is in the window
        Ira1->addAction(a);
    }

    SiguienteNoLeida1 = Ira1->addAction(QStringLiteral("Siguiente &no leída"));
    SiguienteNoLeida1->setObjectName(QStringLiteral("SiguienteNoLeida1"));
    connect(SiguienteNoLeida1, &QAction::triggered, this, guarded([this] { nextUnread(); }));
    MarcarNoLeida1 = Ira1->addAction(QStringLiteral("Marcar como no &leída"));
    MarcarNoLeida1->setObjectName(QStringLiteral("MarcarNoLeida1"));
    connect(MarcarNoLeida1, &QAction::triggered, this, guarded([this] { markUnread(); }));
    auto *marks = new ReadMarkDelegate(m_readMarks, m_outline, m_tree);
    m_tree->setItemDelegate(marks);
    m_outline.setSpokenNote([marks](int entry) { return marks->spokenMarkOf(entry); });

    Olvidar1 = Ira1->addAction(QStringLiteral("&Olvidar mi lectura de este curso"));
    Olvidar1->setObjectName(QStringLiteral("Olvidar1"));
    connect(Olvidar1, &QAction::triggered, this, guarded([this] { forgetReading(); }));
    // A link followed in the page: the outline has followed it (or not) by now.
    connect(m_view, &PageView::pageReached, this, [this](const QString &) {
        const int i = selectedIndex();
        if (i >= 0 && i < PageList.size())
            notePlace(i);
    });
    m_readingSave = new QTimer(this);
    m_readingSave->setSingleShot(true);
    m_readingSave->setInterval(3000);
    connect(m_readingSave, &QTimer::timeout, this, [this] { saveReading(); });
    QTimer::singleShot(0, placer, [placer] { placer->place(); });
}

void TForm1::notePlace(int index)
{
    if (!m_reading || index < 0 || index >= PageList.size())
        return;
    m_place = {index, PageList.at(index), 0};
    m_placeChanged = true;
    if (!m_readMarks.isRead(index) && m_readPages.size() < reading::ReadingState::kMaxReadPages) {
        // This entry now; other entries that name the same page at the next reload (a page
        // switch does not look through the whole outline).
        m_readPages.insert(m_place.page);
        m_readMarks.mark(index, true);
        m_tree->viewport()->update();
    }
    m_readingSave->start();
}

// The entry that names the remembered page: the remembered one if it still does, else the
// first that does now; -1 when none does.
int TForm1::entryOfPlace(const reading::Place &place) const
{
    if (!place.isValid())
        return -1;
    const int count = int(std::min<qsizetype>(m_outline.count(), PageList.size()));
    if (place.entry < count && PageList.at(place.entry) == place.page)
        return place.entry;
    int found = -1;
    // One walk through the names, each rebuilt from the one before (at() rebuilds from afar).
    PageList.forEachFrom(0, [&](qsizetype i, const QByteArray &name) {
        if (i >= count)
            return true;
        if (course::decodeAs(PageList.encoding(), name) == place.page)
            found = int(i);
        return found >= 0;
    });
    return found;
}

void TForm1::offerToContinue()
{
    m_offered = true;
    QString problem;
    m_readingState = m_reading->load(&problem);
    report(problem);
    const QStringList read = m_readingState.readPages;
    m_readPages = QSet<QString>(read.begin(), read.end());
    remapReadMarks();
    const int entry = entryOfPlace(m_readingState.last);
    Continuar1->setEnabled(entry >= 0);
    if (entry >= 0)
        m_continueBar->offer(m_outline.entry(entry).text);
}

void TForm1::continueReading()
{
    m_continueBar->hide();
    goToPlace(m_readingState.last);
}

// Selects the entry that names the place's page now, shows its page, and scrolls it as it was.
void TForm1::goToPlace(const reading::Place &place)
{
    const int entry = entryOfPlace(place);
    if (entry < 0)
        return;
    selectEntry(entry);
    showPageOf(entry);
    if (place.scrollY > 0) {
        // Once the page has arrived; a page that fails to load is left at its top.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(m_view, &PageView::loadFinished, this, [this, once, y = place.scrollY](bool ok) {
            disconnect(*once);
            if (ok)
                m_view->scrollTo(y);
        });
    }
    m_view->setFocus(Qt::OtherFocusReason);
}

void TForm1::forgetReading()
{
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Tavenor"),
                    QStringLiteral("¿Olvidar dónde dejó la lectura de este curso?"), QMessageBox::NoButton, this);
    QPushButton *forget = ask.addButton(QStringLiteral("Olvidar"), QMessageBox::AcceptRole);
    ask.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    ask.exec();
    if (ask.clickedButton() != forget)
        return;
    m_readingSave->stop();
    m_place = {};
    m_readingState = {};
    m_readPages.clear();
    remapReadMarks();
    m_placeChanged = false;
    m_continueBar->hide();
    refreshBookmarks();
    Continuar1->setEnabled(false);
    if (!m_reading->forget())
        throw Error(QStringLiteral("No se pudo borrar %1").arg(m_reading->filePath()));
}

void TForm1::saveReading(bool closing)
{
    // At the close the scroll position may have changed since the last save.
    if (!m_reading || !(m_placeChanged || (closing && m_place.isValid())))
        return;
    m_readingSave->stop();
    reading::ReadingState state = m_readingState;
    state.readPages = QStringList(m_readPages.begin(), m_readPages.end());
    if (m_place.isValid()) {
        state.last = m_place;
        // The scroll position belongs to the remembered entry's page only while it is on show.
        if (selectedIndex() == m_place.entry)
            state.last.scrollY = m_view->scrollPosition();
    }
    QString error;
    if (m_reading->save(state, &error))
        m_placeChanged = false;
    else
        report(QStringLiteral("no se pudo guardar dónde dejó la lectura (%1)").arg(error));
}

void TForm1::addBookmark()
{
    if (!m_offered || !m_place.isValid() || entryOfPlace(m_place) != m_place.entry)
        return; // no entry's page is on show
    if (int(m_readingState.bookmarks.size()) >= reading::ReadingState::kMaxBookmarks)
        throw Error(QStringLiteral("No caben más marcadores en este curso"));
    bool ok = false;
    const QString title = QInputDialog::getText(this, QStringLiteral("Añadir marcador"),
                                                QStringLiteral("Nombre del marcador:"), QLineEdit::Normal,
                                                m_outline.entry(m_place.entry).text, &ok)
                              .trimmed();
    if (!ok || title.isEmpty())
        return;
    reading::Bookmark mark{m_place, title, QDateTime::currentDateTimeUtc()};
    if (selectedIndex() == m_place.entry)
        mark.place.scrollY = m_view->scrollPosition();
    m_readingState.bookmarks.push_back(mark);
    m_placeChanged = true;
    saveReading();
    refreshBookmarks();
}

void TForm1::showBookmarks()
{
    if (!m_bookmarks) {
        m_bookmarks = new reading::BookmarksWindow(this);
        connect(m_bookmarks, &reading::BookmarksWindow::goTo, this, guarded([this](int i) {
            goToPlace(m_readingState.bookmarks.at(size_t(i)).place);
            activateWindow();
        }));
        connect(m_bookmarks, &reading::BookmarksWindow::renamed, this, guarded([this](int i, const QString &title) {
            m_readingState.bookmarks.at(size_t(i)).title = title;
            m_placeChanged = true;
            saveReading();
        }));
        connect(m_bookmarks, &reading::BookmarksWindow::removed, this, guarded([this](int i) {
            m_readingState.bookmarks.erase(m_readingState.bookmarks.begin() + i);
            m_placeChanged = true;
            saveReading();
        }));
    }
    refreshBookmarks();
    m_bookmarks->show();
    m_bookmarks->raise();
    m_bookmarks->activateWindow();
}

void TForm1::refreshBookmarks()
{
    if (!m_bookmarks)
        return;
    QList<reading::BookmarkRow> rows;
    for (const reading::Bookmark &b : m_readingState.bookmarks)
        rows.append({b.title, entryOfPlace(b.place), b.added});
    m_bookmarks->setRows(rows);
}

// After a reload of the course files. The marks are kept by entry; while every marked entry
// still names a page the reader has shown, the files are taken as unchanged and the marks stay
// (a look at the marked entries only, not at the million others); otherwise they are remapped.
void TForm1::rebuildReadMarks()
{
    const int count = int(std::min<qsizetype>(m_outline.count(), PageList.size()));
    bool hold = count == m_readMarks.size();
    for (int i = m_readMarks.nextRead(0); hold && i >= 0; i = m_readMarks.nextRead(i + 1))
        hold = m_readPages.contains(PageList.at(i));
    if (hold)
        m_tree->viewport()->update();
    else
        remapReadMarks();
}

// Marks every entry whose page the reader has shown, in one walk through the page names;
// nothing to look through while none is.
void TForm1::remapReadMarks()
{
    const int count = int(std::min<qsizetype>(m_outline.count(), PageList.size()));
    m_readMarks.reset(count);
    if (!m_readPages.isEmpty())
        PageList.forEachFrom(0, [&](qsizetype i, const QByteArray &name) {
            if (i >= count)
                return true;
            if (m_readPages.contains(course::decodeAs(PageList.encoding(), name)))
                m_readMarks.mark(int(i), true);
            return false;
        });
    m_tree->viewport()->update();
}

// The next entry not read yet in document order, after the selected one, else from the start.
void TForm1::nextUnread()
{
    const int from = selectedIndex() + 1;
    int next = m_readMarks.nextUnread(from);
    if (next < 0)
        next = m_readMarks.nextUnread(0);
    if (next < 0 || next >= m_readMarks.size())
        return;
    selectEntry(next);
    showPageOf(next);
}

void TForm1::markUnread()
{
    const int i = selectedIndex();
    if (i < 0 || i >= PageList.size())
        return;
    const QString page = PageList.at(i);
    m_readPages.remove(page);
    // Only marked entries can name it: no walk through the other names.
    for (int j = m_readMarks.nextRead(0); j >= 0; j = m_readMarks.nextRead(j + 1))
        if (PageList.at(j) == page)
            m_readMarks.mark(j, false);
    m_tree->viewport()->update();
    m_placeChanged = true;
    m_readingSave->start();
}

} // namespace tavenor
