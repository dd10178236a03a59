#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QKeyEvent;

namespace tavenor {

class TGradBtn;

// The About window: the product name in large green letters and the gradient
// button "Aceptar", which closes it. Opened modally:
//   TForm2 form(this); form.exec();
// The button click, Enter on the button and the close box close it; Escape
// does not. Closing hides the window.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    QFrame *Panel1;
    QLabel *Label1;
    TGradBtn *GradBtn1;

    // Closes the window, which ends its modal run.
    void GradBtn1Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace tavenor
