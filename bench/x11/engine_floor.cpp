// The page engine on its own, as the viewer sets it up: one window titled
// like the viewer's, showing the course's start page, and nothing else (no
// outline, no start-up message, no profile on disk). measure_viewer.sh times
// its start beside the viewer's: what the engine costs whatever the program
// around it does.
//
//   engine_floor PAGE.htm
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: engine_floor PAGE.htm\n", stderr);
        return 2;
    }
    // The viewer's own engine settings: frames composed in software, no OpenGL.
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("ORVANEL"));
    view.resize(644, 433);
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
