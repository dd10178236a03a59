#include "fontdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QPixmap>
#include <QVBoxLayout>

#include <utility>

namespace tavenor {

namespace {

struct NamedColor {
    const char *name;
    QRgb rgb;
};

// The sixteen colours a classic font dialog offers.
constexpr NamedColor standardColors[] = {
    {"Negro", 0x000000},     {"Granate", 0x800000}, {"Verde", 0x008000},      {"Oliva", 0x808000},
    {"Azul marino", 0x000080}, {"Púrpura", 0x800080}, {"Verde azulado", 0x008080}, {"Gris", 0x808080},
    {"Plata", 0xC0C0C0},     {"Rojo", 0xFF0000},    {"Lima", 0x00FF00},       {"Amarillo", 0xFFFF00},
    {"Azul", 0x0000FF},      {"Fucsia", 0xFF00FF},  {"Aguamarina", 0x00FFFF}, {"Blanco", 0xFFFFFF},
};

QIcon swatch(const QColor &c)
{
    QPixmap p(24, 12);
    p.fill(c);
    return QIcon(p);
}

} // namespace

FontDialog::FontDialog(QWidget *parent)
    : QDialog(parent)
    , m_color(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Font"));
    setSizeGripEnabled(true);

    for (const NamedColor &c : standardColors)
        m_color->addItem(swatch(QColor(c.rgb)), QString::fromUtf8(c.name), QColor(c.rgb));
    m_color->setObjectName(QStringLiteral("colorBox"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Color:"), m_color);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(form);
    m_layout->addWidget(buttons);
}

// The toolkit's chooser is made when the dialog first shows: while it is
// built and filled its lists tell a screen reader of every item they move
// to, and a hidden dialog must tell it nothing.
QFontDialog *FontDialog::fontChooser() const
{
    if (m_fonts)
        return m_fonts;
    auto *self = const_cast<FontDialog *>(this);
    m_fonts = new QFontDialog(self);
    // The chooser lives inside this dialog as a plain widget.
    m_fonts->setWindowFlags(Qt::Widget);
    m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // The chooser is a dialog of its own and its lists and fields swallow
    // Enter and Escape: they are this dialog's.
    m_fonts->installEventFilter(self);
    for (QWidget *w : m_fonts->findChildren<QWidget *>())
        w->installEventFilter(self);
    m_layout->insertWidget(0, m_fonts);
    return m_fonts;
}

bool FontDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_fonts
        && (watched == m_fonts || m_fonts->isAncestorOf(qobject_cast<QWidget *>(watched)))) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            accept();
            return true;
        }
        if (key->matches(QKeySequence::Cancel)) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FontDialog::showEvent(QShowEvent *event)
{
    fontChooser();
    applyPendingFont();
    QDialog::showEvent(event);
    // Typing starts in the size field: in the lists, and in the colour box,
    // a stray Home or End would pick another family or colour.
    for (QLineEdit *edit : m_fonts->findChildren<QLineEdit *>()) {
        if (edit->validator() && !edit->isReadOnly()) {
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            break;
        }
    }
}

// While the dialog is hidden the chooser is left alone: moving its lists
// would tell a screen reader of items the reader never sees. The font is
// put in when the dialog shows, or when it is read back (the chooser
// resolves a name to the face it stands for).
void FontDialog::setSelectedFont(const QFont &font)
{
    m_pending = font;
    if (isVisible())
        applyPendingFont();
}

QFont FontDialog::selectedFont() const
{
    applyPendingFont();
    return m_fonts->currentFont();
}

void FontDialog::applyPendingFont() const
{
    QFontDialog *chooser = fontChooser();
    if (const std::optional<QFont> font = std::exchange(m_pending, std::nullopt))
        chooser->setCurrentFont(*font);
}

void FontDialog::setColor(const QColor &color)
{
    const QColor opaque = color.isValid() ? QColor(color.rgb()) : QColor(Qt::black);
    int index = m_color->findData(opaque);
    if (index < 0) {
        const int custom = m_color->findText(QStringLiteral("Personalizado"));
        if (custom >= 0)
            m_color->removeItem(custom);
        m_color->addItem(swatch(opaque), QStringLiteral("Personalizado"), opaque);
        index = m_color->count() - 1;
    }
    m_color->setCurrentIndex(index);
}

QColor FontDialog::color() const
{
    return m_color->currentData().value<QColor>();
}

} // namespace tavenor
