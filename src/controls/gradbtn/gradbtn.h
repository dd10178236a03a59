#pragma once

#include "gradbtntypes.h"
#include "tcolor.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QPainter;

namespace tavenor {

// A push button that draws itself: a colour gradient in one of six patterns, a
// bevelled frame and a centred caption with an optional raised or inset
// effect. While a mouse button is held on it the bevel is inverted, the
// caption moves one pixel right and down and (with SwapColors) the two
// gradient colours trade places. A left click or the Enter key fires OnClick.
//
// Every setter compares with the stored value, does nothing when equal, else
// stores it and requests a repaint (update()); requests are counted by
// repaintRequests(). Each paint renders the whole button into BufferBitmap()
// and copies it to the window in one operation; the widget is opaque and its
// background is never erased.
//
// The On* handlers run on the button's events; an error thrown by one ends
// that handler and is shown by the standard error report. A release exchanges
// the gradient colours back only when the matching press on this button
// exchanged them, so the released button always shows them in place.
class TGradBtn : public QWidget {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TGradBtn *sender)>;
    using TMouseEvent = std::function<void(TGradBtn *sender, Qt::MouseButton button,
                                           Qt::KeyboardModifiers shift, int x, int y)>;
    using TMouseMoveEvent =
        std::function<void(TGradBtn *sender, Qt::KeyboardModifiers shift, int x, int y)>;
    // `key` is a Qt::Key; a handler that sets it to 0 consumes the key.
    using TKeyEvent = std::function<void(TGradBtn *sender, int &key, Qt::KeyboardModifiers shift)>;
    // The handler may replace the character; '\r' (the Enter key) clicks.
    using TKeyPressEvent = std::function<void(TGradBtn *sender, QChar &key)>;

    explicit TGradBtn(QWidget *parent = nullptr);
    ~TGradBtn() override;

    TColor BtnHiliteClr() const { return m_btnHiliteClr; }
    void setBtnHiliteClr(TColor value);
    TColor BtnShadowClr() const { return m_btnShadowClr; }
    void setBtnShadowClr(TColor value);
    // Bevel width; at assignment bounded above by (width / 2) - 5 and
    // (height / 2) - 5, else ignored. No lower bound: 0 or less draws no bevel.
    int BtnFrameSize() const { return m_btnFrameSize; }
    void setBtnFrameSize(int value);
    TColor TxtHiliteClr() const { return m_txtHiliteClr; }
    void setTxtHiliteClr(TColor value);
    TColor TxtShadowClr() const { return m_txtShadowClr; }
    void setTxtShadowClr(TColor value);
    TColor BeginColor() const { return m_beginColor; }
    void setBeginColor(TColor value);
    TColor EndColor() const { return m_endColor; }
    void setEndColor(TColor value);
    // Stored only; never repaints.
    bool SwapColors() const { return m_swapColors; }
    void setSwapColors(bool value);
    TGradientStyle GradientStyle() const { return m_gradientStyle; }
    void setGradientStyle(TGradientStyle value);
    TTextStyle TextStyle() const { return m_textStyle; }
    void setTextStyle(TTextStyle value);
    TShadeType TextShadeType() const { return m_textShadeType; }
    void setTextShadeType(TShadeType value);
    // Applied only in design mode; at run time the assignment changes nothing.
    TPreset Presets() const { return m_presets; }
    void setPresets(TPreset value);

    // The text drawn on the button (one line, '&' drawn literally).
    QString Caption() const { return m_caption; }
    void setCaption(const QString &value);
    // The colour of the button's font; font() holds name, size and style.
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor value);
    // Whether Tab reaches the button (a mouse press never focuses it).
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool value);
    // Shown when a right-button press on the button is released.
    QMenu *PopupMenu() const;
    void setPopupMenu(QMenu *menu);

    // Set only by a form designer; Presets applies only in design mode.
    bool designMode() const { return m_designMode; }
    void setDesignMode(bool on) { m_designMode = on; }

    // True while released, false from a mouse press until its release.
    bool BtnUp() const { return m_btnUp; }

    // The off-screen image of the last paint.
    const QImage &BufferBitmap() const { return m_buffer; }
    // Renders the whole button into BufferBitmap (resized to the widget's size).
    void renderBuffer();

    // Number of repaints requested so far.
    int repaintRequests() const { return m_repaintRequests; }

    // Fires OnClick.
    void Click();

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void requestRepaint();
    void drawFocusMark(QPainter &p) const;
    void press(QMouseEvent *event, bool secondOfDoubleClick);
    void applyPreset(TPreset p);
    template <typename Value>
    void assign(Value &field, Value value);

    TColor m_btnHiliteClr;
    TColor m_btnShadowClr;
    int m_btnFrameSize;
    TColor m_txtHiliteClr;
    TColor m_txtShadowClr;
    TColor m_beginColor;
    TColor m_endColor;
    bool m_swapColors = true;
    TGradientStyle m_gradientStyle = gsVertCenter;
    TTextStyle m_textStyle = tsRaised;
    TShadeType m_textShadeType = stLight;
    TPreset m_presets = TPreset::None;

    QString m_caption;
    TColor m_fontColor = clBlack;
    QPointer<QMenu> m_popupMenu;
    bool m_designMode = false;

    bool m_btnUp = true;
    // Mouse buttons whose press exchanged the colours; only their releases
    // exchange them back.
    Qt::MouseButtons m_swappedBy;
    // The left button went down with an ordinary press (not the second press
    // of a double click): its release inside the button clicks.
    bool m_clickArmed = false;
    bool m_applyingPreset = false;
    bool m_fixingFont = false;

    QImage m_buffer;
    int m_repaintRequests = 0;
};

} // namespace tavenor
