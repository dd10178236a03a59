#include "aboutwindow.h"

#include "fonts.h"
#include "gradbtn.h"
#include "gradbtnaccessible.h"
#include "handler.h"

#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QVBoxLayout>

namespace tavenor {

TForm2::TForm2(QWidget *parent)
    : QDialog(parent)
{
    installGradBtnAccessibility();
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Acerca de .."));
    // A sizeable window with the usual system menu, minimise and maximise boxes.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    move(319, 98);
    resize(forText(179), forText(164)); // the designed layout, grown with larger text

    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Text));
    setPalette(pal);
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPointSize(8);
    setFont(readerFont(formFont));

    // Panel1 fills the client area; the other controls sit at fixed places on it.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setLineWidth(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);

    Label1 = new QLabel(QStringLiteral("Tavenor"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont labelFont(QStringLiteral("Times New Roman"));
    labelFont.setPointSize(28);
    labelFont.setBold(true);
    Label1->setFont(readerFont(labelFont));
    QPalette labelPal = Label1->palette();
    labelPal.setColor(QPalette::WindowText, QColor(0, 128, 0)); // clGreen
    Label1->setPalette(labelPal);
    Label1->move(forText(32), forText(24));
    Label1->adjustSize();

    GradBtn1 = new TGradBtn(Panel1);
    GradBtn1->setObjectName(QStringLiteral("GradBtn1"));
    GradBtn1->setGeometry(forText(56), forText(120), forText(75), forText(25));
    GradBtn1->setCaption(QStringLiteral("Aceptar"));
    GradBtn1->setGradientStyle(gsElliptic);
    GradBtn1->setTextStyle(tsRaised);
    QFont buttonFont(QStringLiteral("Arial"));
    buttonFont.setPointSize(8);
    buttonFont.setBold(true);
    GradBtn1->setFont(readerFont(buttonFont));
    GradBtn1->setFontColor(clNavy);
    GradBtn1->setTabStop(true);
    GradBtn1->OnClick = [this](TGradBtn *) { GradBtn1Click(); };
    // The only control that takes the focus: it has it while the window is open.
    GradBtn1->setFocus(Qt::OtherFocusReason);
}

void TForm2::GradBtn1Click()
{
    close();
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // The window has no cancel button: Escape does nothing.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tavenor
