#include "mainwindow.h"

#include "bandstyle.h"
#include "courseexport.h"
#include "contrast.h"
#include "fonts.h"
#include "gradientramp.h"
#include "handler.h"
#include "jpegimage.h"
#include "outlinesplitter.h"
#include "outlinetreeview.h"
#include "pageview.h"
#include "speedbutton.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QWindow>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QToolTip>


namespace tavenor {

namespace {

// A button picture whose bottom-left pixel colour counts as transparent.
QPixmap glyph(const QString &name)
{
    QImage image(QStringLiteral(":/glyphs/") + name);
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return QPixmap::fromImage(image);
}

QIcon glyphIcon(const QString &normal, const QString &disabled = {})
{
    QIcon icon(glyph(normal));
    if (!disabled.isEmpty())
        icon.addPixmap(glyph(disabled), QIcon::Disabled);
    return icon;
}

// The tree's pictures look the same on the selected entry: the style would tint them.
QList<QIcon> treeImages()
{
    QList<QIcon> images;
    for (int i = 0; i < 10; ++i) {
        const QPixmap picture(QStringLiteral(":/tree/%1.png").arg(i));
        QIcon icon;
        icon.addPixmap(picture, QIcon::Normal);
        icon.addPixmap(picture, QIcon::Selected);
        icon.addPixmap(picture, QIcon::Active);
        images.append(icon);
    }
    return images;
}

// An empty 16 x 16 slot for the image numbers beyond the list.
QIcon blankTreeImage()
{
    QPixmap empty(16, 16);
    empty.fill(Qt::transparent);
    QIcon icon;
    icon.addPixmap(empty, QIcon::Normal);
    icon.addPixmap(empty, QIcon::Selected);
    return icon;
}

const QColor Teal(0, 128, 128);

} // namespace

TForm1::TForm1(TForm1Parts parts, QWidget *parent)
    : QMainWindow(parent)
    , m_parts(std::move(parts))
    , m_view(m_parts.view)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ORVANEL"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/tavenor-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/tavenor-32.png"), QSize(32, 32));
    setWindowIcon(icon);
    setFont(readerFont(QFont(QStringLiteral("MS Sans Serif"), 8))); // larger only when the reader asks
    resize(644, 433);
    move(-4, 1);

    m_bandStyle = new BandStyle(this);
    QFile texture(QStringLiteral(":/textures/band.jpg"));
    if (texture.open(QIODevice::ReadOnly))
        m_bandTexture = decodeJpeg(texture.readAll());

    buildActions();
    buildMenuBar();
    buildNavigationBar();
    buildClientArea();
    connectTree();
    buildReaderTools();
    buildKeyboardAccess();
    buildReadingMemory();
    buildExportCommands();

    // The viewer's own copy, cut and paste keys are switched off (see eventFilter).
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { onFocusChanged(old, now); });

    runHandler([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    delete m_export.data(); // its page out of sight goes before the viewer's profile
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter && (watched == SpeedButton8 || watched == SpeedButton7)) {
        const int i = selectedIndex(); // the pointer on Forward or Back
        if (i >= 0)
            prepareEntry(watched == SpeedButton8 ? i + 1 : i - 1);
    }
    if (event->type() == QEvent::MouseButtonPress && watched == static_cast<QObject *>(windowHandle()))
        takeEnteringPress(event);
    if (keyboardAccessEvent(watched, event))
        return true;
    // Cut and Paste belong to the window's disabled standard actions: their
    // keys must not reach the page engine either. Copy does: the page copies
    // the text selected in it.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && m_view && (widget == m_view || m_view->isAncestorOf(widget))) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste)) {
                event->accept();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::buildActions()
{
    auto make = [this](const char *name) {
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        addAction(action);
        return action;
    };
    Action1 = make("Action1");
    Action2 = make("Action2");
    Action3 = make("Action3");
    Action4 = make("Action4");
    Action5 = make("Action5");
    Action6 = make("Action6");
    // What a screen reader calls the picture buttons that run them.
    Action1->setProperty("spokenName", QStringLiteral("Avanzar"));
    Action2->setProperty("spokenName", QStringLiteral("Retroceder"));
    Action3->setProperty("spokenName", QStringLiteral("Imprimir"));
    Action4->setProperty("spokenName", QStringLiteral("Cerrar"));
    Action5->setProperty("spokenName", QStringLiteral("Editor"));
    Action6->setShortcut(QKeySequence(Qt::Key_F1));
    Action6->setShortcutContext(Qt::WindowShortcut);

    connect(Action1, &QAction::triggered, this, guarded([this] { Action1Execute(); }));
    connect(Action2, &QAction::triggered, this, guarded([this] { Action2Execute(); }));
    connect(Action3, &QAction::triggered, this, guarded([this] { Action3Execute(); }));
    connect(Action4, &QAction::triggered, this, guarded([this] { Action4Execute(); }));
    connect(Action5, &QAction::triggered, this, guarded([this] { Action5Execute(); }));
    connect(Action6, &QAction::triggered, this, guarded([this] { Action6Execute(); }));

    // The standard edit commands act on a focused text field; this window has
    // none, so they stay disabled and their keys do nothing here.
    auto standard = [this](const char *name, const QString &text, const QString &hint, QKeySequence key) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        action->setProperty("category", QStringLiteral("Edit"));
        addAction(action);
        return action;
    };
    Copy1 = standard("Copy1", QStringLiteral("&Copy"), QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    Cut1 = standard("Cut1", QStringLiteral("Cu&t"), QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    Paste1 = standard("Paste1", QStringLiteral("&Paste"), QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
}

void TForm1::buildMenuBar()
{
    auto item = [](QMenu *menu, const char *name, const QString &text, QAction *action) {
        QAction *entry = menu->addAction(text);
        entry->setObjectName(QLatin1String(name));
        QObject::connect(entry, &QAction::triggered, action, &QAction::trigger);
    };

    Archivo1 = new QMenu(QStringLiteral("Archivo"), this);
    Archivo1->setObjectName(QStringLiteral("Archivo1"));
    item(Archivo1, "Imprimir1", QStringLiteral("&Imprimir"), Action3);
    Archivo1->addSeparator();
    item(Archivo1, "Acercade1", QStringLiteral("Acerca &de .."), Action6);
    Archivo1->addSeparator();
    item(Archivo1, "Cerrar1", QStringLiteral("&Cerrar"), Action4);

    Ira1 = new QMenu(QStringLiteral("&Ir a.."), this);
    Ira1->setObjectName(QStringLiteral("Ira1"));
    connect(Ira1, &QMenu::aboutToShow, this, [this] {
        if (const int i = selectedIndex(); i >= 0)
            prepareEntry(i + 1); // "&Avanzar" is its first entry
    });
    item(Ira1, "Avanzar1", QStringLiteral("&Avanzar"), Action1);
    item(Ira1, "Retroceder1", QStringLiteral("&Retroceder"), Action2);

    Editor1 = new QMenu(QStringLiteral("&Editor"), this);
    Editor1->setObjectName(QStringLiteral("Editor1"));
    item(Editor1, "Ejecutar1", QStringLiteral("&Ejecutar"), Action5);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setWindowTitle(QStringLiteral("Barra de menús")); // also its name to a screen reader
    ToolBar1->setMovable(true);
    ToolBar1->setFloatable(true);
    ToolBar1->setStyle(m_bandStyle);
    ToolBar1->setFont(readerFont(QFont(QStringLiteral("MS Sans Serif"), 8)));
    // Docked or floating, the bar shows its own colour over the strip's texture.
    ToolBar1->setAutoFillBackground(true);
    connect(ToolBar1, &QToolBar::topLevelChanged, ToolBar1, [this](bool) { placeBands(); });
    colourMenuBar();

    auto button = [this](const char *name, const QString &text, QMenu *menu) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumSize(43, forText(21));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(ToolBar1->font());
        b->setStyle(m_bandStyle); // a caption only: no drop-down arrow
        if (menu) {
            // Dropped down from the keyboard (Alt + letter), the first entry is
            // highlighted so that Enter chooses it, as in a menu bar.
            QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
                if (QApplication::mouseButtons() == Qt::NoButton && !menu->actions().isEmpty())
                    QTimer::singleShot(0, menu, [menu] {
                        if (!menu->activeAction())
                            menu->setActiveAction(menu->actions().constFirst());
                    });
            });
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
        }
        ToolBar1->addWidget(b);
        return b;
    };
    ToolButton1 = button("ToolButton1", QStringLiteral("Archivo"), Archivo1);
    ToolButton6 = button("ToolButton6", QStringLiteral("&Ir a.."), Ira1);
    ToolButton7 = button("ToolButton7", QStringLiteral("&Editor"), Editor1);
    // "Cerrar" has no entries to drop down: it closes at once.
    ToolButton8 = button("ToolButton8", QStringLiteral("&Cerrar"), nullptr);
    connect(ToolButton8, &QToolButton::clicked, Action4, &QAction::trigger);

    addToolBar(Qt::TopToolBarArea, ToolBar1);
}

