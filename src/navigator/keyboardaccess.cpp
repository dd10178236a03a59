// TForm1 without a mouse: keys added beside the window's own menus and
// commands. Ctrl+P prints the page; F10 or Alt alone drops down the first
// menu of the menu tool bar, and Left/Right move between its menus; F6
// moves the focus from the outline to the page, to the find bar when it is
// open, and back to the outline.
#include "mainwindow.h"

#include "handler.h"
#include "outlinetreeview.h"
#include "pageview.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace tavenor {

void TForm1::buildKeyboardAccess()
{
    auto *print = new QAction(this);
    print->setObjectName(QStringLiteral("PrintShortcut"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    print->setShortcutContext(Qt::WindowShortcut);
    addAction(print);
    connect(print, &QAction::triggered, Action3, &QAction::trigger);

    auto *menus = new QAction(this);
    menus->setObjectName(QStringLiteral("MenuShortcut"));
    menus->setShortcut(QKeySequence(Qt::Key_F10));
    menus->setShortcutContext(Qt::WindowShortcut);
    addAction(menus);
    connect(menus, &QAction::triggered, this, [this] { openMenuButton(0); });

    auto *cycle = new QAction(this);
    cycle->setObjectName(QStringLiteral("FocusCycle"));
    cycle->setShortcut(QKeySequence(Qt::Key_F6));
    cycle->setShortcutContext(Qt::WindowShortcut);
    addAction(cycle);
    connect(cycle, &QAction::triggered, this, guarded([this] { cycleFocus(); }));

    // Keyboard order after the page: the picture buttons, then round to the outline.
    QWidget *previous = m_view;
    for (QWidget *button : {SpeedButton7, SpeedButton8, SpeedButton9, SpeedButton10, SpeedButton11}) {
        setTabOrder(previous, button);
        previous = button;
    }
}

// Drops down the menu of the menu tool bar's button at `position`, counted
// among the buttons that have a menu (wrapping round at both ends).
void TForm1::openMenuButton(int position)
{
    QList<QToolButton *> buttons;
    for (QToolButton *b : {ToolButton1, ToolButton6, ToolButton7})
        if (b && b->menu() && b->isVisible() && b->isEnabled())
            buttons.append(b);
    if (buttons.isEmpty())
        return;
    const qsizetype n = buttons.size();
    QToolButton *button = buttons.at(((position % n) + n) % n);
    // showMenu() runs the menu's own event loop: not from inside a key event.
    QTimer::singleShot(0, button, &QToolButton::showMenu);
}

bool TForm1::keyboardAccessEvent(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        break;
    case QEvent::MouseButtonPress:
        m_altAlone = false; // Alt with a click is no menu request
        return false;
    default:
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (!isActiveWindow() && !qobject_cast<QMenu *>(widget)))
        return false;

    // Left and Right in a dropped-down menu of the menu tool bar go to the neighbouring menu.
    const QList<QMenu *> menus{Archivo1, Ira1, Editor1};
    if (auto *menu = qobject_cast<QMenu *>(widget); menu && menus.contains(menu)) {
        if (event->type() == QEvent::KeyPress && key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            const int step = key->key() == Qt::Key_Right ? 1 : -1;
            const int at = int(menus.indexOf(menu));
            menu->hide();
            openMenuButton(at + step);
            return true;
        }
        return false;
    }
    if (widget->window() != this)
        return false;

    // Alt pressed and released alone, as for a menu bar. Any other key seen
    // meanwhile (a shortcut such as Alt+Left reaches widgets only as an
    // override request) makes it a chord instead.
    if (key->key() != Qt::Key_Alt) {
        m_altAlone = false;
    } else if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
        m_altAlone = (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
    } else if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat() && m_altAlone) {
        m_altAlone = false;
        openMenuButton(0);
    }
    return false;
}

// Outline -> page -> find bar (when open) -> outline.
void TForm1::cycleFocus()
{
    QWidget *focus = QApplication::focusWidget();
    auto *findBar = m_view->findChild<QWidget *>(QStringLiteral("FindBar"));
    const bool inFindBar = findBar && focus && (focus == findBar || findBar->isAncestorOf(focus));
    const bool inPage = !inFindBar && focus && (focus == m_view || m_view->isAncestorOf(focus));
    if (focus == m_tree) {
        if (QWidget *page = m_view->focusWidget())
            page->setFocus(Qt::TabFocusReason);
    } else if (inPage && findBar && findBar->isVisible()) {
        findBar->setFocus(Qt::TabFocusReason); // its field takes it
    } else {
        m_tree->setFocus(Qt::TabFocusReason);
    }
}

} // namespace tavenor
