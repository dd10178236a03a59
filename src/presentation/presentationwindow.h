#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QFrame;
class QTimer;

namespace tavenor {

class MediaPlayer;

// The opening presentation: plays "Present.avi" inside a framed panel and
// closes itself on a tick of its 8-second timer, at the third tick when the
// user does nothing, or at the first tick after Enter or a left click on the
// video. When the video cannot be opened at creation, a short message takes
// the presentation's place, the owner's show flag is cleared and the window
// is never shown.
//
// The owner creates the window once and shows it modally when the flag is
// still 1; afterwards the window is only hidden.
class TForm4 final : public QDialog {
    Q_OBJECT
public:
    static constexpr int TimerInterval = 8000;

    TForm4(int &showPresentation, QWidget *parent = nullptr);
    // The same with another video file (tests).
    TForm4(int &showPresentation, const QString &fileName, QWidget *parent = nullptr);
    ~TForm4() override;

    // Replaces the message box that tells the user the video failed (tests).
    // An empty function restores the box.
    using MessageHook = std::function<void(const QString &text)>;
    static void setMessageHook(MessageHook hook);

    int PlayerFailed() const { return m_playerFailed; }
    int PresentationTicks() const { return m_presentationTicks; }

    // Handlers, public so that tests can drive the timer without waiting.
    void FormCreate();
    void OpenVideo();
    void FormShow();
    void Timer1Timer();
    void FormKeyPress(QChar key);
    void Panel2MouseDown(Qt::MouseButton button);

    MediaPlayer *const MediaPlayer1;
    QFrame *const Panel1;
    QFrame *const Panel2;
    QTimer *const Timer1;

public slots:
    // Escape and the window system's close request do not end the
    // presentation; only the timer does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreOnScreen();
    static void showPlayerMessage(const QString &text);

    int *m_showPresentation;
    bool m_centreOnFrame = false; // re-centre once the frame is known
    int m_playerFailed = 0;
    int m_presentationTicks = 0;
};

} // namespace tavenor