// The menu tool bar in the system's tooltip colour, not the hint colour this
// window gives the application. Its captions lie on the band texture while
// docked and on that colour while floating; they stay in the button text
// colour unless it cannot be read there (a high-contrast palette), and then
// take the palette's text colour that reads best.
void TForm1::colourMenuBar()
{
    // The system's tooltip colour, not the hint colour this window gives the application.
    QPalette yellow = ToolBar1->palette();
    const QPalette desktop = QGuiApplication::palette();
    yellow.setColor(QPalette::Window, desktop.color(QPalette::ToolTipBase));
    yellow.setColor(QPalette::Button, yellow.color(QPalette::Window));
    const QColor caption = readableOnAll({yellow.color(QPalette::Window)}, desktop.color(QPalette::ButtonText), desktop);
    yellow.setColor(QPalette::ButtonText, caption);
    yellow.setColor(QPalette::WindowText, caption);
    ToolBar1->setPalette(yellow);
}

void TForm1::buildNavigationBar()
{
    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setWindowTitle(QStringLiteral("Barra de navegación"));
    ToolBar2->setMovable(true);
    ToolBar2->setFloatable(true);
    ToolBar2->setStyle(m_bandStyle);

    // The bar's content: the panel, 2 pixels down in an area centred in the strip.
    auto *content = new QWidget(ToolBar2);
    content->setObjectName(QStringLiteral("ToolBar2Content"));
    content->setFixedSize(203, 30);
    auto *panel = new QFrame(content);
    panel->move(0, 2);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setFixedSize(201, 22);

    auto *ramp = new GradientRamp(panel);
    ramp->setObjectName(QStringLiteral("GradientRamp"));
    ramp->setGeometry(1, 1, 199, 20);

    auto speed = [panel](const char *name, int left, QAction *action, const QIcon &icon, QSize iconSize) {
        auto *b = new SpeedButton(panel);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(action->property("spokenName").toString());
        b->setGeometry(left, 0, 33, 22);
        b->setIcon(icon);
        b->setIconSize(iconSize);
        QObject::connect(b, &QToolButton::clicked, action, &QAction::trigger);
        return b;
    };
    SpeedButton7 = speed("SpeedButton7", 0, Action2, glyphIcon(QStringLiteral("back.png")), QSize(33, 14));
    SpeedButton8 = speed("SpeedButton8", 30, Action1, glyphIcon(QStringLiteral("forward.png")), QSize(32, 14));
    SpeedButton9 = speed("SpeedButton9", 62, Action5,
                         glyphIcon(QStringLiteral("editor.png"), QStringLiteral("editor-disabled.png")), QSize(16, 16));
    SpeedButton10 = speed("SpeedButton10", 94, Action3,
                          glyphIcon(QStringLiteral("print.png"), QStringLiteral("print-disabled.png")), QSize(16, 16));
    SpeedButton11 = speed("SpeedButton11", 126, Action4,
                          glyphIcon(QStringLiteral("exit.png"), QStringLiteral("exit-disabled.png")), QSize(16, 16));

    ToolBar2->addWidget(content);
    connect(ToolBar2, &QToolBar::topLevelChanged, this, [this] { placeBands(); });
    addToolBar(Qt::TopToolBarArea, ToolBar2);
    placeBands();
}

