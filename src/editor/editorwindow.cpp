/*
 * Builds the editor window and translates what the user does into the commands defined elsewhere
 * in the class. A menu item, tool button or key runs a command method directly or triggers a
 * shared action; the commands change the rich edit, whose signals then refresh the menu marks and
 * pressed buttons. The construction order is fixed: actions read the rich edit, menus bind to
 * actions, tool bars hang on menus. The window title doubles as the document's name. Questions and
 * dialogs are callable members that the commands invoke. A granted close marks the window for
 * deletion, so its owner must not keep using the pointer.
 */
#include "editorwindow.h"

#include "contrast.h"
#include "editoraccess.h"
#include "fontdialog.h"
#include "fonts.h"
#include "handler.h"
#include "printjob.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QScopeGuard>
#include <QTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavenor {

namespace {

// "¿Desea salvar los cambios?" centred on the screen, Yes the default. Before
// the window closes a third button keeps it open, and Esc means staying;
// otherwise Esc answers No.
TForm3::Answer askSaveQuestion(bool offerToStay)
{
    // These two standard buttons are always there; clickedButton() is compared with them after
    // exec() rather than relying on exec()'s return value, which says little about a custom
    // button.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                    QStringLiteral("¿Desea salvar los cambios?"),
                    QMessageBox::Yes | QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal); // no parent: centred on the screen
    box.setDefaultButton(QMessageBox::Yes);
    // Stays null when staying is not offered, and the last test below checks for that before
    // comparing.
    QAbstractButton *stay = nullptr;
    if (offerToStay) {
        stay = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        box.setEscapeButton(stay);
    } else {
        // Without an escape button named here, Esc and the box's close button would depend on what
        // Qt detects from the button roles.
        box.setEscapeButton(QMessageBox::No);
    }
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Yes))
        return TForm3::Answer::Yes;
    if (box.clickedButton() == box.button(QMessageBox::No))
        return TForm3::Answer::No;
    if (stay && box.clickedButton() == stay)
        return TForm3::Answer::Stay;
    // Reached when the box ended without a recorded click. mayClose() treats this like Stay, so
    // the window and its text remain.
    return TForm3::Answer::None;
}

// ImageList1, in index order.
constexpr const char *imageFiles[] = {
    "new",        "open",        "save",         "saveas",    "print",     "exit",
    "undo",       "undo-delete", "copy",         "cut",       "paste",     "delete",
    "selectall",  "font",        "help",         "align-right", "align-left", "align-center",
    "bold",       "italic",      "underline",
};

// Pixels, around a 16 by 16 icon. The height has to agree with the 22px band height in the style
// sheet of buildToolBars().
constexpr int imageButtonWidth = 23;
constexpr int imageButtonHeight = 22;

// Starting font for three places: the controls (enlarged through readerFont()), the document's
// default font and the font dialog. The document gets it unscaled, so larger desktop text does not
// change the sizes that are saved.
QFont windowFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    return f;
}

} // namespace

