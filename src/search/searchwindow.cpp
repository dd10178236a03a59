/*
 * Runs the search window. Typed text waits for a short pause, then runSearch asks CourseSearch,
 * rebuilds the item model and writes the status line. Each item carries HTML for the delegate,
 * plain text for assistive technology, and the entry and words that chooseCurrent sends out when a
 * result is picked. Signals from CourseSearch move the progress bar and repeat the query already
 * typed when the index changes. The query last shown is remembered: it decides whether a new run
 * keeps the reader's row and whether Enter must search first.
 */
#include "searchwindow.h"

#include "resultlist.h"

#include <QTextDocument>

#include "coursesearch.h"
#include "resultdelegate.h"
#include "windowplacement.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocumentFragment>
#include <QListView>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace tavenor::search {

namespace {

// runSearch stores the entry and the words to highlight under these roles and chooseCurrent reads
// them back, so the types on both sides must agree.
constexpr int kEntryRole = Qt::UserRole + 1;
constexpr int kWordsRole = Qt::UserRole + 2;
constexpr int kTypingPauseMs = 200;
constexpr int kMaxResults = 50;
constexpr QSize kWantedSize(560, 520); // shrunk to fit smaller screens

// Title and place are escaped here, so markup in course text shows as typed. Empty parts are left
// out together with their line break, which keeps blank lines out of the row.
QString resultHtml(const SearchHit &hit)
{
    QString html = QStringLiteral("<b>") + hit.title.toHtmlEscaped() + QStringLiteral("</b>");
    if (!hit.place.isEmpty())
        html += QStringLiteral("<br><i>") + hit.place.toHtmlEscaped() + QStringLiteral("</i>");
    if (!hit.snippetHtml.isEmpty())
        html += QStringLiteral("<br>") + hit.snippetHtml; // built from escaped page text
    return html;
}

// What a screen reader says of a result: title, place in the outline, snippet, as plain text.
QString resultSpoken(const SearchHit &hit)
{
    QStringList parts{hit.title};
    if (!hit.place.isEmpty())
        parts << hit.place;
    // Parsing the HTML drops the tags and decodes the entities; simplified() then turns line
    // breaks and runs of spaces into single spaces.
    if (!hit.snippetHtml.isEmpty())
        parts << QTextDocumentFragment::fromHtml(hit.snippetHtml).toPlainText().simplified();
    return parts.join(QStringLiteral(". "));
}

} // namespace

