// The editor window's layout, keys and enabled states, and its real dialogs.
#include "editortestsupport.h"
#include "fontdialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

using namespace tavenor;
using tavenor::test::EditorFixture;

// Qt Test runs each private slot as a test. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row. Each test builds its own fixture or window, so the
// tests share no window; the clipboard belongs to the whole application, so tests that read it set
// its content first.
class TestEditorWindow : public QObject {
    Q_OBJECT
private slots:
    void windowLayout();
    void toolBarBands();
    void imageButtons_data();
    void imageButtons();
    void pictures();
    void menuItems_data();
    void menuItems();
    void menuButtons();
    void shortcutsBeatTheRichEdit_data();
    void shortcutsBeatTheRichEdit();
    void disabledActionLetsKeyThrough();
    void tabMovesFocus();
    void copyCutPasteEnabledStates();
    void formShowSetsFormatState();
    void closeDestroysWindow();
    void showModalReturnsOnClose();
    void saveQuestionBox_data();
    void saveQuestionBox();
    void fontDialog();
};

void TestEditorWindow::windowLayout()
{
    EditorFixture f;
    f.showAndFocus();
    TForm3 &w = *f.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Editor de texto"));
    QCOMPARE(w.size(), QSize(428, 273));
    QCOMPARE(w.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w.font().pointSize(), 8);

    auto *bar = f.child<QMainWindow>("ControlBar1");
    QVERIFY(bar);

    QCOMPARE(bar->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(bar->width(), w.width());
    QCOMPARE(bar->height(), 81);
    // The edit fills what the bar leaves: with the sizes above that is 273 - 81 = 192 pixels high,
    // starting at y 81 and 428 wide.
    QCOMPARE(f.edit()->geometry(), QRect(0, bar->height(), w.width(), w.height() - bar->height()));

    QTextEdit *edit = f.edit();
    QCOMPARE(edit->objectName(), QStringLiteral("RichEdit1"));
    QVERIFY(edit->acceptRichText());
    QCOMPARE(edit->lineWrapMode(), QTextEdit::WidgetWidth);
    QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(edit->tabChangesFocus());
    QCOMPARE(edit->font().family(), QStringLiteral("MS Sans Serif"));
    // The selection paints nothing while the text is not focused (how that
    // looks is checked on a real X server, tst_editor_x11).
    const QPalette p = edit->palette();
    // Only the Inactive colour group is checked. Qt paints with that group when the widget is not
    // in the active window, and NoBrush there means neither highlight nor highlighted text gets a
    // colour of its own.
    QCOMPARE(p.brush(QPalette::Inactive, QPalette::Highlight).style(), Qt::NoBrush);
    QCOMPARE(p.brush(QPalette::Inactive, QPalette::HighlightedText).style(), Qt::NoBrush);

    // The rich edit is the only control of the window that takes the focus.
    for (QWidget *child : w.findChildren<QWidget *>()) {
        // findChildren searches all levels, so it also returns menus and dialogs, which are
        // windows of their own, and the edit's inner widgets such as its viewport. None of these
        // count as controls of the form.
        if (child->window() != &w || child == edit || edit->isAncestorOf(child))
            continue;
        QVERIFY2(child->focusPolicy() == Qt::NoFocus,
                 qPrintable(child->objectName() + QLatin1Char(' ') + child->metaObject()->className()));
    }
    QCOMPARE(QApplication::focusWidget(), edit);
}

void TestEditorWindow::toolBarBands()
{
    EditorFixture f;
    f.showAndFocus();
    auto *bar = f.child<QMainWindow>("ControlBar1");
    QToolBar *b1 = f.child<QToolBar>("ToolBar1"), *b6 = f.child<QToolBar>("ToolBar6"),
             *b2 = f.child<QToolBar>("ToolBar2"), *b3 = f.child<QToolBar>("ToolBar3");
    for (QToolBar *b : {b1, b6, b2, b3}) {
        QVERIFY(b->isMovable());
        QVERIFY(!b->isFloatable());
        QCOMPARE(bar->toolBarArea(b), Qt::TopToolBarArea);
    }
    // Menu bar band, then file commands, then edit and format side by side:
    // their buttons 22 px high at tops 2, 28 and 54.
    auto buttonTop = [bar](QToolBar *b) {
        // The overflow button a QToolBar keeps for itself is also a direct QToolButton child. It
        // is hidden while everything fits, so the visibility test below leaves it out.
        const QList<QToolButton *> buttons = b->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
        // With no visible button the result stays INT_MAX, which fails the comparisons below
        // instead of passing as a real position.
        int top = INT_MAX;
        // mapTo turns each button's corner into the control bar's coordinates. The button's own y
        // is relative to its tool bar and would not tell the bands apart.
        for (QToolButton *button : buttons)
            if (button->isVisible())
                top = std::min(top, button->mapTo(bar, QPoint(0, 0)).y());
        return top;
    };
    QCOMPARE(buttonTop(b1), 2);
    QCOMPARE(buttonTop(b6), 28);
    QCOMPARE(buttonTop(b2), 54);
    QCOMPARE(buttonTop(b3), 54);
    // Both bands have their buttons at top 54, so only the horizontal order separates them.
    // QRect::right() is the last pixel inside the rectangle, so bars that touch still pass and an
    // overlap of one pixel fails.
    QVERIFY(b2->geometry().right() < b3->geometry().left());
    // The menu band is as wide as its buttons need, not the whole window,
    // and shows all three of them.
    QVERIFY2(b1->width() >= 142 && b1->width() < bar->width() / 2, qPrintable(QString::number(b1->width())));
    for (const char *name : {"ToolButton1", "ToolButton2", "ToolButton3"}) {
        QToolButton *button = f.button(name);
        // A button's geometry is in its parent's coordinates and rect() is the tool bar in its
        // own, so the two compare directly as long as the buttons are direct children of ToolBar1,
        // which menuButtons checks.
        QVERIFY2(button->isVisible() && b1->rect().contains(button->geometry()), name);
    }
    QCOMPARE(b1->palette().color(QPalette::Window), QApplication::palette().color(QPalette::ToolTipBase));
}

// The row name is the object name of the button, and imageButtons finds the widget through it. A
// renamed button therefore needs its row renamed too.
void TestEditorWindow::imageButtons_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("image");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("tag");
    // The default tag of -1 means "do not check"; only the three alignment rows pass a real one.
    auto row = [](const char *name, const char *bar, int image, const char *hint, int tag = -1) {
        QTest::newRow(name) << QString::fromLatin1(bar) << image << QString::fromUtf8(hint) << tag;
    };
    row("ToolButton6", "ToolBar6", 0, "Nuevo Archivo");
    row("ToolButton8", "ToolBar6", 1, "Abrir Archivo");
    row("ToolButton9", "ToolBar6", 2, "Salvar archivo");
    row("ToolButton10", "ToolBar6", 3, "Salvar Archivo como..");
    row("ToolButton12", "ToolBar6", 4, "Imprimir");
    row("ToolButton14", "ToolBar6", 5, "Salir");
    row("ToolButton15", "ToolBar2", 6, "Deshacer cambios");
    row("ToolButton17", "ToolBar2", 8, "Copiar");
    row("ToolButton18", "ToolBar2", 9, "Cortar");
    row("ToolButton19", "ToolBar2", 10, "Pegar");
    row("ToolButton20", "ToolBar2", 11, "Borrar");
    row("ToolButton22", "ToolBar2", 12, "Seleccionar todo");
    // The tags do not follow the order of the buttons: right is 1, left is 0 and centre is 2.
    row("ToolButton23", "ToolBar3", 15, "Alinear derecha", 1);
    row("ToolButton24", "ToolBar3", 16, "Alinear Izquierda", 0);
    row("ToolButton25", "ToolBar3", 17, "Centrar", 2);
    row("ToolButton27", "ToolBar3", 18, "Negrita");
    row("ToolButton28", "ToolBar3", 19, "Cursiva");
    row("ToolButton29", "ToolBar3", 20, "Subrayado");
    row("ToolButton31", "ToolBar3", 13, "Cambiar fuente");
}