// The start folder is made absolute because chosenPath() resolves every relative name against
// m_lastFolder. Everything created here is a child of the window and is deleted with it.
TForm3::TForm3(const QString &startFolder, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_lastFolder(QDir(startFolder).absolutePath())
{
    setObjectName(QStringLiteral("Form3"));
    // Until a file is opened or saved under a name, this caption is also the file name: with the
    // start folder /home/u, documentPath() gives "/home/u/Editor de texto". Changing the caption
    // changes where an untitled text is saved.
    setWindowTitle(QStringLiteral("Editor de texto"));
    installEditorAccessibility();
    setFont(readerFont(windowFont())); // the controls grow with larger desktop text
    move(189, 114);
    resize(428, 273);

    // The position in this list is the image number that imageButton() takes, so an entry inserted
    // in the middle shifts the pictures of all later buttons.
    for (const char *name : imageFiles)
        ImageList1.append(QIcon(QStringLiteral(":/editor/%1.svg").arg(QLatin1String(name))));

    // A main window used as a child widget, for its tool bar area: it lays the bars out in rows
    // and lets them be dragged within it.
    ControlBar1 = new QMainWindow(this);
    ControlBar1->setWindowFlags(Qt::Widget); // a main window is a window unless told otherwise
    ControlBar1->setObjectName(QStringLiteral("ControlBar1"));
    // The bar keeps its own height, and the stretch factor of 1 given to the rich edit below hands
    // it all the remaining space.
    ControlBar1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ControlBar1->setFocusPolicy(Qt::NoFocus);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAccessibleName(QStringLiteral("Texto"));
    RichEdit1->setAcceptRichText(true);
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setTabChangesFocus(true);
    // The commands are the window's: no menu of the text control's own.
    RichEdit1->setContextMenuPolicy(Qt::NoContextMenu);
    // The selection is not shown while the text does not have the focus:
    // without a brush the text control paints neither the selection's
    // background nor its text, so the text shows as it is, colours and all.
    QPalette p = RichEdit1->palette();
    p.setBrush(QPalette::Inactive, QPalette::Highlight, QBrush(Qt::NoBrush));
    p.setBrush(QPalette::Inactive, QPalette::HighlightedText, QBrush(Qt::NoBrush));
    RichEdit1->setPalette(p);
    RichEdit1->document()->setDefaultFont(windowFont()); // the documents' own default stays
    // Remembered before any command can change the palette. outputDocument() compares the current
    // default colour with it: while they are equal and no default style is set, the text can be
    // written without making a copy.
    m_automaticColor = p.color(QPalette::Active, QPalette::Text);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ControlBar1);
    layout->addWidget(RichEdit1, 1);
    // Giving the window the focus gives it to the text, where the event filter waits for keys.
    setFocusProxy(RichEdit1);

    // Keep this order. bindToAction() dereferences the actions, the menu buttons read the menus'
    // titles, and bindRichEdit() comes last so that its refresh finds every menu item and button
    // it sets.
    buildActions();
    buildMenus();
    buildToolBars();
    buildDialogs();
    bindRichEdit();
}

TForm3::~TForm3() = default;

// Blocks the caller until the window has closed. The window must have been created with new, since
// FormClose() makes it delete itself.
void TForm3::showModal()
{
    // Has to precede show(): changing the modality of a visible window has no effect until it is
    // hidden and shown again.
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &TForm3::closed, &loop, &QEventLoop::quit);
    // Ends the loop as well when the window is destroyed without a close event, for instance along
    // with its parent; otherwise the caller would wait forever.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
    // The window deletes itself once closed: no member is touched from here on.
}

// Creates a command action owned by ActionList1. It is added to no widget, so Qt does not fire its
// shortcut by itself; a non-empty shortcut puts it on m_shortcutActions, where
// enabledShortcutAction() finds it. A null handler leaves the connection to the caller.
QAction *TForm3::makeAction(const char *name, const QKeySequence &shortcut,
                            std::function<void()> handler)
{
    auto *action = new QAction(ActionList1);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    if (handler)
        connect(action, &QAction::triggered, this, guarded([handler](bool) { handler(); }));
    if (!shortcut.isEmpty())
        m_shortcutActions.append(action);
    return action;
}

// Needs RichEdit1 to exist before any action is triggered. The edit actions are members because
// menus and buttons share their enabled state.
void TForm3::buildActions()
{
    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));

    // Their shortcuts are dispatched by eventFilter(), ahead of the rich edit.
    Action8 = makeAction("Action8", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Action8Execute(); });
    EditCopy1 = makeAction("EditCopy1", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { RichEdit1->copy(); });
    EditCut1 = makeAction("EditCut1", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { RichEdit1->cut(); });
    EditPaste1 = makeAction("EditPaste1", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { RichEdit1->paste(); });
    Action9 = makeAction("Action9", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { Action9Execute(); });
    Action10 = makeAction("Action10", QKeySequence(Qt::CTRL | Qt::Key_E), [this] { Action10Execute(); });
    EditCopy1->setText(QStringLiteral("&Copy"));
    EditCopy1->setToolTip(QStringLiteral("Copy"));
    EditCut1->setText(QStringLiteral("Cu&t"));
    EditCut1->setToolTip(QStringLiteral("Cut"));
    EditPaste1->setText(QStringLiteral("&Paste"));
    EditPaste1->setToolTip(QStringLiteral("Paste"));
    for (QAction *a : {EditCopy1, EditCut1, EditPaste1})
        a->setProperty("Category", QStringLiteral("Edit"));

    // One plain action per command that menu items and buttons run directly.
    makeAction("Action1", {}, [this] { Action1Execute(); });
    makeAction("Action2", {}, [this] { Action2Execute(); });
    makeAction("Action3", {}, [this] { Action3Execute(); });
    makeAction("Action4", {}, [this] { Action4Execute(); });
    makeAction("Action5", {}, [this] { Action5Execute(); });
    makeAction("Action6", {}, [this] { Action6Execute(); });
    makeAction("Action11", {}, [this] { Action11Execute(); });
    // Made without a handler because Action12Execute() takes its sender, and the action's pointer
    // exists only once makeAction() has returned.
    QAction *action12 = makeAction("Action12", {}, nullptr);
    connect(action12, &QAction::triggered, this,
            guarded([this, action12](bool) { Action12Execute(action12); }));
    makeAction("Action15", {}, [this] { Action15Execute(); });
    makeAction("Action16", {}, [this] { Action16Execute(); });
    makeAction("Action17", {}, [this] { Action17Execute(); });

    // A new text has no selection to copy or cut. The copyAvailable signal, connected in
    // bindRichEdit(), switches both from here on.
    EditCopy1->setEnabled(false);
    EditCut1->setEnabled(false);
    // The clipboard may hand back no data at all, hence the null test. Data without text, such as
    // a plain picture, and an empty text both leave Paste disabled.
    auto updatePaste = [this] {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        EditPaste1->setEnabled(data && data->hasText() && !data->text().isEmpty());
    };
    // dataChanged reports later changes only, so the state at opening is read once by hand.
    updatePaste();
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, updatePaste);
}

