#include "gradbtn.h"

#include "gradient.h"

#include "handler.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

#include <utility>

namespace tavenor {

namespace {

// Runs one event handler of the button's users. An error ends it and is shown
// by the standard error report; the result says whether it ran to its end.
template <typename F>
bool fire(F &&f)
{
    bool completed = false;
    runHandler([&] {
        f();
        completed = true;
    });
    return completed;
}

bool isHandledButton(Qt::MouseButton b)
{
    return b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton;
}

// The character a key press types: its text, or a carriage return for the
// Enter keys when the platform gives them no text.
QChar typedChar(const QKeyEvent *event)
{
    const QString text = event->text();
    if (!text.isEmpty())
        return text.front();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return QChar(u'\r');
    return QChar();
}

struct PresetRow {
    TColor beginColor;
    TColor endColor;
    int fontSize;
    const char *fontName;
    TColor fontColor;
    bool bold;
    TGradientStyle gradientStyle;
    TShadeType textShadeType;
    TTextStyle textStyle;
    TColor txtHiliteClr;
    TColor txtShadowClr;
    TColor btnHiliteClr;
    TColor btnShadowClr;
};

// Indexed by TPreset.
constexpr PresetRow presetRows[] = {
    // None
    {clNavy, clAqua, 8, "MS Sans Serif", clBlack, false, gsVertCenter, stLight, tsRaised,
     clBtnHighlight, clBtnShadow, clBtnHighlight, clBtnShadow},
    // GoldCoast
    {clYellow, clOlive, 10, "Arial", 0x00BBBB, true, gsVertical, stHeavy, tsRaised,
     0xBFFFFF, 0x007171, 0xB3FFFF, 0x616161},
    // LimeBox
    {clBlack, clLime, 8, "Courier", clGreen, false, gsRectangle, stLight, tsRaised,
     0xACFFAC, 0x004000, clBtnHighlight, clBtnShadow},
    // Aluminum
    {0xCECECE, 0x5F5F5F, 10, "Times New Roman", clBlack, true, gsVertical, stHeavy, tsInset,
     clBtnHighlight, clBtnShadow, clWhite, clBlack},
    // SunRise
    {clYellow, clRed, 8, "MS Sans Serif", 0x000040, true, gsHorizontal, stHeavy, tsRaised,
     0xCFE7E6, 0x0058B0, clBtnHighlight, clBtnShadow},
};

} // namespace

TGradBtn::TGradBtn(QWidget *parent)
    : QWidget(parent),
      m_btnHiliteClr(clBtnHighlight),
      m_btnShadowClr(clBtnShadow),
      m_btnFrameSize(1),
      m_txtHiliteClr(clBtnHighlight),
      m_txtShadowClr(clBtnShadow),
      m_beginColor(clNavy),
      m_endColor(clAqua)
{
    resize(75, 25);
    m_btnUp = true;
    // The button keeps a font of its own from here on: every attribute counts
    // as set, so nothing is inherited from the parent any more.
    m_fontColor = clBlack;
    QFont own = font();
    own.setResolveMask(QFont::AllPropertiesResolved);
    setFont(own);
    // Opaque: the paint covers every pixel, the background is never erased.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_swapColors = true;
    m_textShadeType = stLight;
    m_textStyle = tsRaised;
    m_gradientStyle = gsVertCenter;
    m_presets = TPreset::None;
    // A tab stop that a mouse press does not focus.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
}

TGradBtn::~TGradBtn() = default;

void TGradBtn::requestRepaint()
{
    ++m_repaintRequests;
    update();
}

template <typename Value>
void TGradBtn::assign(Value &field, Value value)
{
    if (field == value)
        return;
    field = value;
    requestRepaint();
}

void TGradBtn::setBtnHiliteClr(TColor value) { assign(m_btnHiliteClr, value); }
void TGradBtn::setBtnShadowClr(TColor value) { assign(m_btnShadowClr, value); }
void TGradBtn::setTxtHiliteClr(TColor value) { assign(m_txtHiliteClr, value); }
void TGradBtn::setTxtShadowClr(TColor value) { assign(m_txtShadowClr, value); }
void TGradBtn::setBeginColor(TColor value) { assign(m_beginColor, value); }
void TGradBtn::setEndColor(TColor value) { assign(m_endColor, value); }
void TGradBtn::setGradientStyle(TGradientStyle value) { assign(m_gradientStyle, value); }
void TGradBtn::setTextStyle(TTextStyle value) { assign(m_textStyle, value); }
void TGradBtn::setTextShadeType(TShadeType value) { assign(m_textShadeType, value); }
void TGradBtn::setCaption(const QString &value) { assign(m_caption, value); }
void TGradBtn::setFontColor(TColor value) { assign(m_fontColor, value); }

void TGradBtn::setSwapColors(bool value)
{
    m_swapColors = value;
}

void TGradBtn::setBtnFrameSize(int value)
{
    if (value == m_btnFrameSize)
        return;
    if (value > width() / 2 - 5)
        return;
    if (value > height() / 2 - 5)
        return;
    m_btnFrameSize = value;
    requestRepaint();
}

void TGradBtn::setPresets(TPreset value)
{
    if (!m_designMode)
        return;
    applyPreset(value);
    m_presets = value;
    requestRepaint();
}

void TGradBtn::applyPreset(TPreset p)
{
    const PresetRow &row = presetRows[int(p)];
    m_beginColor = row.beginColor;
    m_endColor = row.endColor;
    QFont f = font();
    f.setPointSize(row.fontSize);
    f.setFamily(QString::fromLatin1(row.fontName));
    m_fontColor = row.fontColor;
    f.setBold(row.bold);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    // The preset asks for one repaint of its own at the end.
    m_applyingPreset = true;
    setFont(f);
    m_applyingPreset = false;
    m_gradientStyle = row.gradientStyle;
    m_textShadeType = row.textShadeType;
    m_textStyle = row.textStyle;
    m_txtHiliteClr = row.txtHiliteClr;
    m_txtShadowClr = row.txtShadowClr;
    m_btnHiliteClr = row.btnHiliteClr;
    m_btnShadowClr = row.btnShadowClr;
}

void TGradBtn::setTabStop(bool value)
{
    setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus);
}

