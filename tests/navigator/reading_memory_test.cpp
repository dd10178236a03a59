// The main window remembers where the reader left off in a course and offers it back once the
// course is loaded at the next start: the entry, its page and the page's scroll position.
#include "continuebar.h"
#include "coursefixture.h"
#include "errorreport.h"
#include "fonts.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "recordingpageview.h"
#include "readingstore.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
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
};

QTEST_MAIN(ReadingMemoryTest)
#include "reading_memory_test.moc"
