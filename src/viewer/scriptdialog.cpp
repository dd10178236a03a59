/*
 * Builds the whole dialog in its constructor: the kind decides title, text, buttons and whether
 * there is an answer line, and the size is then worked out from the text and the screen. Both
 * button roles end in the usual accept() or reject(), so the choice is read from the dialog's
 * result and the typed answer from value().
 */
#include "scriptdialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tavenor {

ScriptDialog::ScriptDialog(Kind kind, const QString &text, QWidget *parent, const QString &value)
    : QDialog(parent)
{
    const bool leaving = kind == Kind::Leave;
    setWindowTitle(leaving ? QStringLiteral("¿Salir de esta página?") : QStringLiteral("Mensaje de la página"));
    auto *layout = new QVBoxLayout(this);

    // Laid out only as far as it is seen: a text of a hundred thousand lines opens at once.
    auto *message = m_text = new QPlainTextEdit(this);
    // For Leave the caller's text is not used; the reader sees this fixed wording.
    message->setPlainText(leaving ? QStringLiteral("Es posible que no se guarden los cambios que haya hecho en ella.")
                                  : text);
    message->setReadOnly(true);
    message->setFrameShape(QFrame::NoFrame);
    message->setBackgroundRole(QPalette::Window);
    message->viewport()->setBackgroundRole(QPalette::Window);
    message->setAccessibleName(QStringLiteral("Texto del mensaje"));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(message);

    if (kind == Kind::Prompt) {
        // Stays null for the other kinds, which the focus choice below and value() rely on.
        m_value = new QLineEdit(value, this);
        m_value->setAccessibleName(QStringLiteral("Respuesta"));
        layout->addWidget(m_value);
    }

    auto *buttons = new QDialogButtonBox(this);
    if (leaving) {
        buttons->addButton(QStringLiteral("Salir"), QDialogButtonBox::AcceptRole);
        // Staying is the default button, so a plain Enter does not leave the page.
        buttons->addButton(QStringLiteral("Quedarse"), QDialogButtonBox::RejectRole)->setDefault(true);
    } else {
        buttons->setStandardButtons(kind == Kind::Alert ? QDialogButtonBox::Ok
                                                         : QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // As tall as the text needs, up to two thirds of the screen; the rest scrolls.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics metrics(message->font());
    // Sixty average characters, at least 360 pixels, but the screen has the last word: 8-pixel
    // characters give 480, while a screen 480 wide allows only 320.
    const int width = std::min(available.width() * 2 / 3, std::max(360, metrics.averageCharWidth() * 60));
    // The wrapped text's height, measured on its beginning only: the rest would not be seen.
    const QString shown = message->toPlainText().left(4000);
    // The rectangle is over a million pixels high, so only the width limits the text; two spare
    // lines are added.
    const int textHeight = metrics.boundingRect(QRect(0, 0, width - 40, 1 << 20), Qt::TextWordWrap, shown).height()
                         + 2 * metrics.lineSpacing();
    // On a screen 900 high, a text of 200 fixes the box at 200; one of 2000 lets it range from 450
    // to 600.
    message->setMinimumHeight(std::min(textHeight, available.height() / 2));
    message->setMaximumHeight(std::min(textHeight, available.height() * 2 / 3));
    setMaximumSize(available.size());
    // The size hint depends on the bounds just set, so this must follow them.
    resize(width, std::min(sizeHint().height(), available.height() * 2 / 3));
    if (m_value)
        m_value->setFocus();
    else
        buttons->setFocus();
}

QString ScriptDialog::text() const
{
    return m_text->toPlainText();
}

QString ScriptDialog::value() const
{
    // A null string when there is no answer line. The text is returned after a cancel too, so
    // check the result first.
    return m_value ? m_value->text() : QString();
}

} // namespace tavenor