SearchWindow::SearchWindow(const QString &courseFolder, QList<OutlineItem> outline, QStringList pages,
                           QWidget *parent, const QString &indexRoot)
    : QDialog(parent)
    , m_courseFolder(courseFolder)
    , m_search(new CourseSearch(CourseSnapshot{courseFolder, std::move(outline), std::move(pages)}, indexRoot, this))
    , m_field(new QLineEdit(this))
    , m_progress(new QProgressBar(this))
    , m_status(new QLabel(this))
    , m_list(new ResultList(this))
    , m_model(new QStandardItemModel(this))
    , m_typing(new QTimer(this))
{
    setWindowTitle(tr("Buscar en el curso"));
    // A window of its own rather than a dialog: the window manager keeps a
    // dialog above its main window, and this one must be able to step back.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    setObjectName(QStringLiteral("SearchWindow"));
    resize(kWantedSize);

    auto *label = new QLabel(tr("&Buscar:"), this);
    label->setBuddy(m_field);
    m_field->setObjectName(QStringLiteral("SearchField"));
    m_field->setAccessibleName(tr("Buscar en el curso"));
    m_field->setClearButtonEnabled(true);
    // The filter lets the arrow keys and Enter act on the results while the focus stays in the
    // field.
    m_field->installEventFilter(this);

    m_progress->setObjectName(QStringLiteral("SearchProgress"));
    m_progress->setRange(0, 100);
    m_progress->setFormat(tr("Indexando el curso… %p %"));
    m_progress->setTextVisible(true);
    m_progress->hide();

    m_status->setObjectName(QStringLiteral("SearchStatus"));
    // The status can carry a message from a failed update, which must not be read as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);

    m_list->setObjectName(QStringLiteral("SearchResults"));
    m_list->setAccessibleName(tr("Resultados"));
    m_list->setModel(m_model);
    // The view does not take ownership of a delegate; the list as its parent frees it.
    m_list->setItemDelegate(new ResultDelegate(m_list));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setWordWrap(true);
    // Rows differ in height with their wrapped text, so each is measured by itself, and a change
    // of width has to lay them out again.
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->installEventFilter(this);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_field, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(m_list, 1);

    m_typing->setSingleShot(true);
    m_typing->setInterval(kTypingPauseMs);
    connect(m_typing, &QTimer::timeout, this, &SearchWindow::runSearch);
    // Each change restarts the timer, so a search runs only after the last one: keys at 0, 150 and
    // 300 ms give a single search at 500 ms.
    connect(m_field, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    connect(m_list, &QListView::activated, this, &SearchWindow::chooseCurrent);
    connect(m_list, &QListView::doubleClicked, this, &SearchWindow::chooseCurrent);

    connect(m_search, &CourseSearch::progressChanged, this, &SearchWindow::updateProgress);
    connect(m_search, &CourseSearch::updateFinished, this, [this](bool ok, const QString &message) {
        // Kept until a later update succeeds, and added to the status line by each search that
        // shows one.
        m_problem = ok ? QString() : message;
        updateProgress();
    });
    // More of the course searchable: show the reader what it adds to the words already typed.
    connect(m_search, &CourseSearch::indexChanged, this, [this] {
        // If the typing timer is running, its search is about to come and will use the changed
        // index anyway.
        if (!m_field->text().trimmed().isEmpty() && !m_typing->isActive())
            runSearch();
    });
    updateProgress();
}

SearchWindow::~SearchWindow() = default;

void SearchWindow::setCourse(QList<OutlineItem> outline, QStringList pages)
{
    m_search->setCourse(CourseSnapshot{m_courseFolder, std::move(outline), std::move(pages)});
}

void SearchWindow::setQuery(const QString &text)
{
    m_field->setText(text);
    // Setting the text may have started the timer through textChanged, and the search runs right
    // here.
    m_typing->stop();
    runSearch();
}

void SearchWindow::placeOnScreen()
{
    QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect available = (main ? main->screen() : screen())->availableGeometry();
    // With no main window to stand beside, only the size is set, cut to the screen: 560 by 520
    // becomes 560 by 480 where 480 is available.
    if (!main) {
        resize(kWantedSize.boundedTo(available.size()));
        return;
    }
    // This window has no frame before the window manager has mapped it: its
    // frame will be like the main window's.
    const QRect mainFrame = main->frameGeometry();
    const QRect mainInside = main->geometry();
    // The frame's thickness on each side: a main window framed from y = 0 with its inside at y =
    // 30 gives a top margin of 30.
    const QMargins frame(mainInside.left() - mainFrame.left(), mainInside.top() - mainFrame.top(),
                         mainFrame.right() - mainInside.right(), mainFrame.bottom() - mainInside.bottom());
    // Placement is reckoned in outer frames, so both sizes are grown by the margins first;
    // resize() takes the inner size, so they come off again below.
    const Placement place = placeBeside(kWantedSize.grownBy(frame), minimumSizeHint().grownBy(frame),
                                        mainFrame, available);
    // Remembered for chooseCurrent, which moves this window out of the way only if it is not
    // beside the main one.
    m_besideMain = place.besideMain;
    resize(place.frame.marginsRemoved(frame).size());
    // Before its first showing Qt does not know this window's frame and
    // places the inside of the window where it is moved to.
    const bool frameKnown = windowHandle() && !windowHandle()->frameMargins().isNull();
    // With margins of 4 at the left and 30 at the top, a frame meant for (800, 0) is moved to
    // (804, 30) while the frame is unknown.
    move(place.frame.topLeft() + (frameKnown ? QPoint() : QPoint(frame.left(), frame.top())));
}

void SearchWindow::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // placing it again then would undo where the reader had put it.
    if (!event->spontaneous())
        placeOnScreen();
    QDialog::showEvent(event);
    // The course may have changed on disk since the window was last open.
    m_search->refreshIfIdle(0);
    m_field->setFocus();
    // Selected so that typing replaces the old query.
    m_field->selectAll();
}

void SearchWindow::updateProgress()
{
    const int total = m_search->pagesToDo();
    // The total can be 0 during an update, and it is the divisor below.
    if (m_search->isUpdating() && total > 0) {
        // Multiplied in 64 bits so that a large count cannot overflow; 37 of 120 pages gives 30,
        // rounded down.
        m_progress->setValue(int(qint64(m_search->pagesDone()) * 100 / total));
        m_progress->show();
    } else {
        m_progress->hide();
    }
}

