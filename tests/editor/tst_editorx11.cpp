// The editor window on a real X server with a window manager, driven by real
// X input (xdotool, which types through XTest): the font dialog, the file
// dialogs, the look of the selection while the window is inactive and the
// question before unsaved text is closed away.
#include "editorwindow.h"
#include "errorreport.h"
#include "fontdialog.h"
#include "fonts.h"
#include "handler.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace tavenor;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Real key presses to the window that has the X input focus.
void keys(const QStringList &names)
{
    run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                               QStringLiteral("30")} + names);
}

void type(const QString &text)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                    QStringLiteral("30"), text});
}

// A real click at the centre of `widget` (at its left end for a check box,
// whose label may not fill it).
void click(QWidget *widget)
{
    const QPoint local = qobject_cast<QCheckBox *>(widget)
                             ? QPoint(8, widget->height() / 2)
                             : widget->rect().center();
    const QPoint at = widget->mapToGlobal(local);
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                    QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("click"), QStringLiteral("1")});
}

// A real click on `item` of the open `menu`.
void click(QMenu *menu, QAction *item)
{
    const QPoint at = menu->mapToGlobal(menu->actionGeometry(item).center());
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                    QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("click"), QStringLiteral("1")});
}

// Modal windows still open 10 s after their step.
int leftOpen = 0;

// Runs `step` once, from inside whatever event loop is spinning (a modal
// dialog's), as soon as a modal window of type T is up, active and has the
// keyboard focus; gives up after 20 s.
template <typename T>
void whenModal(std::function<void(T *)> step)
{
    auto *timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, started] {
        auto *modal = qobject_cast<T *>(QApplication::activeModalWidget());
        const bool ready = modal && modal->isVisible() && QApplication::activeWindow() == modal
                        && QApplication::focusWidget();
        if (!ready && started->elapsed() < 20000)
            return;
        timer->stop();
        timer->deleteLater();
        if (ready) {
            step(modal);
            // A dialog the keys did not close would hang the test: close it
            // and count it.
            QTimer::singleShot(10000, modal, [modal] {
                if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible()) {
                    ++leftOpen;
                    dialog->reject();
                }
            });
        } else if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            qWarning("the modal window never became active: %s (active: %s, focus: %s)",
                     dialog->metaObject()->className(),
                     QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none",
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
            dialog->reject();
        }
    });
    timer->start(50);
}

// Pixels of `image` whose colour is `colour` (to a small tolerance).
int countColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
                && qAbs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    return n;
}

} // namespace

class TestEditorX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void fontDialogRoundTrip_data();
    void fontDialogRoundTrip();
    void fileDialogsLeaveWindowActive_data();
    void fileDialogsLeaveWindowActive();
    void colouredSelectionWhileInactive();
    void menuButtonLosesHoverWhenDone();
    void closeRoutes_data();
    void closeRoutes();

private:
    void showEditor();

    QProcess m_wm;
    QTemporaryDir m_folder;
    QPointer<TForm3> m_window;
    QStringList m_reports;
};

void TestEditorX11::initTestCase()
{

    installFontSubstitutes();
    m_wm.start(QStringLiteral("openbox"), {});
    QVERIFY(m_wm.waitForStarted());
    QTest::qWait(500);
    ErrorReport::setSink([this](const QString &text) { m_reports << text; });
}

void TestEditorX11::cleanupTestCase()
{
    ErrorReport::setSink({});
    m_wm.terminate();
    m_wm.waitForFinished(5000);
}

void TestEditorX11::init()
{
    m_reports.clear();
    m_window = new TForm3(m_folder.path());
}

void TestEditorX11::cleanup()
{
    delete m_window;
    QCOMPARE(leftOpen, 0);
}

void TestEditorX11::showEditor()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                    QString::number(m_window->winId())});
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->richEdit()));
}