// The band strip is 34 pixels high. Docked side by side, the menu tool bar
// starts 11 pixels in and the navigation tool bar 254 pixels in, both 2 pixels
// down (each after its band's grabber and margin); the navigation bar's panel
// lies 2 pixels further down. The strip is as high as its highest bar.
void TForm1::placeBands()
{
    constexpr int StripHeight = 34;
    constexpr int SecondBand = 254;
    const int MenuButtonHeight = forText(21); // taller for larger text
    const int lead = BandStyle::Margin + BandStyle::GrabberWidth;
    const struct {
        QToolBar *bar;
        int height; // its items are centred in it
    } bands[] = {{ToolBar1, MenuButtonHeight + 2 * BandStyle::Margin}, {ToolBar2, StripHeight}};
    for (const auto &band : bands) {
        if (!band.bar)
            continue;
        band.bar->setMinimumSize(0, 0);
        band.bar->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (!band.bar->isFloating())
            band.bar->setFixedHeight(band.height);
    }
    if (ToolBar1 && !ToolBar1->isFloating())
        ToolBar1->setFixedWidth(std::max(SecondBand - lead, ToolBar1->sizeHint().width()));
}

void TForm1::buildClientArea()
{
    auto *central = new OutlineSplitter(this);

    m_tree = new OutlineTreeView(central);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setAccessibleName(QStringLiteral("Índice del curso"));
    m_outline.setImages(treeImages(), blankTreeImage());
    m_tree->setModel(&m_outline);
    central->addWidget(m_tree);

    m_view->setObjectName(QStringLiteral("HTML1"));
    m_view->setAccessibleName(QStringLiteral("Página"));
    central->addWidget(m_view);
    central->restoreOutlineWidth();
    setCentralWidget(central);
    setTabOrder(m_tree, m_view);
    m_tree->setFocus(); // first in tab order: it takes the focus when the window is activated

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(Copy1);
    PopupMenu1->addAction(Cut1);
    PopupMenu1->addAction(Paste1);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(m_view->mapToGlobal(pos)); });
    // "&Copy" copies the text selected in the page while the menu is open;
    // otherwise the window has no text field and it stays disabled. It is
    // disabled again once a chosen entry has run.
    connect(Copy1, &QAction::triggered, this, [this] { m_view->copySelection(); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { Copy1->setEnabled(m_view->hasSelection()); });
    connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, Copy1, [copy = Copy1] { copy->setEnabled(false); });
    });

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(true);
    status->setFixedHeight(19);
    setStatusBar(status);
}