void TestEditorWindow::imageButtons()
{
    QFETCH(QString, bar);
    QFETCH(int, image);
    QFETCH(QString, hint);
    QFETCH(int, tag);
    EditorFixture f;
    f.showAndFocus();
    QToolButton *b = f.button(QTest::currentDataTag());
    QVERIFY(b);
    QCOMPARE(b->parentWidget()->objectName(), bar);
    QCOMPARE(b->size(), QSize(23, 22));
    QCOMPARE(b->toolTip(), hint);
    QCOMPARE(b->property("ImageIndex").toInt(), image);
    // Pixmaps have no comparison by content, so both sides become images, whose == compares size
    // and pixels. This ties the ImageIndex property to the picture really shown.
    QCOMPARE(b->icon().pixmap(16, 16).toImage(), f.window->images().at(image).pixmap(16, 16).toImage());
    // The format buttons are not checkable either. They show their state by being held down, which
    // formShowSetsFormatState reads with isDown().
    QVERIFY(!b->isCheckable());
    if (tag >= 0)
        QCOMPARE(b->property("Tag").toInt(), tag);
}

void TestEditorWindow::pictures()
{
    EditorFixture f;
    const QList<QIcon> &images = f.window->images();
    // The count matches the highest image index used in imageButtons_data, 20, so each index there
    // is within the list.
    QCOMPARE(images.size(), 21);
    QSet<QByteArray> distinct;
    for (int i = 0; i < images.size(); ++i) {
        // A fixed format makes the bytes comparable: ARGB32 takes four bytes per pixel, so a 16 by
        // 16 picture gives 1024 bytes and its rows have no padding that could differ.
        const QImage img = images[i].pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!img.isNull(), qPrintable(QString::number(i)));
        int opaque = 0, transparent = 0;
        // Each pixel adds one to exactly one counter: alpha 129 and up counts as opaque, 128 and
        // below as transparent. A blank picture fails the first limit below and a solid block the
        // second.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                (qAlpha(img.pixel(x, y)) > 128 ? opaque : transparent)++;
        QVERIFY2(opaque > 10 && transparent > 0, qPrintable(QString::number(i)));
        // This QByteArray constructor copies the pixels, which is needed because img is gone at
        // the end of each pass.
        distinct.insert(QByteArray(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes()));
    }
    // The set drops duplicates, so it reaches 21 only if no two pictures are the same.
    QCOMPARE(distinct.size(), 21);
}