void TestEditorX11::fontDialogRoundTrip_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<qreal>("size"); // what the text has afterwards
    QTest::addColumn<int>("style");
    // Enter confirms; End first would change the colour were the focus in
    // the colour list.
    QTest::newRow("Enter, nothing changed") << "enter" << 8.0 << int(TextAttributes::Bold);
    QTest::newRow("End, Enter") << "end-enter" << 8.0 << int(TextAttributes::Bold);
    QTest::newRow("OK clicked, nothing changed") << "click-ok" << 8.0 << int(TextAttributes::Bold);
    QTest::newRow("size typed: only the size changes") << "size" << 14.0 << int(TextAttributes::Bold);
    QTest::newRow("underline ticked: only that bit") << "underline" << 8.0
                                                     << int(TextAttributes::Bold | TextAttributes::Underline);
    QTest::newRow("Escape cancels") << "escape" << 8.0 << int(TextAttributes::Bold);
}

// A fresh document in the window's font ("MS Sans Serif", which is not
// installed), typed, selected and made bold: the font dialog opens on those
// attributes and gives back only what was changed in it.
void TestEditorX11::fontDialogRoundTrip()
{
    QFETCH(QString, how);
    QFETCH(qreal, size);
    QFETCH(int, style);
    showEditor();
    type(QStringLiteral("hola mundo"));
    QTRY_COMPARE(m_window->richEdit()->toPlainText(), QStringLiteral("hola mundo"));
    keys({QStringLiteral("ctrl+e")});
    QTRY_VERIFY(m_window->richEdit()->textCursor().hasSelection());
    runHandler([this] { m_window->Action15Execute(); });
    const TextAttributes before = m_window->selectionAttributes();
    QCOMPARE(before.name, QStringLiteral("MS Sans Serif"));
    QCOMPARE(before.style, int(TextAttributes::Bold));

    QString shownFamily;
    bool shownBold = false;
    whenModal<FontDialog>([&](FontDialog *d) {
        shownFamily = d->selectedFont().family();
        shownBold = d->selectedFont().bold();
        if (how == QLatin1String("enter")) {
            keys({QStringLiteral("Return")});
        } else if (how == QLatin1String("end-enter")) {
            keys({QStringLiteral("End"), QStringLiteral("Return")});
        } else if (how == QLatin1String("click-ok")) {
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
                if (b->text().remove(u'&') == QLatin1String("OK"))
                    click(b);
        } else if (how == QLatin1String("size")) {
            for (QLineEdit *edit : d->fontChooser()->findChildren<QLineEdit *>())
                if (edit->validator() && !edit->isReadOnly())
                    click(edit); // the size
            keys({QStringLiteral("ctrl+a")});
            type(QStringLiteral("14"));
            keys({QStringLiteral("Return")});
        } else if (how == QLatin1String("underline")) {
            for (QAbstractButton *b : d->fontChooser()->findChildren<QAbstractButton *>())
                if (b->text().remove(u'&') == QLatin1String("Underline"))
                    click(b);
            keys({QStringLiteral("Return")});
        } else {
            keys({QStringLiteral("Escape")});
        }
    });
    runHandler([this] { m_window->Action11Execute(); });

    // The dialog showed the face the name stands for, in bold.
    QCOMPARE(shownFamily, QStringLiteral("Liberation Sans"));
    QVERIFY(shownBold);
    QVERIFY(!QApplication::activeModalWidget());
    const TextAttributes after = m_window->selectionAttributes();
    QCOMPARE(after.name, QStringLiteral("MS Sans Serif"));
    QCOMPARE(after.size, size);
    QCOMPARE(after.style, style);
    QCOMPARE(after.color, before.color);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->richEdit()));
    QVERIFY(m_reports.isEmpty());
}

void TestEditorX11::fileDialogsLeaveWindowActive_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("Open") << false;
    QTest::newRow("Save As") << true;
}

