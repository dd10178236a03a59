// Opens the search window on a course folder, types words into it and saves a picture of the
// window after a while: to look at the window as a reader sees it (under Xvfb, for example).
//
//   search_window_probe COURSE_FOLDER INDEX_ROOT WORDS PICTURE.png [MILLISECONDS]

#include "coursefiles.h"
#include "coursesearch.h"
#include "outlinestore.h"
#include "searchwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace tavenor;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s COURSE_FOLDER INDEX_ROOT WORDS PICTURE.png [MILLISECONDS]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    course::OutlineStore outline;
    course::openIndex(folder)(outline);
    QStringList pages;
    course::loadPages(folder, pages);

    search::SearchWindow window(folder, search::outlineItems(outline), pages, nullptr,
                                QString::fromLocal8Bit(argv[2]));
    QObject::connect(&window, &search::SearchWindow::pageChosen, [](int entry, const QStringList &words) {
        std::printf("chosen: entry %d, words %s\n", entry, words.join(u',').toUtf8().constData());
    });
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("SearchField"))->setText(QString::fromLocal8Bit(argv[3]));
    QTimer::singleShot(argc > 5 ? std::atoi(argv[5]) : 1500, [&] {
        window.screen()->grabWindow(window.winId()).save(QString::fromLocal8Bit(argv[4]));
        app.quit();
    });
    return app.exec();
}
