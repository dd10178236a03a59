// The main window's structure and its own commands.
#include "coursefixture.h"
#include "errorreport.h"
#include "fonts.h"
#include "gradientramp.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "recordingpageview.h"

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QMenu>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QTimer>
#include <QWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

using namespace tavenor;

namespace {

// Flattens a menu into one list, so a single comparison covers wording, order and grouping. The &
// of the mnemonics stays in the text.
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// A modal window that closes itself as soon as it is shown, noting what it saw.
class SelfClosingDialog final : public QDialog {
public:
    explicit SelfClosingDialog(QWidget *parent, std::function<void()> onShow = {})
        : QDialog(parent), m_onShow(std::move(onShow)) {}

protected:
    void showEvent(QShowEvent *e) override
    {
        // The base class goes first, so the callback sees the dialog in the middle of being shown.
        QDialog::showEvent(e);
        if (m_onShow)
            m_onShow();
        // The zero timer fires from the event loop, so the dialog closes once its modal loop is
        // running and not in the middle of the show. With `this` as context, the call is dropped
        // if the dialog is destroyed first.
        QTimer::singleShot(0, this, &QDialog::accept);
    }

private:
    // May be empty. The tests' callbacks capture locals by reference, so the dialog must be shown
    // while those are still alive.
    std::function<void()> m_onShow;
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    CourseFixture course;
    // Filled by the sink set in initTestCase and not cleared between tests, so the check in
    // closePaths also covers what earlier tests reported.
    QStringList reports;

    // Builds a window over the shared course with a fresh recording view, replacing any folder or
    // view already in `parts`. The caller owns the result; `view`, when given, receives the page
    // view so that its requests can be read.
    TForm1 *make(RecordingPageView **view = nullptr, TForm1Parts parts = {})
    {
        auto *v = new RecordingPageView;
        if (view)
            *view = v;
        parts.courseFolder = course.path();
        parts.view = v;
        return new TForm1(std::move(parts));
    }

private slots:
    void initTestCase()
    {
        // Comes before the first QSettings, so that the next line removes the test's stored width.
        // A width left by an earlier run would upset the 193 pixels expected in treeAndStatusBar.
        QStandardPaths::setTestModeEnabled(true); // the outline's width is kept apart from the user's
        QSettings(QStringLiteral("tavenor"), QStringLiteral("tavenor")).remove(QStringLiteral("outline/width"));
        installFontSubstitutes(); // as the program does
        // Entries are numbered by line: "Uno" is 0 with "Dos" 1 and "Tres" 2 inside it, and
        // "Cuatro" is 3. Their pages are p0.htm to p3.htm.
        course.writeCourse({"Uno", "\tDos", "\tTres", "Cuatro"});
        // With the sink set, reports land in the list, where a test can check them.
        ErrorReport::setSink([this](const QString &t) { reports.append(t); });
    }

