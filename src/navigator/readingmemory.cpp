// TForm1's memory of the reader: the entry and page last shown in this course, with the page's
// scroll position, saved when the window closes (and shortly after each page switch), and
// offered back once after the course files are first loaded.
#include "mainwindow.h"

#include "continuebar.h"
#include "error.h"
#include "handler.h"
#include "pageview.h"
#include "readingstore.h"

#include <QAction>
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
        m_bar->setGeometry(m_page->x(), m_page->y(), m_page->width(), m_bar->sizeHint().height());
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

    m_continueBar = new reading::ContinueBar(m_view->parentWidget());
    auto *placer = new BarPlacer(m_view, m_continueBar);
    connect(m_continueBar, &reading::ContinueBar::continueChosen, this, guarded([this] { continueReading(); }));

    Ira1->addSeparator();
    Continuar1 = Ira1->addAction(QStringLiteral("Con&tinuar donde lo dejé"));
    Continuar1->setObjectName(QStringLiteral("Continuar1"));
    Continuar1->setEnabled(false);
    connect(Continuar1, &QAction::triggered, this, guarded([this] { continueReading(); }));
    Olvidar1 = Ira1->addAction(QStringLiteral("&Olvidar mi lectura de este curso"));
    Olvidar1->setObjectName(QStringLiteral("Olvidar1"));
    connect(Olvidar1, &QAction::triggered, this, guarded([this] { forgetReading(); }));
    connect(Ira1, &QMenu::aboutToShow, placer, [this] { Continuar1->setEnabled(entryOfPlace(m_reading->load().last) >= 0); });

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
    for (int i = 0; i < count; ++i)
        if (PageList.at(i) == place.page)
            return i;
    return -1;
}

void TForm1::offerToContinue()
{
    m_offered = true;
    QString problem;
    const int entry = entryOfPlace(m_reading->load(&problem).last);
    report(problem);
    Continuar1->setEnabled(entry >= 0);
    if (entry >= 0)
        m_continueBar->offer(m_outline.entry(entry).text);
}

void TForm1::continueReading()
{
    const reading::Place place = m_reading->load().last;
    const int entry = entryOfPlace(place);
    m_continueBar->hide();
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
    m_placeChanged = false;
    m_continueBar->hide();
    Continuar1->setEnabled(false);
    if (!m_reading->forget())
        throw Error(QStringLiteral("No se pudo borrar %1").arg(m_reading->filePath()));
}

void TForm1::saveReading(bool closing)
{
    // At the close the scroll position may have changed since the last save.
    if (!m_reading || !m_place.isValid() || !(m_placeChanged || closing))
        return;
    m_readingSave->stop();
    reading::ReadingState state;
    state.last = m_place;
    // The scroll position belongs to the remembered entry's page only while it is on show.
    const int selected = selectedIndex();
    if (selected == m_place.entry)
        state.last.scrollY = m_view->scrollPosition();
    QString error;
    if (m_reading->save(state, &error))
        m_placeChanged = false;
    else
        report(QStringLiteral("no se pudo guardar dónde dejó la lectura (%1)").arg(error));
}

} // namespace tavenor