QMenu *TGradBtn::PopupMenu() const
{
    return m_popupMenu;
}

void TGradBtn::setPopupMenu(QMenu *menu)
{
    m_popupMenu = menu;
}

void TGradBtn::Click()
{
    if (OnClick)
        OnClick(this);
}

// ---- input ----------------------------------------------------------------

void TGradBtn::press(QMouseEvent *event, bool secondOfDoubleClick)
{
    const Qt::MouseButton button = event->button();
    if (!isHandledButton(button)) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (button == Qt::LeftButton)
        m_clickArmed = !secondOfDoubleClick;
    const QPoint pos = event->position().toPoint();
    const Qt::KeyboardModifiers shift = event->modifiers();
    const QPointer<TGradBtn> self(this);
    const bool done = fire([&] {
        if (OnMouseDown)
            OnMouseDown(this, button, shift, pos.x(), pos.y());
    });
    if (!self || !done)
        return;
    m_btnUp = false;
    if (m_swapColors && !m_swappedBy.testFlag(button)) {
        std::swap(m_beginColor, m_endColor);
        m_swappedBy |= button;
    }
    requestRepaint();
}

void TGradBtn::mousePressEvent(QMouseEvent *event)
{
    press(event, false);
}

void TGradBtn::mouseDoubleClickEvent(QMouseEvent *event)
{
    press(event, true);
}

void TGradBtn::mouseReleaseEvent(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    if (!isHandledButton(button)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const QPoint pos = event->position().toPoint();
    const Qt::KeyboardModifiers shift = event->modifiers();
    const bool clicks = button == Qt::LeftButton && m_clickArmed && rect().contains(pos);
    if (button == Qt::LeftButton)
        m_clickArmed = false;
    const QPointer<TGradBtn> self(this);
    fire([&] {
        if (clicks) {
            Click();
            if (!self)
                return;
        }
        if (OnMouseUp)
            OnMouseUp(this, button, shift, pos.x(), pos.y());
    });
    if (!self)
        return;
    // Even after a failing handler the button returns to its released look;
    // the colours go back only if this button's press exchanged them.
    if (m_swappedBy.testFlag(button)) {
        std::swap(m_beginColor, m_endColor);
        m_swappedBy &= ~Qt::MouseButtons(button);
    }
    m_btnUp = true;
    requestRepaint();
    if (button == Qt::RightButton && m_popupMenu)
        m_popupMenu->popup(event->globalPosition().toPoint());
}

void TGradBtn::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    fire([&] {
        if (OnMouseMove)
            OnMouseMove(this, event->modifiers(), pos.x(), pos.y());
    });
}

void TGradBtn::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_popupMenu) {
        event->ignore(); // the parent's menu, if any
        return;
    }
    // A mouse-triggered menu is shown at the right button's release.
    if (event->reason() != QContextMenuEvent::Mouse)
        m_popupMenu->popup(event->globalPos());
    event->accept();
}

