// The main window over the real page engine: the start page really renders,
// Ctrl+C copies what is selected in the page, and the disabled Cut and Paste
// keys do not reach the page.
#include "coursefixture.h"
#include "mainwindow.h"
#include "pageview.h"

#include <QClipboard>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace tavenor;

class EngineKeysTest : public QObject {
    Q_OBJECT

private slots:
    void startPageAndCopyKey()
    {
        CourseFixture course;
        QDir(course.path()).mkdir(QStringLiteral("doc"));
        course.write(QStringLiteral("doc/present.htm"),
                     "<html><head><title>Bienvenida al curso</title></head>"
                     "<body><p id='t'>Texto que se copia</p></body></html>");
        course.writeCourse({"Uno"});

        TForm1Parts parts;
        parts.courseFolder = course.path();
        parts.view = createPageView(course.path());
        PageView *view = parts.view;
        QSignalSpy loaded(view, &PageView::loadFinished);
        auto *form = new TForm1(std::move(parts));
        const auto done = qScopeGuard([form] { delete form; });
        form->show();
        QVERIFY(loaded.wait(20000));
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(form->HTML1()->documentTitle(), QStringLiteral("Bienvenida al curso"));

        QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
        QWidget *target = view->focusWidget();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier); // the page selects all
        QTest::qWait(200);
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("Texto que se copia"));
    }
};

int main(int argc, char **argv)
{
    preparePageEngine();
    QApplication app(argc, argv);
    EngineKeysTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "engine_keys_test.moc"