// The items, captions and shortcuts lists run in parallel, one entry per action, so a new menu
// item needs an entry at the same place in all three. An empty caption marks a separator. The
// checkable list is different: it holds only the names of the items that can be checked.
void TestEditorWindow::menuItems_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("shortcuts");
    QTest::addColumn<QStringList>("checkable");
    // QStringList(10) is ten null strings, one per item. A null QString compares equal to an empty
    // one, so these rows state that no item has a shortcut.
    QTest::newRow("Archivo1")
        << "&Archivo"
        << QStringList{"Nuevo1", "N5", "Abrir1", "N6", "Salvar1", "SalvarComo1", "N3", "Imprimir1", "N4", "Cerrar1"}
        << QStringList{"&Nuevo", "", "&Abrir", "", "&Salvar", "Salvar &Como", "", "&Imprimir", "", "&Cerrar"}
        << QStringList(10) << QStringList{};
    QTest::newRow("Editar1")
        << "&Editar"
        << QStringList{"Deshacer1", "N1", "Copiar1", "Cortar1", "Pegar1", "Borrar1", "N2", "Seleccionartodo1"}
        << QStringList{"&Deshacer Eliminar", "", "&Copiar", "C&ortar", "&Pegar", "&Borrar", "", "&Seleccionar Todo"}
        << QStringList{"Ctrl+Z", "", "Ctrl+C", "Ctrl+X", "Ctrl+V", "Ctrl+Del", "", "Ctrl+E"}
        << QStringList{};
    QTest::newRow("Formato1")
        << "&Formato"
        << QStringList{"Alinear1", "N7", "Negrita1", "Cursiva1", "Subrayado1", "N8", "Fuente1"}
        << QStringList{"&Alinear", "", "&Negrita", "&Cursiva", "&Subrayado", "", "&Fuente"}
        << QStringList(7) << QStringList{"Negrita1", "Cursiva1", "Subrayado1"};
    // Alinear1 also appears as an item of Formato1 above. The submenu and the action that opens it
    // share the name, and the lookup by type, QMenu, picks the menu.
    QTest::newRow("Alinear1") << "&Alinear" << QStringList{"Left1", "Right1", "center1"}
                              << QStringList{"&Izquierda", "&Derecha", "&Centrado"} << QStringList(3)
                              << QStringList{"Left1", "Right1", "center1"};
}

