#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace tavenor {

// What a page's script asks the reader: an alert, a confirmation, a prompt, or the question
// before leaving a page that asks for it. The page's text is shown as plain text in a box that
// scrolls, and the dialog is never larger than the screen, however long the text.
class ScriptDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Alert, Confirm, Prompt, Leave };

    ScriptDialog(Kind kind, const QString &text, QWidget *parent, const QString &value = {});

    // The text shown, and the prompt's answer.
    QString text() const;
    QString value() const;

private:
    QPlainTextEdit *m_text = nullptr;
    QLineEdit *m_value = nullptr;
};

} // namespace tavenor
