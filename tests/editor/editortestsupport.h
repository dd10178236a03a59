#pragma once

#include "editorwindow.h"
#include "errorreport.h"
#include "handler.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

namespace tavenor::test {

// One editor window in a fresh start folder, with the standard error report
// captured and its dialogs answered by the test instead of a user.
struct EditorFixture {
    QTemporaryDir folder;
    QPointer<TForm3> window;
    QStringList reports;

    // What the replaced dialogs answer, and what they were asked.
    TForm3::Answer answer = TForm3::Answer::No;
    int questions = 0;
    TForm3::Answer closingAnswer = TForm3::Answer::No; // before unsaved text is closed away
    int closingQuestions = 0;
    QString openName;  // empty: the dialog is cancelled
    QString saveName;  // empty: the dialog is cancelled
    QString askedFolder;
    QString proposedName;
    std::function<bool(TextAttributes &)> font = [](TextAttributes &) { return false; };
    TextAttributes fontShown;

    EditorFixture()
    {
        ErrorReport::setSink([this](const QString &text) { reports << text; });
        window = new TForm3(folder.path());
        window->askSaveChanges = [this] {
            ++questions;
            return answer;
        };
        window->askSaveBeforeClosing = [this] {
            ++closingQuestions;
            return closingAnswer;
        };
        window->getOpenFileName = [this](const QString &folder) {
            askedFolder = folder;
            return openName;
        };
        window->getSaveFileName = [this](const QString &folder, const QString &proposed) {
            askedFolder = folder;
            proposedName = proposed;
            return saveName;
        };
        window->getFont = [this](TextAttributes &a) {
            fontShown = a;
            return font(a);
        };
    }
    ~EditorFixture()
    {
        delete window;
        ErrorReport::setSink({});
    }
    EditorFixture(const EditorFixture &) = delete;
    EditorFixture &operator=(const EditorFixture &) = delete;

    // Runs a command as the window's controls do: an error goes to the report.
    void run(void (TForm3::*command)())
    {
        runHandler([this, command] { (window->*command)(); });
    }

    QTextEdit *edit() const { return window->richEdit(); }
    QString path(const QString &name) const { return folder.filePath(name); }

    template <typename T = QObject>
    T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no child named %s", name);
        return found;
    }
    QAction *action(const char *name) const { return child<QAction>(name); }
    QToolButton *button(const char *name) const { return child<QToolButton>(name); }

    void showAndFocus()
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        edit()->setFocus();
    }

    // Selects [from, to) of the text.
    void select(int from, int to)
    {
        QTextCursor c = edit()->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }
    void moveTo(int position) { select(position, position); }
    QString text() const { return edit()->toPlainText(); }
};

} // namespace tavenor::test