    void creationRequestsStartPage()
    {
        RecordingPageView *view = nullptr;
        std::unique_ptr<TForm1> form(make(&view));
        // The window has not been shown, so the request comes from the constructor. Comparing the
        // whole list also rules out a second request.
        QCOMPARE(view->requests, QStringList{QStringLiteral("file:///doc/present.htm")});
        QCOMPARE(form->windowTitle(), QStringLiteral("ORVANEL"));
        // Agrees with the layout in look_test.cpp: 193 + 3 + 448 = 644 across and 34 + 380 + 19 =
        // 433 down.
        QCOMPARE(form->size(), QSize(644, 433));
        QVERIFY(!form->Navigating);
        QVERIFY(!form->windowIcon().isNull());
        // The tooltip palette belongs to the application, so building the window changes it beyond
        // the window itself.
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 128, 128));
    }

    void menuToolBar_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("Archivo") << "ToolButton1" << "Archivo"
                                 << QStringList{"&Imprimir", "Imprimir &capítulo…", "Exportar como &PDF…", "-",
                                                "Acerca &de ..", "-", "&Cerrar"};
        // The reader's tools come after the two commands, behind a separator.
        QTest::newRow("Ir a") << "ToolButton6" << "&Ir a.."
                              << QStringList{"&Avanzar", "&Retroceder", "-", "&Buscar en la página", "Buscar en el &curso",
                                               "-", "Con&tinuar donde lo dejé", "Añadir &marcador", "Marca&dores...",
                                               "Siguiente &no leída", "Marcar como no &leída",
                                               "&Olvidar mi lectura de este curso"};
        QTest::newRow("Editor") << "ToolButton7" << "&Editor" << QStringList{"&Ejecutar"};
        // The empty list stands for a button that acts on a click instead of opening a menu.
        QTest::newRow("Cerrar") << "ToolButton8" << "&Cerrar" << QStringList{};
    }
    void menuToolBar()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QStringList, menu);
        std::unique_ptr<TForm1> form(make());
        auto *b = form->findChild<QToolButton *>(button);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->parentWidget(), form->ToolBar1);
        // A missing menu is turned into an empty list first, so one comparison serves all four
        // rows.
        QCOMPARE(b->menu() ? entries(b->menu()) : QStringList{}, menu);
    }

    // Pairs each menu entry with the action it must set off. Both are looked up by object name, so
    // renaming either one fails the test.
    void menuEntriesRunTheirActions_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("action");
        QTest::newRow("Imprimir") << "Imprimir1" << "Action3";
        QTest::newRow("Cerrar") << "Cerrar1" << "Action4";
        QTest::newRow("Avanzar") << "Avanzar1" << "Action1";
        QTest::newRow("Retroceder") << "Retroceder1" << "Action2";
        QTest::newRow("Ejecutar") << "Ejecutar1" << "Action5";
        QTest::newRow("Acerca de") << "Acercade1" << "Action6";
    }
    void menuEntriesRunTheirActions()
    {
        QFETCH(QString, entry);
        QFETCH(QString, action);
        std::unique_ptr<TForm1> form(make());
        auto *a = form->findChild<QAction *>(action);
        auto *e = form->findChild<QAction *>(entry);
        QVERIFY(a && e);
        // Without this, the row for Action3 would start printing and the one for Action4 would
        // close the window.
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr); // observe only
        // Created after the disconnect: that call removes all receivers of the signal, and an
        // earlier spy would go with them and count nothing.
        QSignalSpy spy(a, &QAction::triggered);
        e->trigger();
        QCOMPARE(spy.size(), 1);
    }

    void navigationBar()
    {
        std::unique_ptr<TForm1> form(make());
        auto *panel = form->findChild<QFrame *>(QStringLiteral("Panel1"));
        QVERIFY(panel);
        QCOMPARE(panel->size(), QSize(201, 22));
        // Each button is 33 pixels wide but starts less than that after its neighbour, so they
        // overlap: the first ends at 33 and the second starts at 30, the second ends at 63 and the
        // third starts at 62. The last ends at 159, inside the 201 pixels of the panel.
        const struct { const char *name; int left; QAction *action; } buttons[] = {
            {"SpeedButton7", 0, form->Action2}, {"SpeedButton8", 30, form->Action1},
            {"SpeedButton9", 62, form->Action5}, {"SpeedButton10", 94, form->Action3},
            {"SpeedButton11", 126, form->Action4},
        };
        for (const auto &b : buttons) {
            auto *button = panel->findChild<QToolButton *>(QLatin1String(b.name));
            QVERIFY2(button, b.name);
            QCOMPARE(button->geometry(), QRect(b.left, 0, 33, 22));
            QVERIFY(button->autoRaise());
            QVERIFY2(!button->icon().isNull(), b.name);
            // Cuts the action off from its effect, as in menuEntriesRunTheirActions, so that
            // clicking the door does not close the window before the remaining checks.
            QObject::disconnect(b.action, &QAction::triggered, nullptr, nullptr);
            QSignalSpy spy(b.action, &QAction::triggered);
            button->click();
            QCOMPARE(spy.size(), 1);
        }
        // The picture's bottom-left colour is transparent.
        const QImage back = form->SpeedButton7->icon().pixmap(QSize(33, 14)).toImage();
        QCOMPARE(qAlpha(back.pixel(0, back.height() - 1)), 0);

        // The ramp: teal at the top, white at the bottom.
        auto *ramp = panel->findChild<GradientRamp *>();
        QVERIFY(ramp);
        // grab() renders the widget into a pixmap, so the window need not be on screen.
        const QImage strip = ramp->grab().toImage();
        QCOMPARE(QColor(strip.pixel(100, 0)), QColor(0, 128, 128));
        QCOMPARE(QColor(strip.pixel(100, strip.height() - 1)), QColor(255, 255, 255));
        // Fits a straight blend from teal to white over 255 steps: red is 101, green and blue are
        // 128 + 127 * 101 / 255, about 178.
        QCOMPARE(GradientRamp::stepColor(101), QColor(101, 178, 178));
    }

    void toolBarsFloatAndDock()
    {
        std::unique_ptr<TForm1> form(make());
        // Reads just the settings of the bars, on a window that is not shown; look_test.cpp does
        // the dragging.
        for (QToolBar *bar : {form->ToolBar1, form->ToolBar2}) {
            QVERIFY(bar->isMovable());
            QVERIFY(bar->isFloatable());
            QCOMPARE(form->toolBarArea(bar), Qt::TopToolBarArea);
        }
    }

    void treeAndStatusBar()
    {
        std::unique_ptr<TForm1> form(make());
        OutlineTreeView *tree = form->TreeView1();
        QCOMPARE(tree->indentation(), 19);
        QVERIFY(tree->rootIsDecorated());
        QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
        form->show(); // the outline takes its width with the window's layout
        // Retried because the layout settles some time after show().
        QTRY_COMPARE(tree->width(), 193);
        QVERIFY(form->statusBar()->isSizeGripEnabled());
        QVERIFY(form->statusBar()->currentMessage().isEmpty());
    }

    // An entry text is shown as written, also when it looks like markup.
    void tooltipShowsEntryTextLiterally()
    {
        // Taken as rich text, this would lose its tags and turn the img into a picture, so the
        // text read back would differ.
        const QByteArray markup = "<b>X</b> <img src=\"/dev/zero\"> una entrada larga que no cabe en el árbol";
        // A course of its own, since the shared one is used by the other tests. It is declared
        // before the window and so is deleted after it.
        CourseFixture hostile;
        hostile.writeCourse({markup});
        TForm1Parts parts;
        parts.courseFolder = hostile.path();
        parts.view = new RecordingPageView;
        std::unique_ptr<TForm1> form(new TForm1(std::move(parts)));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        OutlineTreeView *tree = form->TreeView1();
        // The outline loads when the tree takes the focus, so the next line waits for its single
        // row before asking where that row is.
        tree->setFocus();
        QTRY_COMPARE(tree->model()->rowCount(), 1);
        const QRect row = tree->visualRect(tree->model()->index(0, 0));
        // Sent straight to the viewport, so the test depends neither on the pointer nor on the
        // hover delay. The event carries the same point twice, in viewport and in screen
        // coordinates.
        QHelpEvent help(QEvent::ToolTip, row.center(), tree->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(tree->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // The tooltip is read back the way a rich-text label would show it: escaped markup comes
        // out as the original characters, and unescaped markup would not.
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), QString::fromUtf8(markup));
        // The tooltip is shared by the whole application and would otherwise linger into the next
        // test.
        QToolTip::hideText();
    }

    void contextMenuIsDisabled()
    {
        std::unique_ptr<TForm1> form(make());
        QCOMPARE(entries(form->PopupMenu1), (QStringList{"&Copy", "Cu&t", "&Paste"}));
        // In the order of the menu entries above, as the loop pairs them by position.
        const QList<QKeySequence> keys = {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_X),
                                          QKeySequence(Qt::CTRL | Qt::Key_V)};
        for (int i = 0; i < 3; ++i) {
            QAction *a = form->PopupMenu1->actions().at(i);
            QVERIFY(!a->isEnabled());
            QCOMPARE(a->shortcut(), keys.at(i));
        }
        // With this policy Qt emits a signal on a right click instead of opening a menu of the
        // widget's own.
        QCOMPARE(form->HTML1()->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void closePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Archivo > Cerrar") << "menu";
        QTest::newRow("Cerrar button") << "toolbutton";
        QTest::newRow("door button") << "door";
        QTest::newRow("window frame") << "frame";
    }
    void closePaths()
    {
        QFETCH(QString, path);
        // A guarded pointer and not a unique_ptr, because the window deletes itself after closing
        // and a second owner would delete it again.
        QPointer<TForm1> form = make();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        if (path == QLatin1String("menu"))
            form->findChild<QAction *>(QStringLiteral("Cerrar1"))->trigger();
        else if (path == QLatin1String("toolbutton"))
            form->ToolButton8->click();
        else if (path == QLatin1String("door"))
            form->SpeedButton11->click();
        else
            form->close();
        QVERIFY(!form->isVisible());
        // The window is hidden by now but still exists, as its deletion waits for the event loop.
        // That makes this call valid, and the retry below lets the loop run.
        form->Action4Execute(); // a second request while closing is harmless
        QTRY_VERIFY(form.isNull());
        QVERIFY(reports.isEmpty());
    }

    void presentationBeforeMainWindow()
    {
        // Starts as true, so the test also fails if the callback does not run.
        bool mainVisibleDuringPresentation = true;
        int created = 0;
        TForm1Parts parts;
        TForm1 *formPtr = nullptr;
        parts.presentation = [&](int &, QWidget *parent) -> QDialog * {
            ++created;
            return new SelfClosingDialog(parent, [&] {
                // The window system has not been asked to show the main window yet.
                mainVisibleDuringPresentation = formPtr->windowHandle() && formPtr->windowHandle()->isVisible();
            });
        };
        std::unique_ptr<TForm1> form(make(nullptr, std::move(parts)));
        // Has to be set before show(): the callback looks at the window through this pointer while
        // the presentation is up.
        formPtr = form.get();
        form->show();
        // Checked without waiting, so the presentation must have been created inside show()
        // itself.
        QCOMPARE(created, 1);
        QVERIFY(!mainVisibleDuringPresentation);
        QCOMPARE(form->ShowPresentation, 1);
        // A second show stands for the window coming back later, which must not bring the
        // presentation again.
        form->hide();
        form->show();
        QCOMPARE(created, 1); // created once
    }

    void presentationSkippedWhenItFailed()
    {
        bool shown = false;
        TForm1Parts parts;
        parts.presentation = [&](int &flag, QWidget *parent) -> QDialog * {
            // Zero reports failure through the reference. The factory still returns a dialog, so
            // the test proves that the window goes by the flag and not by the pointer.
            flag = 0;
            return new SelfClosingDialog(parent, [&] { shown = true; });
        };
        std::unique_ptr<TForm1> form(make(nullptr, std::move(parts)));
        form->show();
        QVERIFY(!shown);
        QCOMPARE(form->ShowPresentation, 0);
    }

    void modalWindowsReturnToPage_data()
    {
        QTest::addColumn<bool>("editor");
        QTest::newRow("editor") << true;
        QTest::newRow("about") << false;
    }
    void modalWindowsReturnToPage()
    {
        QFETCH(bool, editor);
        int opened = 0;
        TForm1Parts parts;
        // One factory serves both rows; `editor` decides which of the two parts receives it and
        // which action is triggered.
        auto factory = [&](QWidget *parent) -> QWidget * {
            ++opened;
            return new SelfClosingDialog(parent);
        };
        (editor ? parts.editor : parts.about) = factory;
        RecordingPageView *view = nullptr;
        std::unique_ptr<TForm1> form(make(&view, std::move(parts)));
        // Called by hand because the window is not shown here, so the tree gets no focus to load
        // the outline.
        form->TreeView1Enter();
        form->ReturnToPage(2); // "Tres", inside the closed chapter "Uno"
        // Drops the requests made so far, so that the first one left is the one made when the
        // modal window closes.
        view->requests.clear();
        (editor ? form->Action5 : form->Action6)->trigger();
        (editor ? form->Action5 : form->Action6)->trigger();
        QCOMPARE(opened, 2); // a new window each time
        // value(0) gives an empty string if nothing was requested, so a missing return to the page
        // fails the comparison instead of reading past the list.
        QCOMPARE(view->requests.value(0), QStringLiteral("file:///doc/p2.htm"));
        QCOMPARE(form->selectedIndex(), 2);
    }

    void aboutOnF1()
    {
        std::unique_ptr<TForm1> form(make());
        QCOMPARE(form->Action6->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void restoreOnlyWhenMinimised()
    {
        std::unique_ptr<TForm1> form(make());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // On a window that is not minimised, the call must leave it as it is.
        form->RestoreInstance();
        QVERIFY(!form->isMinimized());
        form->showMinimized();
        // The window system minimises and restores with a delay, so both changes are awaited.
        QTRY_VERIFY(form->isMinimized());
        form->RestoreInstance();
        QTRY_VERIFY(!form->isMinimized());
        QVERIFY(form->isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