// A name typed into the dialog that matches existing files brings up the
// name completer; Enter takes the name. Afterwards the editor is the active
// window again: nothing of the dialog is left on screen, Ctrl+E selects and
// the selection is painted as active.
void TestEditorX11::fileDialogsLeaveWindowActive()
{
    QFETCH(bool, save);
    for (const char *name : {"notas1.rtf", "notas2.rtf"}) {
        QFile file(QDir(m_folder.path()).filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1 notas\\par}");
    }
    showEditor();
    type(QStringLiteral("texto"));
    QTRY_COMPARE(m_window->richEdit()->toPlainText(), QStringLiteral("texto"));

    whenModal<QFileDialog>([](QFileDialog *) {
        keys({QStringLiteral("ctrl+a")});
        type(QStringLiteral("notas1.rtf"));
        QTest::qWait(300); // let the completer come up
        keys({QStringLiteral("Return")});
    });
    runHandler([this, save] {
        if (save)
            m_window->Action4Execute();
        else
            m_window->Action2Execute();
    });
    QCOMPARE(m_window->windowTitle(), QDir(m_folder.path()).filePath(QStringLiteral("notas1.rtf")));
    QVERIFY(m_reports.isEmpty());

    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_window.data()));
    QTest::qWait(200);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(w == m_window || !w->isVisible(), w->metaObject()->className());
    QVERIFY(!QApplication::activePopupWidget());

    keys({QStringLiteral("ctrl+e")});
    QTRY_VERIFY(m_window->richEdit()->textCursor().hasSelection());
    QTest::qWait(100);
    const QColor highlight = m_window->richEdit()->palette().color(QPalette::Active, QPalette::Highlight);
    QVERIFY(countColour(m_window->richEdit()->viewport()->grab().toImage(), highlight) > 50);
}

// Red text, selected, while the Confirm box of New is up: the editor is
// inactive, its selection is hidden and the text shows red as it is.
void TestEditorX11::colouredSelectionWhileInactive()
{
    showEditor();
    QTextCursor c(m_window->richEdit()->document());
    QTextCharFormat red;
    red.setForeground(QColor(Qt::red));
    red.setFontPointSize(20);
    c.insertText(QStringLiteral("rojo rojo rojo"), red);
    keys({QStringLiteral("ctrl+e")});
    QTRY_VERIFY(m_window->richEdit()->textCursor().hasSelection());

    QImage inactive;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        QTest::qWait(200);
        inactive = m_window->richEdit()->viewport()->grab().toImage();
        click(box->button(QMessageBox::No));
    });
    runHandler([this] { m_window->Action1Execute(); });
    QVERIFY(!inactive.isNull());
    const QPalette p = m_window->richEdit()->palette();
    QVERIFY(countColour(inactive, Qt::red) > 50);
    QCOMPARE(countColour(inactive, p.color(QPalette::Active, QPalette::Highlight)), 0);
}

// "Archivo" clicked, "Nuevo" chosen from its menu, the Confirm box answered:
// the mouse is far from the button by then, which must not stay raised.
void TestEditorX11::menuButtonLosesHoverWhenDone()
{
    showEditor();
    auto *archivo = m_window->findChild<QToolButton *>(QStringLiteral("ToolButton1"));
    QVERIFY(archivo);
    bool answered = false;
    whenModal<QMessageBox>([&answered](QMessageBox *box) {
        answered = true;
        click(box->button(QMessageBox::No));
    });
    // The menu runs a loop of its own: "Nuevo" is clicked from inside it.
    auto *menuUp = new QTimer(this);
    connect(menuUp, &QTimer::timeout, this, [menuUp, archivo] {
        QMenu *menu = archivo->menu();
        if (!menu->isVisible())
            return;
        menuUp->stop();
        menuUp->deleteLater();
        QAction *nuevo = menu->actions().value(0);
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(nuevo).center());
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                        QString::number(at.x()), QString::number(at.y()),
                                        QStringLiteral("click"), QStringLiteral("1")});
    });
    menuUp->start(50);
    QTimer::singleShot(0, this, [archivo] { click(archivo); });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QTRY_VERIFY(!archivo->menu()->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_window.data()));
    QVERIFY(!archivo->rect().contains(archivo->mapFromGlobal(QCursor::pos())));
    QTRY_VERIFY(!archivo->underMouse());
    QVERIFY(m_reports.isEmpty());
}