void TForm1::connectTree()
{
    connect(m_tree, &OutlineTreeView::clickedAnywhere, this, guarded([this] { TreeView1Click(); }));
    connect(m_tree, &OutlineTreeView::keyReleased, this, guarded([this](int key) { TreeView1KeyUp(key); }));
    // A pointer that rests on an entry: its page is made ready beneath the one on show.
    auto *rest = new QTimer(this);
    rest->setSingleShot(true);
    rest->setInterval(10);
    connect(rest, &QTimer::timeout, this, [this] { prepareHoveredEntry(); });
    m_tree->setMouseTracking(true);
    connect(m_tree, &QAbstractItemView::entered, rest, qOverload<>(&QTimer::start));
    connect(m_tree, &OutlineTreeView::keyPressed, this, [this](int key) {
        if (key == Qt::Key_Down || key == Qt::Key_Up)
            prepareEntry(selectedIndex());
    });
    // The view reports an opening once it happened; the icon change and the
    // page request run in that order from there.
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!m_outline.hasChildren(index))
            return; // only chapters open
        const int i = m_outline.absoluteIndex(index);
        runHandler([&] { TreeView1Expanding(i); });
        // Keypad '*' opens many: only the last one's page is asked for and selected, once.
        if (!m_tree->isExpandingAll())
            runHandler([&] { TreeView1Expanded(i); });
    });
    connect(m_tree, &OutlineTreeView::expandedAll, this, [this](const QModelIndex &last) {
        if (last.isValid() && m_outline.hasChildren(last)) {
            const int i = m_outline.absoluteIndex(last);
            runHandler([&] { TreeView1Expanded(i); });
        }
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (!m_outline.hasChildren(index))
            return;
        runHandler([&] { TreeView1Collapsing(m_outline.absoluteIndex(index)); });
    });
}