// For items that run a command directly. Items that mirror a shared action's shortcut and enabled
// state go through bindToAction() instead.
void TForm3::connectMenuItem(QAction *item, std::function<void()> handler)
{
    // A check item's mark is the commands' to set: undo the toolkit's own
    // toggle before the handler reads it.
    connect(item, &QAction::triggered, this, guarded([item, handler](bool checked) {
                // Example: Negrita1 is unmarked and gets clicked. Qt marks it and passes checked =
                // true; the mark is set back to false, so toggleStyle() sees unmarked text and
                // adds Bold. Without the step back it would see a mark and remove Bold.
                if (item->isCheckable()) {
                    // Silences the signals of the step back only. The blocker ends with this
                    // block, so the mark the command sets afterwards is announced normally.
                    const QSignalBlocker block(item);
                    item->setChecked(!checked);
                }
                handler();
            }));
}

// The item copies the action's state now and follows it through changed(). With the item as
// context object, the connection goes away when the item is deleted.
void TForm3::bindToAction(QAction *item, QAction *action)
{
    item->setShortcut(action->shortcut());
    item->setShortcutContext(Qt::WidgetShortcut); // shown only; the action owns the key
    item->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, item, [item, action] { item->setEnabled(action->isEnabled()); });
    connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

// The button counterpart, without a shortcut to show. Clicks do not pass through
// clearStaleHover(); the clipboard commands bound this way open no dialog that could swallow the
// leave event.
void TForm3::bindToAction(QToolButton *button, QAction *action)
{
    button->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, button,
            [button, action] { button->setEnabled(action->isEnabled()); });
    connect(button, &QToolButton::clicked, action, [action] { action->trigger(); });
}