void TGradBtn::keyPressEvent(QKeyEvent *event)
{
    const QPointer<TGradBtn> self(this);
    int key = event->key();
    bool handled = false;
    fire([&] {
        if (OnKeyDown) {
            OnKeyDown(this, key, event->modifiers());
            if (!self)
                return;
        }
        QChar ch = typedChar(event);
        if (ch.isNull())
            return;
        if (OnKeyPress) {
            OnKeyPress(this, ch);
            if (!self)
                return;
            if (ch.isNull())
                handled = true; // the handler swallowed the character
        }
        if (ch == QChar(u'\r')) {
            handled = true;
            Click();
        }
    });
    if (!self)
        return;
    if (handled || key == 0)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TGradBtn::keyReleaseEvent(QKeyEvent *event)
{
    int key = event->key();
    fire([&] {
        if (OnKeyUp)
            OnKeyUp(this, key, event->modifiers());
    });
    if (key == 0)
        event->accept();
    else
        QWidget::keyReleaseEvent(event);
}

void TGradBtn::focusInEvent(QFocusEvent *event)
{
    // The focus mark is drawn over the buffer only, so the repaint is not
    // one the button's properties request. OnEnter reports focus moving
    // between controls, not the window becoming active.
    update();
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        fire([&] {
            if (OnEnter)
                OnEnter(this);
        });
}

void TGradBtn::focusOutEvent(QFocusEvent *event)
{
    update();
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        fire([&] {
            if (OnExit)
                OnExit(this);
        });
}

void TGradBtn::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange || m_fixingFont)
        return;
    // A font assigned with only some attributes set would take the rest from
    // the parent from now on; the button keeps a font wholly its own.
    if (font().resolveMask() != QFont::AllPropertiesResolved) {
        QFont own = font();
        own.setResolveMask(QFont::AllPropertiesResolved);
        m_fixingFont = true;
        setFont(own);
        m_fixingFont = false;
    }
    if (!m_applyingPreset)
        requestRepaint();
}

// ---- painting -------------------------------------------------------------

void TGradBtn::renderBuffer()
{
    const QSize sz = size();
    if (m_buffer.size() != sz) {
        // Pixels that a pattern leaves unfilled show black in a new image.
        m_buffer = sz.isEmpty() ? QImage() : QImage(sz, QImage::Format_RGB32);
        if (!m_buffer.isNull())
            m_buffer.fill(Qt::black);
    }
    if (m_buffer.isNull())
        return;
    const int W = sz.width(), H = sz.height();

    gradient::fillPattern(m_buffer, m_gradientStyle, m_beginColor, m_endColor);

    const QPalette pal = palette();
    const QRgb hilite = resolveColor(m_btnHiliteClr, pal).rgb();
    const QRgb shadow = resolveColor(m_btnShadowClr, pal).rgb();
    gradient::drawBevel(m_buffer, m_btnFrameSize, m_btnUp ? hilite : shadow,
                        m_btnUp ? shadow : hilite);
    const int o = m_btnUp ? 0 : 1;

    if (m_caption.isEmpty())
        return;
    QPainter p(&m_buffer);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QFont f = font();
    // Whole-pixel glyphs on whole-pixel advances, as the old button drew them.
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(f);
    p.setBrush(Qt::NoBrush);
    const QFontMetrics fm = p.fontMetrics();
    const int tw = fm.horizontalAdvance(m_caption);
    const int th = fm.height();
    const int cx = (W - tw) / 2;
    const int cy = (H - th) / 2;
    auto layer = [&](TColor colour, int dxl, int dyl) {
        p.setPen(resolveColor(colour, pal));
        p.drawText(QPoint(cx + dxl + o, cy + dyl + o + fm.ascent()), m_caption);
    };
    switch (m_textStyle) {
    case tsNormal:
        break;
    case tsRaised:
        layer(m_txtHiliteClr, -1, -1);
        if (m_textShadeType == stHeavy)
            layer(m_txtShadowClr, 1, 1);
        break;
    case tsInset:
        if (m_textShadeType == stHeavy)
            layer(m_txtShadowClr, -1, -1);
        layer(m_txtHiliteClr, 1, 1);
        break;
    }
    layer(m_fontColor, 0, 0);
}

void TGradBtn::paintEvent(QPaintEvent *)
{
    renderBuffer();
    if (m_buffer.isNull())
        return;
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, m_buffer);
    if (hasFocus())
        drawFocusMark(p);
}

// A dotted rectangle inside the bevel, in the caption's colour so that it
// shows on the gradient; kept out of BufferBitmap, which is the button itself.
void TGradBtn::drawFocusMark(QPainter &p) const
{
    const int inset = std::max(m_btnFrameSize, 0) + 2;
    const QRect mark = rect().adjusted(inset, inset, -inset - 1, -inset - 1);
    if (mark.width() < 4 || mark.height() < 4)
        return;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPen pen(resolveColor(m_fontColor, palette()));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(mark);
}

} // namespace tavenor