void TestEditorWindow::menuItems()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, shortcuts);
    QFETCH(QStringList, checkable);
    EditorFixture f;
    auto *m = f.child<QMenu>(QTest::currentDataTag());
    QVERIFY(m);
    QCOMPARE(m->title(), menu);
    const QList<QAction *> actions = m->actions();
    // The sizes are compared first because a failed QCOMPARE leaves the function, so the loop can
    // index the expected lists without running past their end.
    QCOMPARE(actions.size(), items.size());
    for (int i = 0; i < actions.size(); ++i) {
        QAction *a = actions[i];
        QCOMPARE(a->objectName(), items[i]);
        QCOMPARE(a->isSeparator(), captions[i].isEmpty());
        // Separators have no caption, shortcut or check state to compare, so only their name and
        // place in the order count.
        if (a->isSeparator())
            continue;
        QCOMPARE(a->text(), captions[i]);
        QCOMPARE(a->shortcut().toString(QKeySequence::NativeText), shortcuts[i]);
        QCOMPARE(a->isCheckable(), checkable.contains(items[i]));
        // This holds because the window is not shown in this test. Showing it checks Left1, as
        // formShowSetsFormatState tests, so a call to showAndFocus() would make the Alinear1 row
        // fail.
        QVERIFY(!a->isChecked());
    }
}

void TestEditorWindow::menuButtons()
{
    EditorFixture f;
    const char *names[] = {"ToolButton1", "ToolButton2", "ToolButton3"};
    const char *menus[] = {"Archivo1", "Editar1", "Formato1"};
    for (int i = 0; i < 3; ++i) {
        QToolButton *b = f.button(names[i]);
        QVERIFY(b);
        QCOMPARE(b->parentWidget()->objectName(), QStringLiteral("ToolBar1"));
        // This compares pointers: the button must open the very menu object that menuItems
        // examines, not a copy with the same items.
        QCOMPARE(b->menu(), f.child<QMenu>(menus[i]));
        QCOMPARE(b->text(), b->menu()->title());
        QCOMPARE(b->popupMode(), QToolButton::InstantPopup);
    }
    // The Edit menu's items follow their actions' enabled state.
    QVERIFY(!f.action("Copiar1")->isEnabled());
    f.edit()->setPlainText(QStringLiteral("texto"));
    // Selecting all through the command itself gives the text a selection without a key press or
    // focus, so the window need not be shown.
    f.window->Action10Execute();
    QVERIFY(f.action("Copiar1")->isEnabled());
    QVERIFY(f.action("Cortar1")->isEnabled());
}

void TestEditorWindow::shortcutsBeatTheRichEdit_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    // "hola mundo": Ctrl+E selects all; Ctrl+Del deletes exactly the selection.
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << "Action10" << 3 << 3 << "hola mundo" << "hola mundo";
    // Positions 2 to 7 cover "la mu", so "ho" and "ndo" remain and join to "hondo".
    QTest::newRow("Ctrl+Del") << int(Qt::Key_Delete) << "Action9" << 2 << 7 << "hondo" << "";
    // Position 5 is the start of "mundo". QTextEdit's usual Ctrl+Del deletes to the end of the
    // word and would leave "hola ", so the unchanged text shows that the action took the key.
    QTest::newRow("Ctrl+Del without selection") << int(Qt::Key_Delete) << "Action9" << 5 << 5
                                                << "hola mundo" << "";
}