// Needs the actions from buildActions(). MainMenu1 serves as the parent of the three menus, which
// buildToolBars() attaches to drop-down buttons.
void TForm3::buildMenus()
{
    MainMenu1 = new QMenu(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    auto menu = [](QMenu *parentMenu, const char *name, const QString &caption) {
        QMenu *m = parentMenu->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        // The menu's own action carries the same name, so either object can be looked up by it.
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    // addAction() makes the menu the item's parent. Action12Execute() relies on this: a QMenu
    // parent is how it recognises an alignment menu item among its senders.
    auto item = [](QMenu *m, const char *name, const QString &caption) {
        QAction *a = m->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    auto separator = [](QMenu *m, const char *name) {
        m->addSeparator()->setObjectName(QLatin1String(name));
    };

    Archivo1 = menu(MainMenu1, "Archivo1", QStringLiteral("&Archivo"));
    connectMenuItem(item(Archivo1, "Nuevo1", QStringLiteral("&Nuevo")), [this] { Action1Execute(); });
    separator(Archivo1, "N5");
    connectMenuItem(item(Archivo1, "Abrir1", QStringLiteral("&Abrir")), [this] { Action2Execute(); });
    separator(Archivo1, "N6");
    connectMenuItem(item(Archivo1, "Salvar1", QStringLiteral("&Salvar")), [this] { Action3Execute(); });
    connectMenuItem(item(Archivo1, "SalvarComo1", QStringLiteral("Salvar &Como")),
                    [this] { Action4Execute(); });
    separator(Archivo1, "N3");
    connectMenuItem(item(Archivo1, "Imprimir1", QStringLiteral("&Imprimir")),
                    [this] { Action5Execute(); });
    separator(Archivo1, "N4");
    connectMenuItem(item(Archivo1, "Cerrar1", QStringLiteral("&Cerrar")), [this] { Action6Execute(); });

    Editar1 = menu(MainMenu1, "Editar1", QStringLiteral("&Editar"));
    bindToAction(item(Editar1, "Deshacer1", QStringLiteral("&Deshacer Eliminar")), Action8);
    separator(Editar1, "N1");
    bindToAction(item(Editar1, "Copiar1", QStringLiteral("&Copiar")), EditCopy1);
    bindToAction(item(Editar1, "Cortar1", QStringLiteral("C&ortar")), EditCut1);
    bindToAction(item(Editar1, "Pegar1", QStringLiteral("&Pegar")), EditPaste1);
    bindToAction(item(Editar1, "Borrar1", QStringLiteral("&Borrar")), Action9);
    separator(Editar1, "N2");
    bindToAction(item(Editar1, "Seleccionartodo1", QStringLiteral("&Seleccionar Todo")), Action10);

    Formato1 = menu(MainMenu1, "Formato1", QStringLiteral("&Formato"));
    Alinear1 = menu(Formato1, "Alinear1", QStringLiteral("&Alinear"));
    Left1 = item(Alinear1, "Left1", QStringLiteral("&Izquierda"));
    Right1 = item(Alinear1, "Right1", QStringLiteral("&Derecha"));
    center1 = item(Alinear1, "center1", QStringLiteral("&Centrado"));
    // The three marks exclude one another without an action group: Action12Execute() clears all of
    // them, marks the sender and applies the alignment that goes with it. Clicking the item
    // already marked therefore leaves it marked.
    for (QAction *a : {Left1, Right1, center1}) {
        a->setCheckable(true);
        connectMenuItem(a, [this, a] { Action12Execute(a); });
    }
    separator(Formato1, "N7");
    Negrita1 = item(Formato1, "Negrita1", QStringLiteral("&Negrita"));
    Cursiva1 = item(Formato1, "Cursiva1", QStringLiteral("&Cursiva"));
    Subrayado1 = item(Formato1, "Subrayado1", QStringLiteral("&Subrayado"));
    for (QAction *a : {Negrita1, Cursiva1, Subrayado1})
        a->setCheckable(true);
    connectMenuItem(Negrita1, [this] { Action15Execute(); });
    connectMenuItem(Cursiva1, [this] { Action16Execute(); });
    connectMenuItem(Subrayado1, [this] { Action17Execute(); });
    separator(Formato1, "N8");
    connectMenuItem(item(Formato1, "Fuente1", QStringLiteral("&Fuente")), [this] { Action11Execute(); });
}

// Creates a button showing picture number `image` of ImageList1 and adds it to `bar`. The click is
// left for the caller to connect.
QToolButton *TForm3::imageButton(QToolBar *bar, const char *name, int image, const char *hint)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    // The bar's colours are read at this moment, so a bar's palette must be set before its buttons
    // are made. A number outside the list yields an empty icon, not an error.
    button->setIcon(readableIcon(ImageList1.value(image), bar->palette().color(QPalette::Button),
                                 bar->palette().color(QPalette::ButtonText)));
    // The hint names the button for a screen reader too.
    button->setAccessibleName(QString::fromUtf8(hint));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(imageButtonWidth, imageButtonHeight);
    button->setToolTip(QString::fromUtf8(hint));
    button->setAutoRaise(true);
    // A click leaves the focus in the text. If the button took it, the selection being formatted
    // would vanish from view, as it is painted only while the text has the focus.
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty("ImageIndex", image);
    bar->addWidget(button)->setObjectName(QLatin1String(name) + QLatin1String("Item"));
    return button;
}

// Needs the menus and actions. Buttons whose pressed look follows the text are kept in members for
// UpdateFormatControls(); the others are reached only through their connections.
void TForm3::buildToolBars()
{
    auto toolBar = [this](const char *name, const QString &title) {
        auto *bar = new QToolBar(ControlBar1);
        bar->setObjectName(QLatin1String(name));
        bar->setWindowTitle(title);
        // The bars can be rearranged, but only within the top area and never as floating windows.
        bar->setMovable(true);
        bar->setFloatable(false);
        bar->setAllowedAreas(Qt::TopToolBarArea);
        bar->setIconSize(QSize(16, 16));
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setContentsMargins(0, 0, 0, 0);
        bar->layout()->setSpacing(0);
        return bar;
    };

    // ToolBar1 stands in for a menu bar: one drop-down button per menu.
    ToolBar1 = toolBar("ToolBar1", QStringLiteral("Barra de menús"));
    ToolBar1->setAutoFillBackground(true);
    QPalette info = ToolBar1->palette();
    // Gives the menu band the tooltip's background. The style sheet further down reads this colour
    // back from the palette, so the palette has to be set first.
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    // Captions that could not be read on it (a high-contrast palette) take the tooltip's text colour.
    const QColor caption = readableOn(info.color(QPalette::Window), info.color(QPalette::ButtonText),
                                      info.color(QPalette::ToolTipText));
    info.setColor(QPalette::ButtonText, caption);
    info.setColor(QPalette::WindowText, caption);
    ToolBar1->setPalette(info);
    // Makes a button that opens `m` as soon as it is pressed. The hover check waits for the next
    // turn of the event loop because aboutToHide is emitted while the menu is still up.
    auto menuButton = [this](const char *name, QMenu *m) {
        auto *button = new QToolButton(ToolBar1);
        button->setObjectName(QLatin1String(name));
        button->setText(m->title());
        button->setMenu(m);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(forText(21));
        button->setStyleSheet(QStringLiteral("QToolButton { padding: 0px 2px; }"
                                             "QToolButton::menu-indicator { image: none; width: 0px; }"));
        ToolBar1->addWidget(button);
        // The pop-up took the mouse: the button never saw it leave.
        connect(m, &QMenu::aboutToHide, this,
                [this] { QTimer::singleShot(0, this, [this] { clearStaleHover(); }); });
        return button;
    };
    menuButton("ToolButton1", Archivo1);
    menuButton("ToolButton2", Editar1);
    menuButton("ToolButton3", Formato1);

    ToolBar6 = toolBar("ToolBar6", QStringLiteral("Barra de archivo"));
    auto run = [this](QToolButton *button, std::function<void()> handler) {
        connect(button, &QToolButton::clicked, this, guarded([this, handler](bool) {
                    // A guard and not a plain call after the handler, so that it also runs when a
                    // command throws, as loadFile() does for a file it cannot open. After Salir
                    // the window still exists here: deletion on close is deferred to the event
                    // loop.
                    const auto refresh = qScopeGuard([this] { clearStaleHover(); });
                    handler();
                }));
    };
    // The number is the index in imageFiles: 0 is "new", 5 is "exit".
    run(imageButton(ToolBar6, "ToolButton6", 0, "Nuevo Archivo"), [this] { Action1Execute(); });
    run(imageButton(ToolBar6, "ToolButton8", 1, "Abrir Archivo"), [this] { Action2Execute(); });
    run(imageButton(ToolBar6, "ToolButton9", 2, "Salvar archivo"), [this] { Action3Execute(); });
    run(imageButton(ToolBar6, "ToolButton10", 3, "Salvar Archivo como.."), [this] { Action4Execute(); });
    run(imageButton(ToolBar6, "ToolButton12", 4, "Imprimir"), [this] { Action5Execute(); });
    run(imageButton(ToolBar6, "ToolButton14", 5, "Salir"), [this] { Action6Execute(); });

    ToolBar2 = toolBar("ToolBar2", QStringLiteral("Barra de edición"));
    run(imageButton(ToolBar2, "ToolButton15", 6, "Deshacer cambios"), [this] { Action8Execute(); });
    bindToAction(imageButton(ToolBar2, "ToolButton17", 8, "Copiar"), EditCopy1);
    bindToAction(imageButton(ToolBar2, "ToolButton18", 9, "Cortar"), EditCut1);
    bindToAction(imageButton(ToolBar2, "ToolButton19", 10, "Pegar"), EditPaste1);
    run(imageButton(ToolBar2, "ToolButton20", 11, "Borrar"), [this] { Action9Execute(); });
    run(imageButton(ToolBar2, "ToolButton22", 12, "Seleccionar todo"), [this] { Action10Execute(); });

    ToolBar3 = toolBar("ToolBar3", QStringLiteral("Barra de formato"));
    // Set before the buttons below are made, because imageButton() picks their icon colours from
    // it.
    ToolBar3->setPalette(QApplication::palette());
    auto align = [this](const char *name, int image, const char *hint, int tag) {
        QToolButton *b = imageButton(ToolBar3, name, image, hint);
        // The alignment code that Action12Execute() reads back and passes to
        // setParagraphAlignment(): 0 left, 1 right, 2 centred. It is unrelated to the image
        // number: ToolButton24 has image 16 and tag 0.
        b->setProperty("Tag", tag);
        connect(b, &QToolButton::clicked, this, guarded([this, b](bool) { Action12Execute(b); }));
        return b;
    };
    ToolButton23 = align("ToolButton23", 15, "Alinear derecha", 1);
    ToolButton24 = align("ToolButton24", 16, "Alinear Izquierda", 0);
    ToolButton25 = align("ToolButton25", 17, "Centrar", 2);
    // Not a checkable button. Qt releases it before clicked() goes out, and the command's refresh
    // presses it again through setDown() if the text at the caret is bold.
    ToolButton27 = imageButton(ToolBar3, "ToolButton27", 18, "Negrita");
    run(ToolButton27, [this] { Action15Execute(); });
    ToolButton28 = imageButton(ToolBar3, "ToolButton28", 19, "Cursiva");
    run(ToolButton28, [this] { Action16Execute(); });
    ToolButton29 = imageButton(ToolBar3, "ToolButton29", 20, "Subrayado");
    run(ToolButton29, [this] { Action17Execute(); });
    run(imageButton(ToolBar3, "ToolButton31", 13, "Cambiar fuente"), [this] { Action11Execute(); });

    // Bands: the menu bar, then the file commands, then edit and format side by side.
    ControlBar1->addToolBar(Qt::TopToolBarArea, ToolBar1);
    ControlBar1->addToolBarBreak(Qt::TopToolBarArea);
    ControlBar1->addToolBar(Qt::TopToolBarArea, ToolBar6);
    ControlBar1->addToolBarBreak(Qt::TopToolBarArea);
    ControlBar1->addToolBar(Qt::TopToolBarArea, ToolBar2);
    ControlBar1->addToolBar(Qt::TopToolBarArea, ToolBar3);
    auto *empty = new QWidget(ControlBar1);
    ControlBar1->setCentralWidget(empty);
    // Bands of 22 px buttons at tops 2, 28 and 54 in a bar 81 px high; the
    // menu band grows with larger text. The menu band keeps its info-tip colour.
    const int menuBand = forText(22);
    // The first arg() fills %1 with the colour and the second fills both places of %2. The
    // selector by object name overrides the 22px rule for the menu band alone.
    ControlBar1->setStyleSheet(
        QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; margin-top: 2px;"
                       " margin-bottom: 2px; min-height: 22px; max-height: 22px; }"
                       "QToolBar#ToolBar1 { background: %1; min-height: %2px; max-height: %2px; }")
            .arg(ToolBar1->palette().color(QPalette::Window).name())
            .arg(menuBand));
    // Each band takes 22px plus 2px above and below, 26px in all, which gives the tops 2, 28 and
    // 54. Only growth of the menu band is added: a band of 30px makes the bar 81 + 30 - 22 = 89px
    // high.
    ControlBar1->setFixedHeight(81 + menuBand - 22);
    // The menu band is as wide as its three captions need (142 px in the
    // window's font), never the whole window.
    ToolBar1->ensurePolished();
    // The size hint counts the style sheet's padding only after polishing. A hint of 120 gives
    // 142, a hint of 160 gives 160.
    ToolBar1->setFixedWidth(std::max(142, ToolBar1->sizeHint().width()));
}

// The caller owns the dialog. Its parent does not delete it a second time, as a destroyed child
// takes itself off the parent's list.
std::unique_ptr<QFileDialog> TForm3::makeFileDialog(QFileDialog::AcceptMode mode)
{
    auto d = std::make_unique<QFileDialog>(this);
    d->setObjectName(mode == QFileDialog::AcceptOpen ? QStringLiteral("OpenDialog1")
                                                     : QStringLiteral("SaveDialog1"));
    d->setAcceptMode(mode);
    // Lets a name through that does not exist yet, which saving needs. In the Open dialog such a
    // name reaches loadFile(), which throws an error.
    d->setFileMode(QFileDialog::AnyFile);
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setOption(QFileDialog::DontConfirmOverwrite);
    d->setSizeGripEnabled(true);
    d->setWindowTitle(mode == QFileDialog::AcceptOpen ? QStringLiteral("Open")
                                                      : QStringLiteral("Save As"));
    return d;
}

// Fills the callable members through which the commands ask, choose and print. A replacement must
// keep the same contract: an empty path or a false result means the user cancelled.
void TForm3::buildDialogs()
{
    FontDialog1 = new FontDialog(this);
    FontDialog1->setObjectName(QStringLiteral("FontDialog1"));
    FontDialog1->setSelectedFont(windowFont());
    FontDialog1->setColor(palette().color(QPalette::WindowText));

    askSaveChanges = [] { return askSaveQuestion(false); };
    askSaveBeforeClosing = [] { return askSaveQuestion(true); };
    // A fresh dialog for every command: a reused one keeps its name
    // completer's pop-up alive after closing, which holds on to the input and
    // leaves this window painting as inactive.
    getOpenFileName = [this](const QString &folder) {
        const std::unique_ptr<QFileDialog> d = makeFileDialog(QFileDialog::AcceptOpen);
        d->setDirectory(folder);
        const bool accepted = d->exec() == QDialog::Accepted;
        // value(0) yields an empty string for an empty list, which the command treats like a
        // cancelled dialog.
        return accepted ? d->selectedFiles().value(0) : QString();
    };
    getSaveFileName = [this](const QString &folder, const QString &proposed) {
        const std::unique_ptr<QFileDialog> d = makeFileDialog(QFileDialog::AcceptSave);
        d->setDirectory(folder);
        // The proposal is the window title, so after opening or saving it is a full path; the
        // folder is set first so that the path in the name has the last word.
        d->selectFile(proposed);
        const bool accepted = d->exec() == QDialog::Accepted;
        return accepted ? d->selectedFiles().value(0) : QString();
    };
    // The document may be the temporary copy from outputDocument(), which lives only until
    // Action5Execute() returns. It must be converted within this call and no reference to it kept.
    printDocument = [](const QTextDocument &document, const QString &title) {
        PrintJob::requireDefaultPrinter();
        PrintJob::submitPdf(PrintJob::documentToPdf(document), title);
    };
    // `attributes` is both input and output: it arrives with the selection's values and is left
    // untouched when the dialog is cancelled.
    getFont = [this](TextAttributes &attributes) {
        // The dialog lists installed families only: it is given the face
        // the name stands for ("MS Sans Serif" -> Liberation Sans), and what
        // it shows is the baseline for what the user changed.
        TextAttributes shown = attributes;
        shown.name = QFont::substitute(attributes.name);
        FontDialog1->setSelectedFont(shown.font());
        FontDialog1->setColor(shown.color);
        // Read back from the dialog rather than taken from `shown`, because the dialog may settle
        // on a slightly different font. Such a difference would otherwise look like a change by
        // the user.
        const TextAttributes before =
            TextAttributes::fromFont(FontDialog1->selectedFont(), FontDialog1->color());
        if (FontDialog1->exec() != QDialog::Accepted)
            return false;
        const TextAttributes after =
            TextAttributes::fromFont(FontDialog1->selectedFont(), FontDialog1->color());
        // Only what was changed in the dialog changes; the charset is not
        // offered by it and stays.
        if (after.name != before.name) {
            // Fixed pitch belongs to the family, so it is replaced together with the name and
            // otherwise kept.
            attributes.name = after.name;
            attributes.fixedPitch = after.fixedPitch;
        }
        if (after.size != before.size)
            attributes.size = after.size;
        if (after.color != before.color)
            attributes.color = after.color;
        // before ^ after marks the bits the user switched; those come from `after`, the rest stay.
        // Example: going from Bold to Bold and Italic marks Italic only, so Italic is added and an
        // underline already in `attributes` survives.
        attributes.style = (attributes.style & ~(before.style ^ after.style))
                         | (after.style & (before.style ^ after.style));
        return true;
    };
}

// The connections are made to the rich edit and not to its document, so they outlast the document
// swap in loadFile(). The refresh only reads the text and sets marks, so it cannot set off these
// signals again.
void TForm3::bindRichEdit()
{
    connect(RichEdit1, &QTextEdit::copyAvailable, this, [this](bool yes) {
        EditCopy1->setEnabled(yes);
        EditCut1->setEnabled(yes);
    });
    // The format state follows the text: every move of the caret, change of
    // the selection or of the format at the caret refreshes it.
    auto refresh = guarded([this] { RichEdit1SelectionChange(); });
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, refresh);
    connect(RichEdit1, &QTextEdit::selectionChanged, this, refresh);
    connect(RichEdit1, &QTextEdit::currentCharFormatChanged, this,
            guarded([this](const QTextCharFormat &) { RichEdit1SelectionChange(); }));
    // Installed on the rich edit itself, which receives the key events; eventFilter() compares
    // `watched` with it.
    RichEdit1->installEventFilter(this);
}