// Shows the results for the field's present text. It is called by the typing timer, by Enter, by
// setQuery and when the index changes, so it must also cope with an unchanged query.
void SearchWindow::runSearch()
{
    // A direct call makes a pending timed search pointless.
    m_typing->stop();
    const QString text = m_field->text();
    // Read before the model is cleared, since clearing it loses the current index. It is -1 when
    // no row was current.
    const int previousRow = m_list->currentIndex().row();
    const bool sameQuery = text == m_shownQuery;
    m_shownQuery = text;
    m_model->clear();
    if (text.trimmed().isEmpty()) {
        m_status->clear();
        return;
    }
    const SearchResults results = m_search->search(text, kMaxResults);
    for (const SearchHit &hit : results.hits) {
        // The item's display text is the HTML that ResultDelegate draws.
        auto *item = new QStandardItem(resultHtml(hit));
        item->setData(resultSpoken(hit), Qt::AccessibleTextRole);
        item->setData(hit.entry, kEntryRole);
        item->setData(hit.words, kWordsRole);
        // Titles come from the course: shown as written, never as markup.
        item->setToolTip(Qt::convertFromPlainText(hit.place.isEmpty() ? hit.title : hit.place + QStringLiteral(" › ") + hit.title,
                                                  Qt::WhiteSpaceNoWrap));
        // The model owns the item from here on and deletes it at the next clear().
        m_model->appendRow(item);
    }
    // The common-words case comes first because it has no hits either and would otherwise read as
    // no results.
    QString status = results.onlyCommonWords
                         ? tr("Palabras demasiado comunes para buscarlas: añada otras")
                         : results.hits.isEmpty()
                         ? tr("Sin resultados")
                         : results.hits.size() == 1 ? tr("1 resultado")
                                                    : tr("%1 resultados").arg(results.hits.size());
    if (results.partial)
        status += QLatin1Char(' ') + tr("(resultados parciales: el índice aún se está construyendo)");
    if (results.phrasesCut)
        status += QLatin1Char(' ') + tr("(la frase se buscó solo en parte de las páginas: puede haber más resultados)");
    if (!m_problem.isEmpty())
        status += QLatin1Char(' ') + m_problem;
    m_status->setText(status);
    if (m_model->rowCount() > 0) {
        // The same query keeps the reader's place, cut to the new length: row 7 becomes row 4 when
        // only five results remain. A new query starts at the first row.
        const int row = sameQuery && previousRow >= 0 ? std::min(previousRow, m_model->rowCount() - 1) : 0;
        m_list->setCurrentIndex(m_model->index(row, 0));
    }
    // Asking is the moment to look for changes in the course (the check runs in the background).
    m_search->refreshIfIdle();
}

void SearchWindow::chooseCurrent()
{
    const QModelIndex index = m_list->currentIndex();
    // With no results there is no current row, so Enter in the field does nothing.
    if (!index.isValid())
        return;
    Q_EMIT pageChosen(index.data(kEntryRole).toInt(), index.data(kWordsRole).toStringList());
    // The reader goes on in the page just shown.
    if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr) {
        // When the windows overlap, this one steps behind so that the chosen page can be seen;
        // beside the main window it stays as it is.
        if (!m_besideMain)
            lower();
        main->raise();
        main->activateWindow();
    }
}

void SearchWindow::moveSelection(int step)
{
    const int rows = m_model->rowCount();
    // Needed before the clamp, whose upper bound would be -1, below its lower one.
    if (rows == 0)
        return;
    // Stops at both ends instead of wrapping round. With no current row, -1, either arrow leads to
    // row 0.
    const int row = std::clamp(m_list->currentIndex().row() + step, 0, rows - 1);
    m_list->setCurrentIndex(m_model->index(row, 0));
}

// Takes over Enter in the field and the list, and Up and Down in the field. Returning true ends
// the event there; everything else goes on to its usual handling.
bool SearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_field) {
            if (enter) {
                // Words typed faster than the pause are searched for first.
                if (m_typing->isActive() || m_field->text() != m_shownQuery)
                    runSearch();
                // Runs after any pending search, so it picks from the results of the text now in
                // the field.
                chooseCurrent();
                return true;
            }
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                moveSelection(key->key() == Qt::Key_Down ? 1 : -1);
                return true;
            }
        } else if (watched == m_list && enter) {
            // Consumed here, so the list does not also report the key press as an activation and
            // choose the page twice.
            chooseCurrent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavenor::search