void TForm1::FormCreate()
{
    m_pageOnShow = QStringLiteral("file:///doc/present.htm");
    m_view->request(m_pageOnShow);
    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, Teal);
    QToolTip::setPalette(hints);
    Navigating = false;
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        runHandler([this] { FormShow(); });
    }
}

void TForm1::FormShow()
{
    ShowPresentation = 1;
    if (!m_parts.presentation)
        return;
    if (!m_presentation)
        m_presentation = m_parts.presentation(ShowPresentation, this);
    if (ShowPresentation == 1 && m_presentation)
        m_presentation->exec();
}

void TForm1::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    QPainter painter(this);
    const int bandHeight = centralWidget() ? centralWidget()->y() : 0;
    if (bandHeight > 0 && !m_bandTexture.isNull())
        painter.fillRect(QRect(0, 0, width(), bandHeight), QBrush(m_bandTexture));
    runHandler([this] { FormPaint(); });
}

void TForm1::FormPaint()
{
    // Hands activation to a window titled "Delphi 4", looked up among this
    // program's own windows only; without one there is nothing to do.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && w->windowTitle() == QLatin1String("Delphi 4")) {
            w->activateWindow();
            return;
        }
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    runHandler([this] { FormClose(); });
    event->accept();
    Q_EMIT closed();
}

void TForm1::FormClose()
{
    saveReading(true);
    m_closing = true;
    setAttribute(Qt::WA_DeleteOnClose);
}

void TForm1::Action4Execute()
{
    if (m_closing)
        return; // already on its way out
    close();
}

void TForm1::RestoreInstance()
{
    if (!isMinimized())
        return;
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    showNormal();
    show();
    raise();
    activateWindow();
}

namespace {

// Ends a nested event loop when the watched window is hidden or destroyed.
class HideWatcher final : public QObject {
public:
    HideWatcher(QWidget *window, QEventLoop *loop)
        : QObject(window), m_loop(loop)
    {
        window->installEventFilter(this);
    }
    ~HideWatcher() override
    {
        if (m_loop)
            m_loop->quit();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && m_loop)
            m_loop->quit();
        return false;
    }

private:
    QPointer<QEventLoop> m_loop;
};

} // namespace

void TForm1::openModal(QWidget *window)
{
    if (!window)
        return;
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->exec();
        return;
    }
    // A main-window-like window shown modally: wait until it is closed.
    QEventLoop loop;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowModality(Qt::ApplicationModal);
    new HideWatcher(window, &loop);
    window->show();
    loop.exec(QEventLoop::DialogExec);
}

// Opens a fresh modal window from `factory`, then shows again the page of
// the entry that was selected (nothing to return to on an empty outline).
void TForm1::openModalAndReturn(const std::function<QWidget *(QWidget *)> &factory)
{
    const int index = selectedIndex();
    QPointer<QWidget> window = factory ? factory(this) : nullptr;
    openModal(window);
    delete window.data(); // unless it deleted itself on closing
    if (index >= 0)
        ReturnToPage(index);
}

void TForm1::Action5Execute()
{
    openModalAndReturn(m_parts.editor);
}

void TForm1::Action6Execute()
{
    openModalAndReturn(m_parts.about);
}

} // namespace tavenor