// Goes through all buttons of the bar, since the caller does not say which one opened the dialog
// or menu.
void TForm3::clearStaleHover()
{
    // A modal dialog or menu pop-up keeps the leave event from the button
    // that opened it, which would stay raised until the mouse came back.
    for (QToolButton *button : ControlBar1->findChildren<QToolButton *>()) {
        // Both must hold: Qt still counts the mouse as over the button, and the pointer is in fact
        // outside it. A button really under the pointer keeps its raised look.
        if (button->testAttribute(Qt::WA_UnderMouse)
            && !button->rect().contains(button->mapFromGlobal(QCursor::pos()))) {
            button->setAttribute(Qt::WA_UnderMouse, false);
            button->update();
        }
    }
}

// Returns null when nothing matches or the matching action is disabled; eventFilter() then lets
// the key go on to the text.
QAction *TForm3::enabledShortcutAction(const QKeyEvent *event) const
{
    // The keypad flag is dropped so that Ctrl+Delete from the keypad equals the plain shortcut.
    // Key sequences compare exactly, and the extra flag would prevent the match.
    const QKeySequence pressed(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    for (QAction *a : m_shortcutActions)
        if (a->isEnabled() && a->shortcut() == pressed)
            return a;
    return nullptr;
}

// Returning true ends the delivery of the event, so the rich edit does not see it. The Tab test
// comes first and applies to key presses alone.
bool TForm3::eventFilter(QObject *watched, QEvent *event)
{
    // Tab and Shift+Tab move the focus, never into the text; the rich edit
    // being the window's one focusable control, the focus stays where it is.
    if (watched == RichEdit1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Combinations with Ctrl or Alt are not focus moves and fall through to the shortcut test
        // below.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // The argument is the direction: true for Tab, false for Shift+Tab, which arrives as
            // Key_Backtab or as Key_Tab with the Shift flag.
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    // The action list sees each key before the rich edit: an enabled action
    // whose shortcut matches takes the key; anything else reaches the text.
    if (watched == RichEdit1
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        if (QAction *action = enabledShortcutAction(static_cast<QKeyEvent *>(event))) {
            // Accepting a ShortcutOverride claims the key, and Qt then sends it as an ordinary key
            // press instead of looking for a shortcut. The action runs on that press only;
            // triggering on both events would carry out the command twice.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                action->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Spontaneous show events come from the window system, for example on restoring a minimised
// window, and do not count as opening the form.
void TForm3::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        runHandler([this] { FormShow(); });
}

// The steps depend on their order: the question first, since it can still refuse; then the mark
// for deletion, which Qt reads after this handler returns; closed() last, to release showModal().
void TForm3::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        // An ignored close event leaves the window on screen and makes close() return false.
        event->ignore();
        return;
    }
    runHandler([this] { FormClose(); });
    event->accept();
    emit closed();
}

// Sets marks and buttons for the caret's starting position, as no signal from the text has
// necessarily arrived by then.
void TForm3::FormShow()
{
    RichEdit1SelectionChange();
}

// Runs only after mayClose() has agreed, so a refused close never leaves the window marked for
// deletion.
void TForm3::FormClose()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

} // namespace tavenor
