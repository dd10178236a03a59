// With a larger desktop font (15 points) the menu tool bar, the outline, the
// About window and the editor's menu band grow with their text: no caption
// is cut. (A font resolution set by QT_FONT_DPI, like QT_SCALE_FACTOR, makes
// the toolkit scale whole windows.)
#include "aboutwindow.h"
#include "coursefixture.h"
#include "editorwindow.h"
#include "fonts.h"
#include "gradbtn.h"
#include "mainwindow.h"
#include "outlinetreeview.h"
#include "recordingpageview.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace tavenor;

namespace {

// The caption's text fits in the button, and the button in its bar.
// The designed 8-point text, grown with the desktop's 15 points (to 12).
bool grown(const QWidget *w)
{
    return QFontInfo(w->font()).pointSizeF() >= 11.5;
}

QString cut(QToolButton *b)
{
    const QString text = b->text().remove(QLatin1Char('&'));
    const QFontMetrics m(b->font());
    if (b->height() < m.height() || b->width() < m.horizontalAdvance(text))
        return QStringLiteral("%1 %2x%3 for text %4x%5")
            .arg(text)
            .arg(b->width())
            .arg(b->height())
            .arg(m.horizontalAdvance(text))
            .arg(m.height());
    if (b->parentWidget() && !b->parentWidget()->rect().contains(b->geometry()))
        return text + QStringLiteral(" outside its bar");
    return {};
}

} // namespace

class TextSizeTest : public QObject {
    Q_OBJECT

    CourseFixture course;

private slots:
    void initTestCase()
    {
        installFontSubstitutes();
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("tavenor"), QStringLiteral("tavenor")).remove(QStringLiteral("outline/width"));
        course.writeCourse({"Uno", "\tDos", "Tres"});
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 15)); // as a desktop set to larger text gives it
        QVERIFY(textScale() >= 1.4);
    }

    void mainWindowGrows()
    {
        TForm1Parts parts;
        parts.courseFolder = course.path();
        parts.view = new RecordingPageView;
        TForm1 form(std::move(parts));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (QToolButton *b : {form.ToolButton1, form.ToolButton6, form.ToolButton7, form.ToolButton8}) {
            QVERIFY(grown(b));
            QVERIFY2(cut(b).isEmpty(), qPrintable(cut(b)));
        }
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_COMPARE(form.selectedIndex(), 0);
        OutlineTreeView *tree = form.TreeView1();
        QVERIFY(grown(tree));
        QVERIFY(tree->visualRect(form.outline().indexAt(0)).height() >= QFontMetrics(tree->font()).height());
    }

    void aboutWindowGrows()
    {
        TForm2 about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto *button = about.findChild<TGradBtn *>(QStringLiteral("GradBtn1"));
        QVERIFY(button);
        QVERIFY(grown(button));
        const QFontMetrics m(button->font());
        QVERIFY(button->width() >= m.horizontalAdvance(button->Caption()) + 8);
        QVERIFY(button->height() >= m.height() + 4);
        auto *label = about.findChild<QLabel *>(QStringLiteral("Label1"));
        QVERIFY(label->parentWidget()->rect().contains(label->geometry()));
        QVERIFY(label->geometry().bottom() < button->geometry().top());
    }

    void editorMenuBandGrows()
    {
        TForm3 editor(course.path());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        for (const char *name : {"ToolButton1", "ToolButton2", "ToolButton3"}) {
            auto *b = editor.findChild<QToolButton *>(QLatin1String(name));
            QVERIFY(b);
            QVERIFY(grown(b));
            QVERIFY2(cut(b).isEmpty(), qPrintable(cut(b)));
        }
    }
};

QTEST_MAIN(TextSizeTest)

#include "text_size_test.moc"
