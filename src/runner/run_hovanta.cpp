#include "run_hovanta.h"

#include <memory>

#include <QApplication>
#include <QPointer>

#include "engine_host_window.h"
#include "termination_request.h"

using namespace Qt::StringLiterals;

int RunHovanta(const std::vector<std::string> &arguments, const char *programName)
{
    // Qt sees only the program name: its own command-line options could load code and files from any path.
    // QApplication keeps references to argc and argv, so they outlive it.
    static std::string name = programName ? programName : "hovanta";
    static char *argv[] = {name.data(), nullptr};
    static int argc = 1;

    int exitCode = 0;
    {
        QApplication application(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);

        auto settings = EngineLaunchSettings::FromProgramFolder(QCoreApplication::applicationDirPath(), arguments);
        auto window = std::make_unique<EngineHostWindow>(std::move(settings));
        if (!window->CreateHostWindow(u"KIVO Nure"_s, QPoint(0, 0), QSize(1920, 1080))) {
            return 1;
        }
        window->SetExitOnClose(true);
        // Asked to end from outside, the program ends as when its window is closed.
        QuitOnTerminationRequest([host = QPointer<EngineHostWindow>(window.get())] {
            if (host) {
                host->close();
            }
        });
        exitCode = QApplication::exec();
        // The window and the application's widgets go while QApplication (and COM on Windows) still lives.
        window.reset();
    }
    return exitCode;
}
