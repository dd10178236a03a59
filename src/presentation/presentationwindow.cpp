#include "presentationwindow.h"

#include "framehints.h"
#include "handler.h"
#include "mediaplayer.h"

#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>
#include <algorithm>

namespace tavenor {

namespace {

TForm4::MessageHook &messageHook()
{
    static TForm4::MessageHook hook;
    return hook;
}

QFrame *singleBorderPanel(const char *name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setLineWidth(1);
    panel->setFocusPolicy(Qt::NoFocus);
    return panel;
}

} // namespace

TForm4::TForm4(int &showPresentation, QWidget *parent)
    : TForm4(showPresentation, QStringLiteral("Present.avi"), parent)
{
}

TForm4::TForm4(int &showPresentation, const QString &fileName, QWidget *parent)
    : QDialog(parent),
      MediaPlayer1(new MediaPlayer(this)),
      Panel1(singleBorderPanel("Panel1", this)),
      Panel2(singleBorderPanel("Panel2", Panel1)),
      Timer1(new QTimer(this)),
      m_showPresentation(&showPresentation)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("ORVANEL"));
    // A title bar without system menu, minimise, maximise or close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(317, 220);

    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    MediaPlayer1->setFileName(fileName);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    Panel2->setGeometry(8, 8, 297, 201);
    Panel2->installEventFilter(this);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerInterval);
    connect(Timer1, &QTimer::timeout, this, guarded([this] { Timer1Timer(); }));
    Timer1->start();

    runHandler([this] { FormCreate(); });
}

TForm4::~TForm4()
{
    Timer1->stop();
    // The picture's surface lives in Panel2: let the player go first.
    MediaPlayer1->close();
    MediaPlayer1->setDisplay(nullptr);
}

void TForm4::setMessageHook(MessageHook hook) { messageHook() = std::move(hook); }

void TForm4::showPlayerMessage(const QString &text)
{
    if (messageHook()) {
        messageHook()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.exec();
}

void TForm4::FormCreate()
{
    m_playerFailed = 0;
    m_presentationTicks = 0;
    MediaPlayer1->setDeviceType(MediaPlayer::dtAutoSelect);
    OpenVideo();
}

void TForm4::OpenVideo()
{
    try {
        MediaPlayer1->open();
        MediaPlayer1->setTimeFormat(MediaPlayer::tfMilliseconds);
        const QString name = MediaPlayer1->fileName();
        if (name.isEmpty()) {
            setWindowTitle(QStringLiteral("Reproductor multimedia"));
        } else if (MediaPlayer::lowerExtension(name) == u".avi") {
            MediaPlayer1->setDisplay(Panel2);
            MediaPlayer1->setDisplayRect(QRect(0, 0, 297, 201));
        }
    } catch (...) {
        // Whatever went wrong, the user sees one short message and the
        // presentation is called off; the error's own text is not shown.
        m_presentationTicks = 2;
        showPlayerMessage(QStringLiteral("problema con el reproductor de video"));
        m_playerFailed = 1;
        *m_showPresentation = 0;
    }
}

void TForm4::FormShow()
{
    if (m_playerFailed == 1)
        return;
    MediaPlayer1->open();
    MediaPlayer1->play();
}

void TForm4::Timer1Timer()
{
    if (m_presentationTicks == 2) {
        if (MediaPlayer1->isOpen()) {
            MediaPlayer1->eject();
            MediaPlayer1->close();
        }
        Timer1->stop();
        done(QDialog::Accepted);
    } else {
        ++m_presentationTicks;
    }
}

void TForm4::FormKeyPress(QChar key)
{
    if (key == u'\r')
        m_presentationTicks = 2;
}

void TForm4::Panel2MouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        m_presentationTicks = 2;
}

void TForm4::reject()
{
}

void TForm4::centreOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // The outer size: the window manager's frame (known once it has framed
    // the window) around the client area.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize outer = size().grownBy(frame);
    const QPoint topLeft(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                         area.y() + std::max(0, (area.height() - outer.height()) / 2));
    if (windowHandle())
        windowHandle()->setFramePosition(topLeft);
    else
        move(topLeft);
}

void TForm4::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        requestTitleAndFrameOnly(this); // before the window is mapped
        centreOnScreen();
        m_centreOnFrame = true;
        runHandler([this] { FormShow(); });
    }
    QDialog::showEvent(event);
}

bool TForm4::event(QEvent *event)
{
    // The frame's size is known only once the window manager has framed the
    // window (by the time it is painted or activated): centre again then,
    // with the outer size.
    // (Events also arrive while the members are still being made, for the
    // children added then: the flag is read only for the two kinds above.)
    const bool onScreen = event->type() == QEvent::Paint || event->type() == QEvent::WindowActivate;
    if (onScreen && m_centreOnFrame && windowHandle() && !windowHandle()->frameMargins().isNull()) {
        m_centreOnFrame = false;
        centreOnScreen();
    }
    return QDialog::event(event);
}

void TForm4::keyPressEvent(QKeyEvent *event)
{
    QChar key;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = u'\r';
    else if (!event->text().isEmpty())
        key = event->text().front();
    if (!key.isNull())
        runHandler([this, key] { FormKeyPress(key); });
    event->accept();
}

bool TForm4::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel2
        && (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        runHandler([this, button = mouse->button()] { Panel2MouseDown(button); });
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavenor
