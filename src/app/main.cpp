// Process entry: the command line, the course folder, one running copy per
// executable name, the main window, the event loop.
#include "aboutwindow.h"
#include "abandonedwork.h"
#include "blockedclose.h"
#include "commandline.h"
#include "democourse.h"
#include "editorwindow.h"
#include "error.h"
#include "exportmode.h"
#include "fonts.h"
#include "handler.h"
#include "instanceguard.h"
#include "mainwindow.h"
#include "pageview.h"
#include "presentationwindow.h"
#include "sessionbus.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>

#include <chrono>
#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <typeinfo>

namespace {

QString kindOf(const std::exception &e)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
}

int startupFailed(const QString &kind, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    QStringLiteral("%1: %2").arg(kind, message), QMessageBox::Ok);
    box.exec();
    return 1;
}

// The program reads the course from its current folder: change into the one
// the command line names (or the user's copy of the demo course) first.
void enterCourseFolder(const tavenor::CommandLine &line)
{
    QString folder = line.folder;
    if (line.demo)
        folder = tavenor::prepareDemoCourse(
            tavenor::installedDemoCourse(QCoreApplication::applicationDirPath()),
            tavenor::userDemoCourse());
    if (folder.isEmpty())
        return;
    if (!QFileInfo(folder).isDir())
        throw tavenor::Error(QStringLiteral("La carpeta del curso %1 no existe").arg(folder));
    if (!QDir::setCurrent(folder))
        throw tavenor::Error(QStringLiteral("No se puede abrir la carpeta del curso %1").arg(folder));
}

// Started from a terminal in a folder that holds no course: one line that
// says how to open one. The window then shows what it finds, as always.
void hintWhenNoCourse(const tavenor::CommandLine &line)
{
    if (!line.folder.isEmpty() || line.demo || QFileInfo::exists(QStringLiteral("indices.dat")))
        return;
    const QString hint = QStringLiteral("tavenor: la carpeta %1 no contiene un curso (no hay indices.dat); "
                                        "para abrir uno: tavenor CARPETA, o tavenor --demo para el de demostración\n")
                             .arg(QDir::currentPath());
    std::fputs(hint.toLocal8Bit().constData(), stderr);
}

// Once the main window has closed, the process ends within this time whatever is still at
// work (a page being parsed, a renderer that does not answer, a lookup): a window-less copy
// would keep the next start from showing anything.
constexpr std::chrono::milliseconds kExitDeadline{1500};

void endWithin(std::chrono::milliseconds deadline)
{
    std::thread([deadline] {
        std::this_thread::sleep_for(deadline);
        std::fflush(nullptr);
        std::_Exit(0);
    }).detach();
}

} // namespace

int main(int argc, char *argv[])
{
    // Read before the GUI starts, so that --help and --version need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const tavenor::CommandLine line = tavenor::CommandLine::parse(arguments);
    switch (line.action) {
    case tavenor::CommandLine::Action::Help:
    case tavenor::CommandLine::Action::Version:
        std::fputs(line.text.toLocal8Bit().constData(), stdout);
        return 0;
    case tavenor::CommandLine::Action::Usage:
        std::fputs(line.text.toLocal8Bit().constData(), stderr);
        return 2;
    case tavenor::CommandLine::Action::Run:
        break;
    }

    // Exporting from the command line shows no window at all, whatever display there is.
    const bool exporting = !line.exportPdf.isEmpty();
    if (exporting) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The terminal shows the export's progress, not the engine's start-up report.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext=false"));
    }
    tavenor::preparePageEngine();
    QApplication app(argc, argv);
    tavenor::keepSessionBusFromStarting();
    tavenor::installFontSubstitutes();
    QApplication::setApplicationVersion(QStringLiteral(TAVENOR_VERSION));

    // Named from the folder the command was given in, before entering the course.
    const QString exportTarget = exporting ? QFileInfo(line.exportPdf).absoluteFilePath() : QString();
    try {
        enterCourseFolder(line);
    } catch (const tavenor::Error &e) {
        if (exporting) {
            std::fputs(QStringLiteral("tavenor: %1\n").arg(e.message()).toLocal8Bit().constData(), stderr);
            return 1;
        }
        return startupFailed(QStringLiteral("Error"), e.message());
    }
    // An export is no second copy of the reader: it takes no part in the
    // single-copy guard, so it runs beside a window open on the same course.
    if (exporting)
        return tavenor::exportFromCommandLine(exportTarget, line.hasChapter, line.chapter);

    tavenor::InstanceGuard guard(tavenor::currentMutexName());
    if (!guard.tryAcquire()) {
        // A copy is running: hand over to it and leave without a window.
        tavenor::InstanceGuard::sendRestore(guard.name(), 10000);
        return 0;
    }

    QApplication::setApplicationName(QStringLiteral("Tavenor"));
    QApplication::setQuitOnLastWindowClosed(true);
    tavenor::BlockedCloseForwarder blockedClose;
    app.installNativeEventFilter(&blockedClose);
    hintWhenNoCourse(line);

    std::unique_ptr<tavenor::TForm1> form;
    try {
        const QString courseFolder = QDir::currentPath();
        tavenor::TForm1Parts parts;
        parts.courseFolder = courseFolder;
        parts.view = tavenor::createPageView(courseFolder);
        parts.presentation = [](int &showPresentation, QWidget *parent) -> QDialog * {
            return new tavenor::TForm4(showPresentation, parent);
        };
        parts.editor = [courseFolder](QWidget *parent) -> QWidget * {
            return new tavenor::TForm3(courseFolder, parent);
        };
        parts.about = [](QWidget *parent) -> QWidget * { return new tavenor::TForm2(parent); };
        form = std::make_unique<tavenor::TForm1>(std::move(parts));
        guard.listen([main = QPointer<tavenor::TForm1>(form.get())] {
            if (main)
                tavenor::runHandler([&] { main->RestoreInstance(); });
        });
        form->show();
        form->activateWindow(); // also where no window manager hands out the focus
    } catch (const tavenor::Error &e) {
        return startupFailed(QStringLiteral("Error"), e.message());
    } catch (const std::exception &e) {
        return startupFailed(kindOf(e), QString::fromLocal8Bit(e.what()));
    }

    // The window deletes itself when closed; the pointer must not do it again.
    tavenor::TForm1 *window = form.release();
    QObject::connect(window, &tavenor::TForm1::closed, &app, [&guard] {
        // The guard goes with the window: a second start then opens a window of its own
        // instead of handing over to a copy that is only finishing.
        guard.release();
        endWithin(kExitDeadline);
    });
    const int code = app.exec();
    if (tavenor::abandonedWork() > 0) { // still at work: the exit-time clean-up is not safe
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