void TestEditorWindow::shortcutsBeatTheRichEdit()
{
    QFETCH(int, key);
    QFETCH(QString, action);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    EditorFixture f;
    f.showAndFocus();
    f.edit()->setPlainText(QStringLiteral("hola mundo"));
    f.select(from, to);
    // The spy has to exist before the key is sent, since it records only later signals. A count of
    // exactly one shows that the action ran, and ran once, whatever the text looks like
    // afterwards.
    QSignalSpy spy(f.action(action.toLatin1().constData()), &QAction::triggered);
    QTest::keyClick(f.edit(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(f.text(), text);
    QCOMPARE(f.edit()->textCursor().selectedText(), selected);
}

void TestEditorWindow::disabledActionLetsKeyThrough()
{
    EditorFixture f;
    f.showAndFocus();
    f.edit()->setPlainText(QStringLiteral("hola mundo"));
    // The known text is a marker: if either key below copied or cut anything, the clipboard would
    // no longer hold it.
    QApplication::clipboard()->setText(QStringLiteral("antes"));
    f.moveTo(4);

    // Nothing selected: Copy and Cut are disabled, their keys reach the text,
    // which copies and cuts nothing.
    QSignalSpy copies(f.action("EditCopy1"), &QAction::triggered);
    QSignalSpy cuts(f.action("EditCut1"), &QAction::triggered);
    QTest::keyClick(f.edit(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(f.edit(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(copies.count(), 0);
    QCOMPARE(cuts.count(), 0);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("antes"));
    QCOMPARE(f.text(), QStringLiteral("hola mundo"));

    // A disabled action does not take its key either.
    QAction *selectAll = f.action("Action10");
    // The action is disabled by hand and stays so for the rest of this test, whose later steps do
    // not use it.
    selectAll->setEnabled(false);
    QSignalSpy selects(selectAll, &QAction::triggered);
    QTest::keyClick(f.edit(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(selects.count(), 0);
    QVERIFY(!f.edit()->textCursor().hasSelection());

    // With a selection the enabled actions take the keys.
    f.select(5, 10);
    // From here each step builds on the one before: copy takes "mundo", cut leaves "hola " with
    // the cursor at its end, paste puts the word back there, and undo takes back only the paste.
    // Reordering the steps changes the expected texts.
    QTest::keyClick(f.edit(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copies.count(), 1);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("mundo"));
    QTest::keyClick(f.edit(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(cuts.count(), 1);
    QCOMPARE(f.text(), QStringLiteral("hola "));
    QSignalSpy pastes(f.action("EditPaste1"), &QAction::triggered);
    QTest::keyClick(f.edit(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pastes.count(), 1);
    QCOMPARE(f.text(), QStringLiteral("hola mundo"));
    QSignalSpy undos(f.action("Action8"), &QAction::triggered);
    QTest::keyClick(f.edit(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undos.count(), 1);
    QCOMPARE(f.text(), QStringLiteral("hola "));
}

void TestEditorWindow::tabMovesFocus()
{
    EditorFixture f;
    f.showAndFocus();
    QTest::keyClicks(f.edit(), QStringLiteral("a"));
    QTest::keyClick(f.edit(), Qt::Key_Tab);
    // QTest sends keys straight to the widget it is given. The edit is also the only control that
    // takes focus, so Tab has nowhere else to go; "b" lands right after "a" and the Tab leaves no
    // trace in the text.
    QTest::keyClicks(f.edit(), QStringLiteral("b"));
    QVERIFY(!f.text().contains(QLatin1Char('\t')));
    QCOMPARE(f.text(), QStringLiteral("ab"));
}

void TestEditorWindow::copyCutPasteEnabledStates()
{
    EditorFixture f;
    f.showAndFocus();
    // Returns true only if the action, its menu item and its button are all enabled. Disagreement
    // also gives false, with a warning in the log, so a false result alone does not mean that all
    // three are disabled; the negative cases below check buttons separately for that reason.
    auto state = [&](const char *action, const char *item, const char *button) {
        const bool enabled = f.action(action)->isEnabled();
        if (f.action(item)->isEnabled() != enabled || f.button(button)->isEnabled() != enabled)
            qWarning("%s: menu item or button disagrees with its action", action);
        return enabled && f.action(item)->isEnabled() && f.button(button)->isEnabled();
    };
    f.edit()->setPlainText(QStringLiteral("hola"));
    QVERIFY(!state("EditCopy1", "Copiar1", "ToolButton17"));
    QVERIFY(!f.button("ToolButton17")->isEnabled());
    QVERIFY(!f.button("ToolButton18")->isEnabled());
    f.select(0, 1);
    QVERIFY(state("EditCopy1", "Copiar1", "ToolButton17"));
    QVERIFY(state("EditCut1", "Cortar1", "ToolButton18"));
    // Moving the cursor drops the selection, which must disable the commands again and not just
    // leave them as they were.
    f.moveTo(2);
    QVERIFY(!f.action("EditCopy1")->isEnabled());
    QVERIFY(!f.button("ToolButton18")->isEnabled());

    // Paste depends on the clipboard and not on the selection, so it is tested by emptying and
    // filling the clipboard while the cursor stays put.
    QApplication::clipboard()->clear();
    QVERIFY(!f.action("EditPaste1")->isEnabled());
    QVERIFY(!f.button("ToolButton19")->isEnabled());
    QVERIFY(!f.action("Pegar1")->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("x"));
    QVERIFY(state("EditPaste1", "Pegar1", "ToolButton19"));

    // The buttons run their actions.
    f.select(0, 2);
    // click() does nothing on a disabled button, so the selection made just before is needed. Copy
    // keeps that selection for the cut, the cut leaves the cursor at 0, and the paste there turns
    // "la" back into "hola".
    f.button("ToolButton17")->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ho"));
    f.button("ToolButton18")->click();
    QCOMPARE(f.text(), QStringLiteral("la"));
    f.button("ToolButton19")->click();
    QCOMPARE(f.text(), QStringLiteral("hola"));
    // Other commands are always enabled.
    for (const char *name : {"Deshacer1", "Borrar1", "Seleccionartodo1", "Nuevo1", "Fuente1"})
        QVERIFY2(f.action(name)->isEnabled(), name);
}

void TestEditorWindow::formShowSetsFormatState()
{
    EditorFixture f;
    // Put a stale state in place: showing the window sets it from the text.
    f.action("Negrita1")->setChecked(true);
    // Centre is set so that the left alignment found after showing must come from the text, which
    // is empty and left aligned, and not from what was checked before.
    f.action("center1")->setChecked(true);
    f.showAndFocus();
    QVERIFY(f.action("Left1")->isChecked());
    QVERIFY(!f.action("Right1")->isChecked());
    QVERIFY(!f.action("center1")->isChecked());
    QVERIFY(!f.action("Negrita1")->isChecked());
    QVERIFY(f.button("ToolButton24")->isDown());
    for (const char *name : {"ToolButton23", "ToolButton25", "ToolButton27", "ToolButton28", "ToolButton29"})
        QVERIFY2(!f.button(name)->isDown(), name);
}

void TestEditorWindow::closeDestroysWindow()
{
    EditorFixture f;
    f.showAndFocus();
    QSignalSpy closed(f.window.data(), &TForm3::closed);
    f.button("ToolButton14")->click();
    QCOMPARE(closed.count(), 1);
    // The window is hidden at once but the object still exists here. This check has to stay before
    // the deferred delete is sent, after which f.window is null.
    QVERIFY(!f.window->isVisible());
    // Qt holds back a deleteLater() until control returns to the event loop, which does not happen
    // inside a test function. Sending the DeferredDelete events by hand, with nullptr for any
    // receiver, carries it out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.window.isNull());
}

void TestEditorWindow::showModalReturnsOnClose()
{
    QTemporaryDir dir;
    // The window deletes itself after closing, so it must be on the heap; on the stack it would be
    // destroyed twice. The QPointer turns null when that happens.
    QPointer<TForm3> w = new TForm3(dir.path());
    bool wasModal = false;
    // showModal() blocks, so the closing step is queued first and runs inside its event loop.
    // Without it the test would hang. The result goes into a variable because a failed QVERIFY in
    // the lambda would leave only the lambda, not the test.
    QTimer::singleShot(0, w, [&] {
        wasModal = QApplication::activeModalWidget() == w;
        w->findChild<QAction *>(QStringLiteral("Cerrar1"))->trigger();
    });
    w->showModal();
    QVERIFY(wasModal);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
}

// Answers are stored as int so that the enum need not be registered with Qt's type system to serve
// as a table column.
void TestEditorWindow::saveQuestionBox_data()
{
    QTest::addColumn<int>("how"); // 0 Enter, 1 Esc, 2 click No, 3 click Yes
    QTest::addColumn<int>("answer");
    QTest::newRow("Enter answers Yes") << 0 << int(TForm3::Answer::Yes);
    QTest::newRow("Esc answers No") << 1 << int(TForm3::Answer::No);
    QTest::newRow("No") << 2 << int(TForm3::Answer::No);
    QTest::newRow("Yes") << 3 << int(TForm3::Answer::Yes);
}

void TestEditorWindow::saveQuestionBox()
{
    QFETCH(int, how);
    QFETCH(int, answer);
    QTemporaryDir dir;
    TForm3 w(dir.path());
    QString title, text, yes, no;
    // These starting values differ from the expected ones, so if no message box appears the
    // comparisons at the end fail instead of passing on leftovers.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool defaultYes = false;
    // The timer fires inside the event loop of the blocking question box. It copies out the box's
    // texts, icon and default button before answering, because the answer closes the box.
    QTimer::singleShot(0, &w, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        defaultYes = box->defaultButton() == box->button(QMessageBox::Yes);
        switch (how) {
        case 0: QTest::keyClick(box, Qt::Key_Return); break;
        // Esc is sent to the box as a whole and not to a button, so the row checks which answer
        // the box itself ties to that key.
        case 1: QTest::keyClick(box, Qt::Key_Escape); break;
        case 2: box->button(QMessageBox::No)->click(); break;
        default: box->button(QMessageBox::Yes)->click(); break;
        }
    });
    // By the time this call returns the lambda has run, so the captured values below are complete.
    QCOMPARE(int(w.askSaveChanges()), answer);
    QCOMPARE(title, QStringLiteral("Confirm"));
    QCOMPARE(text, QStringLiteral("¿Desea salvar los cambios?"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(yes, QStringLiteral("&Yes"));
    QCOMPARE(no, QStringLiteral("&No"));
    QVERIFY(defaultYes);
}

void TestEditorWindow::fontDialog()
{
    QTemporaryDir dir;
    TForm3 w(dir.path());
    auto *dialog = w.findChild<FontDialog *>(QStringLiteral("FontDialog1"));
    QVERIFY(dialog);
    // The dialog starts at the same size as the window font checked in windowLayout, 8 points.
    QCOMPARE(dialog->selectedFont().pointSize(), 8);

    TextAttributes shown;
    QTimer::singleShot(0, &w, [&] {
        if (QApplication::activeModalWidget() != dialog)
            return;
        // The dialog's content is read before anything is changed, so that what getFont passed in
        // and what comes back can be checked separately.
        shown = TextAttributes::fromFont(dialog->selectedFont(), dialog->color());
        // A fresh QFont has neither italic nor underline, so choosing it must also clear the two
        // styles the dialog was opened with.
        QFont font(QStringLiteral("Liberation Mono"));
        font.setPointSize(14);
        font.setBold(true);
        font.setStrikeOut(true);
        dialog->setSelectedFont(font);
        // The colour is picked by its caption in the list, as a user would; the check on a.color
        // below ties "Rojo" to Qt::red.
        dialog->colorBox()->setCurrentIndex(dialog->colorBox()->findText(QStringLiteral("Rojo")));
        dialog->accept();
    });
    TextAttributes a;
    a.name = QStringLiteral("Liberation Serif");
    a.size = 12;
    // QColor reads the number as RGB and ignores the alpha byte, so this is opaque with red 0,
    // green 128 and blue 128.
    a.color = QColor(0x008080);
    a.style = TextAttributes::Italic | TextAttributes::Underline;
    // The argument works both ways: it fills the dialog before it opens and is overwritten when
    // the dialog is accepted.
    QVERIFY(w.getFont(a));
    // The dialog showed what it was given...
    QCOMPARE(shown.name, QStringLiteral("Liberation Serif"));
    QCOMPARE(shown.size, 12.0);
    QCOMPARE(shown.color, QColor(0x008080));
    QCOMPARE(shown.style, TextAttributes::Italic | TextAttributes::Underline);
    // ...and returns what was chosen.
    QCOMPARE(a.name, QStringLiteral("Liberation Mono"));
    QCOMPARE(a.size, 14.0);
    QCOMPARE(a.color, QColor(Qt::red));
    QCOMPARE(a.style, TextAttributes::Bold | TextAttributes::StrikeOut);

    // The second round opens the same dialog object and cancels it. getFont must then return false
    // and leave its argument alone, which the copy b shows by still being equal to a.
    QTimer::singleShot(0, &w, [&] {
        if (QApplication::activeModalWidget() == dialog)
            dialog->reject();
    });
    TextAttributes b = a;
    QVERIFY(!w.getFont(b));
    QCOMPARE(b, a);
}

// The macro supplies main() with a QApplication, which the widgets need. The .moc include after it
// is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
