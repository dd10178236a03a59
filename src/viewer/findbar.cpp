#include "findbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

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
    connect(m_page, &QWebEnginePage::findTextFinished, this, &FindBar::showResult);
    // A new page starts without highlights; the bar searches it again.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
        if (isVisible() && !m_field->text().isEmpty())
            find(false);
    });
}

void FindBar::setPage(QWebEnginePage *page, QWidget *focusAfterClose)
{
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    m_focusAfterClose = focusAfterClose;
    connectPage();
    if (isVisible() && !m_field->text().isEmpty())
        find(false);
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
    if (m_field->text() == text)
        find(false);
    else
        m_field->setText(text); // searches
}

void FindBar::close()
{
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
    if (text.isEmpty()) {
        m_page->findText(QString());
        m_status->clear();
        return;
    }
    m_page->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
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
