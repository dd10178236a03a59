#include "findbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace tavenor {

FindBar::FindBar(QWebEnginePage *page, QWidget *focusAfterClose, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_focusAfterClose(focusAfterClose)
    , m_field(new QLineEdit(this))
    , m_previous(new QPushButton(QStringLiteral("Anterior"), this))
    , m_next(new QPushButton(QStringLiteral("Siguiente"), this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("FindBar"));
    setAccessibleName(QStringLiteral("Barra de búsqueda"));
    m_field->setAccessibleName(QStringLiteral("Buscar en la página"));
    m_status->setAccessibleName(QStringLiteral("Resultado de la búsqueda"));
    setFocusProxy(m_field);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(QStringLiteral("Buscar:"), this));
    layout->addWidget(m_field, 1);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_status);
    m_status->setMinimumWidth(m_status->fontMetrics().horizontalAdvance(QStringLiteral("Sin resultados")) + 8);
    for (QPushButton *b : {m_previous, m_next}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    m_field->installEventFilter(this);
    hide();

    connect(m_field, &QLineEdit::textChanged, this, [this] { find(false); });
    connect(m_next, &QPushButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QPushButton::clicked, this, &FindBar::findPrevious);
    connectPage();
}

void FindBar::connectPage()
{
    // A new page starts without highlights; the bar marks them again.
    connect(m_page, &QWebEnginePage::loadFinished, this, &FindBar::refresh);
}

void FindBar::setPage(QWebEnginePage *page, QWidget *focusAfterClose)
{
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    m_focusAfterClose = focusAfterClose;
    connectPage();
    refresh();
}

void FindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    if (!m_field->text().isEmpty())
        find(false);
}

void FindBar::openWith(const QString &text)
{
    show();
    {
        const QSignalBlocker quiet(m_field); // no search that moves the view
        m_field->setText(text);
    }
    refresh();
}

// The matches of the page on show are marked where the reader is: the page
// was asked for at its top or at an anchor, and stays there. The engine's
// find always goes to a match, so the place is taken before and given back
// after. A new find session: the last one belonged to another page.
void FindBar::refresh()
{
    if (!isVisible() || m_field->text().isEmpty())
        return;
    const int generation = ++m_generation;
    const QPointer<FindBar> self(this);
    const QPointer<QWebEnginePage> page(m_page);
    const auto current = [self, page, generation] {
        return self && page && self->m_page == page && self->m_generation == generation;
    };
    m_page->runJavaScript(QStringLiteral("[window.scrollX, window.scrollY]"), QWebEngineScript::ApplicationWorld,
                          [this, current](const QVariant &place) {
        if (!current())
            return;
        m_page->findText(QString());
        m_page->findText(m_field->text(), QWebEnginePage::FindFlags(),
                         [this, current, place](const QWebEngineFindTextResult &result) {
            if (!current())
                return;
            showResult(result);
            const QVariantList xy = place.toList();
            if (xy.size() == 2)
                m_page->runJavaScript(QStringLiteral("window.scrollTo(%1, %2)")
                                          .arg(xy.at(0).toDouble()).arg(xy.at(1).toDouble()),
                                      QWebEngineScript::ApplicationWorld);
        });
    });
}

void FindBar::close()
{
    ++m_generation; // the answers under way are not wanted
    m_page->findText(QString()); // removes the highlights
    m_status->clear();
    hide();
    if (m_focusAfterClose)
        m_focusAfterClose->setFocus(Qt::OtherFocusReason);
}

void FindBar::findNext() { find(false); }

void FindBar::findPrevious() { find(true); }

QString FindBar::statusText() const { return m_status->text(); }

void FindBar::find(bool backward)
{
    const QString text = m_field->text();
    const int generation = ++m_generation;
    if (text.isEmpty()) {
        m_page->findText(QString());
        m_status->clear();
        return;
    }
    // Only the answer to the last find counts: the engine ends a find under way
    // with an empty answer when the next one starts.
    const QPointer<FindBar> self(this);
    m_page->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
                     [self, generation](const QWebEngineFindTextResult &result) {
        if (self && self->m_generation == generation)
            self->showResult(result);
    });
}

void FindBar::showResult(const QWebEngineFindTextResult &result)
{
    if (m_field->text().isEmpty())
        return;
    m_status->setText(result.numberOfMatches() == 0
                          ? QStringLiteral("Sin resultados")
                          : QStringLiteral("%1 de %2").arg(result.activeMatch()).arg(result.numberOfMatches()));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3:
            find(shift);
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavenor
