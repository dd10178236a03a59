// The main window remembers where the reader left off in a course and offers it back once the
// course is loaded at the next start: the entry, its page and the page's scroll position.
#include "bookmarkswindow.h"
#include "continuebar.h"
#include "coursefixture.h"
#include "errorreport.h"
#include "fonts.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "recordingpageview.h"
#include "readingstore.h"
#include "readmarkdelegate.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavenor;

class ReadingMemoryTest : public QObject {
    Q_OBJECT

    CourseFixture course;
    QTemporaryDir stateFolder;
    QStringList reports;
    QPointer<TForm1> form;
    RecordingPageView *view = nullptr;

    // Starts the window as the program does and waits for the first load of the course.
    void start()
    {
        view = new RecordingPageView;
        TForm1Parts parts;
        parts.courseFolder = course.path();
        parts.view = view;
        parts.readingFolder = stateFolder.path();
        form = new TForm1(std::move(parts));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTRY_COMPARE(form->selectedIndex(), 0);
    }

    void quit()
    {
        form->close();
        QTRY_VERIFY(form.isNull());
    }

    // Opens the entry's chapter and shows its page, as the reader's clicks do.
    void read(int entry)
    {
        const QModelIndex index = form->outline().indexAt(entry);
        form->TreeView1()->expand(index.parent());
        form->TreeView1()->setCurrentIndex(index);
        form->TreeView1Click();
        QCOMPARE(view->requests.last(), QStringLiteral("file:///doc/p%1.htm").arg(entry));
    }

    reading::ContinueBar *bar() const { return form->findChild<reading::ContinueBar *>(); }
    QString offered() const
    {
        return bar()->isVisible() ? bar()->findChild<QLabel *>(QStringLiteral("ContinueText"))->text() : QString();
    }

    // Answers the next bookmark name question with `name` (or cancels it), once it is up.
    void answerName(const QString &name, bool accept = true)
    {
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll, name, accept] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->deleteLater();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Añadir marcador"));
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->setTextValue(name);
            dialog->accept();
        });
        poll->start(5);
    }

    QTreeWidget *bookmarkList() const
    {
        auto *window = form->findChild<reading::BookmarksWindow *>();
        return window && window->isVisible() ? window->findChild<QTreeWidget *>(QStringLiteral("BookmarkList")) : nullptr;
    }
    QStringList listed() const
    {
        QStringList texts;
        for (int i = 0; QTreeWidget *list = bookmarkList(); ++i) {
            if (i >= list->topLevelItemCount())
                break;
            texts.append(list->topLevelItem(i)->text(0));
        }
        return texts;
    }
    // A key to the widget with the focus; the window's shortcuts are sent to the window, where
    // the test's key events meet them.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        if (mods & Qt::ControlModifier) {
            // The offscreen platform does not give the window back its activation after a dialog.
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form));
            target = form;
        }
        QTest::keyClick(target, Qt::Key(k), mods);
    }

private slots:
    void initTestCase()
    {
        installFontSubstitutes();
        ErrorReport::setSink([this](const QString &t) { reports.append(t); });
    }

    void init()
    {
        course.writeCourse({"Uno", "\tDos", "\tTres", "Cuatro"});
        QDir(stateFolder.path()).removeRecursively();
        reports.clear();
    }

    void cleanup()
    {
        delete form;
    }

    void offersTheLastPlaceAndGoesBackThere()
    {
        start();
        QVERIFY(!bar()->isVisible()); // a first start has nothing to offer
        QVERIFY(!form->Continuar1->isEnabled());
        read(1);
        read(3);
        read(2);
        view->scrollY = 640; // the reader scrolled down the page
        quit();

        start();
        QCOMPARE(offered(), QStringLiteral("Continuar donde lo dejó: Tres"));
        QCOMPARE(view->requests, QStringList{QStringLiteral("file:///doc/present.htm")}); // an offer only
        QVERIFY(form->Continuar1->isEnabled());
        QTest::mouseClick(bar()->findChild<QPushButton *>(QStringLiteral("ContinueButton")), Qt::LeftButton);
        QCOMPARE(view->requests.last(), QStringLiteral("file:///doc/p2.htm"));
        QCOMPARE(form->selectedIndex(), 2);
        QVERIFY(!bar()->isVisible());
        QCOMPARE(view->scrollY, 0); // not before the page has arrived
        emit view->loadFinished(true);
        QCOMPARE(view->scrollY, 640);
        QVERIFY(reports.isEmpty());
    }

    // The course changed since: the offer follows the page to the entry that names it now, or
    // is not made when no entry does.
    void offerFollowsTheCourse_data()
    {
        QTest::addColumn<QByteArray>("pages");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<int>("entry");
        QTest::newRow("unchanged") << QByteArray("p0.htm\r\np1.htm\r\np2.htm\r\np3.htm\r\n")
                                   << "Continuar donde lo dejó: Tres" << 2;
        QTest::newRow("moved to another entry") << QByteArray("p0.htm\r\np1.htm\r\nnuevo.htm\r\np2.htm\r\n")
                                                << "Continuar donde lo dejó: Cuatro" << 3;
        QTest::newRow("gone") << QByteArray("p0.htm\r\np1.htm\r\nnuevo.htm\r\notro.htm\r\n") << QString() << -1;
    }
    void offerFollowsTheCourse()
    {
        QFETCH(QByteArray, pages);
        QFETCH(QString, offer);
        QFETCH(int, entry);
        start();
        read(2);
        quit();
        course.write(QStringLiteral("paginas.txt"), pages);
        start();
        QCOMPARE(offered(), offer);
        QCOMPARE(form->Continuar1->isEnabled(), entry >= 0);
        form->Continuar1->trigger();
        if (entry >= 0) {
            QCOMPARE(form->selectedIndex(), entry);
            QCOMPARE(view->requests.last(), QStringLiteral("file:///doc/p2.htm"));
        } else {
            QCOMPARE(view->requests, QStringList{QStringLiteral("file:///doc/present.htm")});
        }
    }

    void forgettingRemovesTheState_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Olvidar") << true;
        QTest::newRow("Cancelar") << false;
    }
    void forgettingRemovesTheState()
    {
        QFETCH(bool, confirm);
        start();
        read(3);
        quit();
        const reading::ReadingStore store(stateFolder.path(), course.path());
        QVERIFY(QFile::exists(store.filePath()));
        start();
        QTimer::singleShot(0, this, [confirm] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("¿Olvidar dónde dejó la lectura de este curso?"));
            for (QAbstractButton *b : box->buttons())
                if (b->text() == (confirm ? QStringLiteral("Olvidar") : QStringLiteral("Cancelar")))
                    b->click();
        });
        form->Olvidar1->trigger();
        QCOMPARE(QFile::exists(store.filePath()), !confirm);
        QCOMPARE(bar()->isVisible(), !confirm);
        if (confirm) {
            quit(); // nothing was shown since: nothing is written back
            QVERIFY(!QFile::exists(store.filePath()));
        }
    }

    // Ctrl+D bookmarks the page on show under a name the reader may change; Ctrl+B lists the
    // bookmarks, Enter goes to one, F2 renames it, Supr deletes it, and all of it is kept.
    void bookmarksByKeyboard()
    {
        start();
        read(3);
        answerName(QStringLiteral("Repasar"));
        key(Qt::Key_D, Qt::ControlModifier);
        read(1);
        answerName({}, false); // cancelled: nothing added
        key(Qt::Key_D, Qt::ControlModifier);
        answerName(QStringLiteral("Dos")); // the entry's own title, as offered
        key(Qt::Key_D, Qt::ControlModifier);
        key(Qt::Key_B, Qt::ControlModifier);
        QTRY_VERIFY(bookmarkList());
        QCOMPARE(listed(), (QStringList{QStringLiteral("Dos"), QStringLiteral("Repasar")})); // course order
        QCOMPARE(bookmarkList()->window()->focusWidget(), bookmarkList());

        QTest::keyClick(bookmarkList(), Qt::Key_Down);
        QTest::keyClick(bookmarkList(), Qt::Key_Return);
        QCOMPARE(view->requests.last(), QStringLiteral("file:///doc/p3.htm"));
        QCOMPARE(form->selectedIndex(), 3);

        form->Marcadores1->trigger();
        bookmarkList()->setCurrentItem(bookmarkList()->topLevelItem(0));
        QTest::keyClick(bookmarkList(), Qt::Key_F2);
        auto *editor = bookmarkList()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("Dos, otra vez"));
        const QStringList before = view->requests;
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(listed(), (QStringList{QStringLiteral("Dos, otra vez"), QStringLiteral("Repasar")}));
        QCOMPARE(view->requests, before); // the Return that ended the rename went nowhere
        bookmarkList()->setCurrentItem(bookmarkList()->topLevelItem(1));
        QTest::keyClick(bookmarkList(), Qt::Key_Delete);
        QCOMPARE(listed(), QStringList{QStringLiteral("Dos, otra vez")});
        quit();

        start();
        form->Marcadores1->trigger();
        QCOMPARE(listed(), QStringList{QStringLiteral("Dos, otra vez")});
    }

    // A bookmark whose page the course no longer has is listed as such and cannot be followed.
    void bookmarkOfAPageThatWent()
    {
        start();
        read(2);
        answerName(QStringLiteral("Tres"));
        form->AnadirMarcador1->trigger();
        quit();
        course.write(QStringLiteral("paginas.txt"), "p0.htm\r\np1.htm\r\notra.htm\r\np3.htm\r\n");
        start();
        form->Marcadores1->trigger();
        QCOMPARE(listed(), QStringList{QStringLiteral("Tres (la página ya no está en el curso)")});
        const QStringList before = view->requests;
        bookmarkList()->setCurrentItem(bookmarkList()->topLevelItem(0));
        QTest::keyClick(bookmarkList(), Qt::Key_Return);
        QCOMPARE(view->requests, before);
        QVERIFY(reports.isEmpty());
    }

    // The marks beside the entries: a read entry, and for a chapter how many of its entries are
    // read; "Siguiente no leída" and "Marcar como no leída"; kept across starts and following
    // their pages when the course changes.
    void readMarks()
    {
        course.writeCourse({"Uno", "\tDos", "\tTres", "\t\tTres.1", "Cuatro"});
        start();
        const auto shown = [&] {
            auto *marks = dynamic_cast<ReadMarkDelegate *>(form->TreeView1()->itemDelegate());
            QStringList all;
            for (int i = 0; i < form->outline().count(); ++i)
                all.append(marks->markOf(i));
            return all;
        };
        QCOMPARE(shown(), (QStringList{"", "", "", "", ""}));
        form->ReturnToPage(1); // shown without opening any chapter by hand
        form->ReturnToPage(3);
        const QString read = QStringLiteral("\u2713");
        QCOMPARE(shown(), (QStringList{"2/3", read, "1/1", read, ""}));

        form->TreeView1()->setCurrentIndex(form->outline().indexAt(1));
        form->SiguienteNoLeida1->trigger(); // after entry 1: entry 2 is the first unread
        QCOMPARE(form->selectedIndex(), 2);
        QCOMPARE(view->requests.last(), QStringLiteral("file:///doc/p2.htm"));
        form->SiguienteNoLeida1->trigger(); // entry 3 is read: on to 4
        QCOMPARE(form->selectedIndex(), 4);
        form->TreeView1()->setCurrentIndex(form->outline().indexAt(3));
        form->MarcarNoLeida1->trigger();
        QCOMPARE(shown(), (QStringList{"2/3", read, read, "", read}));
        quit();

        // The pages moved one entry down: the marks go with them.
        course.write(QStringLiteral("paginas.txt"), "p0.htm\r\nnuevo.htm\r\np1.htm\r\np2.htm\r\np4.htm\r\n");
        start();
        QCOMPARE(shown(), (QStringList{"2/3", "", "1/1", read, read}));

        // Within a session, the reload on focus entry finds them moved again.
        course.write(QStringLiteral("paginas.txt"), "p0.htm\r\np1.htm\r\np2.htm\r\nnuevo.htm\r\np4.htm\r\n");
        form->TreeView1Enter();
        QCOMPARE(shown(), (QStringList{"2/3", read, read, "", read}));
        // And kept as they are when nothing changed.
        form->TreeView1Enter();
        QCOMPARE(shown(), (QStringList{"2/3", read, read, "", read}));
    }
};

QTEST_MAIN(ReadingMemoryTest)
#include "reading_memory_test.moc"