void TestEditorX11::closeRoutes_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("typed");   // unsaved text in the window
    QTest::addColumn<QString>("answer"); // to the question, if one comes
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<bool>("saved");   // the text is in the document's file
    for (const char *route : {"close button", "&Cerrar", "Salir"}) {
        const QByteArray tag(route);
        const QString r = QString::fromUtf8(route);
        QTest::newRow(tag + ", nothing typed") << r << false << QString() << false << false;
        QTest::newRow(tag + ", Yes") << r << true << QStringLiteral("yes") << false << true;
        QTest::newRow(tag + ", No") << r << true << QStringLiteral("no") << false << false;
        QTest::newRow(tag + ", Cancelar") << r << true << QStringLiteral("stay") << true << false;
    }
}

// Closing the window by each route: without unsaved text it closes at once;
// with it, "¿Desea salvar los cambios?" asks first, Yes saves to the file the
// caption names and closes, No closes, "Cancelar" keeps window and text.
void TestEditorX11::closeRoutes()
{
    QFETCH(QString, route);
    QFETCH(bool, typed);
    QFETCH(QString, answer);
    QFETCH(bool, stillOpen);
    QFETCH(bool, saved);
    const QString file = QDir(m_folder.path()).filePath(QStringLiteral("Editor de texto"));
    QFile::remove(file);
    // The pointer away from where the last row clicked: a move with --sync
    // to where it already is would wait for ever.
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("1"), QStringLiteral("1")});
    showEditor();
    if (typed) {
        type(QStringLiteral("mis notas"));
        QTRY_COMPARE(m_window->richEdit()->toPlainText(), QStringLiteral("mis notas"));
    }

    int questions = 0;
    QString caption, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Without unsaved text nothing answers: a question would keep the
    // window open and fail the test.
    const auto answerTheQuestion = [&](QMessageBox *box) {
        ++questions;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text().remove(u'&');
        if (answer == QLatin1String("yes")) {
            keys({QStringLiteral("Return")});
        } else {
            const QString label = answer == QLatin1String("no") ? QStringLiteral("No") : QStringLiteral("Cancelar");
            for (QAbstractButton *b : box->buttons())
                if (b->text().remove(u'&') == label)
                    click(b);
        }
    };
    if (typed)
        whenModal<QMessageBox>(answerTheQuestion);

    auto *archivo = m_window->findChild<QToolButton *>(QStringLiteral("ToolButton1"));
    if (route == QLatin1String("close button")) {
        keys({QStringLiteral("alt+F4")}); // the window manager's close
    } else if (route == QLatin1String("Salir")) {
        click(m_window->findChild<QToolButton *>(QStringLiteral("ToolButton14")));
    } else {
        auto *menuUp = new QTimer(this);
        connect(menuUp, &QTimer::timeout, this, [menuUp, archivo] {
            QMenu *menu = archivo->menu();
            if (!menu->isVisible())
                return;
            menuUp->stop();
            menuUp->deleteLater();
            click(menu, menu->actions().constLast()); // "&Cerrar"
        });
        menuUp->start(50);
        click(archivo);
    }

    if (stillOpen) {
        QTRY_VERIFY_WITH_TIMEOUT(questions == 1 && !QApplication::activeModalWidget(), 20000);
        QTest::qWait(300);
        QVERIFY(m_window && m_window->isVisible());
        QCOMPARE(m_window->richEdit()->toPlainText(), QStringLiteral("mis notas"));
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(!m_window, qPrintable(QStringLiteral("questions: %1, modal: %2").arg(questions).arg(QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "none")), 20000);
    }
    QCOMPARE(questions, typed ? 1 : 0);
    if (typed) {
        QCOMPARE(caption, QStringLiteral("Confirm"));
        QCOMPARE(text, QStringLiteral("¿Desea salvar los cambios?"));
        QCOMPARE(icon, QMessageBox::Question);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("No"), QStringLiteral("Yes")}));
    }
    QFile written(file);
    QCOMPARE(written.exists(), saved);
    if (saved) {
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("mis notas"));
    }
    QVERIFY(m_reports.isEmpty());
}

QTEST_MAIN(TestEditorX11)
#include "tst_editorx11.moc"
