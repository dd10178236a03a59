/*
 * Shows a one-line offer that stays hidden until offer() fills it in. The Continuar button, the
 * close button and Escape all hide it again, but only Continuar emits continueChosen(). The bar is
 * kept, so offer() can be called again with another title.
 */
#include "continuebar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace tavenor::reading {

ContinueBar::ContinueBar(QWidget *parent)
    : QFrame(parent), m_text(new QLabel(this)), m_continue(new QPushButton(QStringLiteral("Continuar"), this)),
      m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("ContinueBar"));
    setAccessibleName(QStringLiteral("Continuar la lectura"));
    setFrameShape(QFrame::StyledPanel);
    // The system's tooltip colours: a note beside the page that keeps its contrast in any scheme.
    setAutoFillBackground(true);
    // Changes two roles in a copy of the palette; the label inherits the text colour from the bar.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);

    m_text->setObjectName(QStringLiteral("ContinueText"));
    m_text->setTextFormat(Qt::PlainText); // entry texts come from the course
    m_continue->setObjectName(QStringLiteral("ContinueButton"));
    m_continue->setAccessibleName(QStringLiteral("Continuar"));
    m_close->setObjectName(QStringLiteral("ContinueClose"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setAccessibleName(QStringLiteral("Cerrar"));
    m_close->setToolTip(QStringLiteral("Cerrar"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_continue);
    layout->addWidget(m_close);

    connect(m_continue, &QPushButton::clicked, this, [this] {
        // Hidden before the signal, so a slot that calls offer() again leaves the bar showing.
        hide();
        emit continueChosen();
    });
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    // Without an explicit hide, a child widget appears together with its parent.
    hide();
}

void ContinueBar::offer(const QString &title)
{
    const QString text = QStringLiteral("Continuar donde lo dejó: %1").arg(title);
    m_text->setText(text);
    m_text->setAccessibleName(text);
    show();
    // Puts the bar above sibling widgets that would otherwise cover it.
    raise();
}

void ContinueBar::keyPressEvent(QKeyEvent *event)
{
    // Arrives only while the focus is inside the bar. Returning here consumes Escape, so it does
    // not travel on to the parent window; other keys take the default route.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace tavenor::reading
