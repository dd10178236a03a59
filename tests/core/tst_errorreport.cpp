// The standard error report shows what it is given as text.
#include "errorreport.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace tavenor;

class TestErrorReport : public QObject {
    Q_OBJECT

private slots:
    void markupFromACourseFileIsShownAsText()
    {
        const QString message = QStringLiteral("Invalid level (3) for item \"<b>X</b> <img src=\"/dev/zero\">\"");
        QString shown;
        // Starts as a value other than the expected PlainText, so the last comparison can hold
        // only if the label was read.
        Qt::TextFormat format = Qt::AutoText;
        // Set up before show() because the lambda has to run while the box is open: it reads the
        // label and then accepts the box, so shown and format are filled by the time the
        // comparisons are reached.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            shown = label->text();
            format = label->textFormat();
            box->accept();
        });
        ErrorReport::show(message);
        QCOMPARE(shown, message); // ends in a quote: no full stop
        QCOMPARE(format, Qt::PlainText);
    }
};

QTEST_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
