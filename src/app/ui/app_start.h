#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

class QWidget;

namespace hv {

class ConnectivitySource;
class Directories;
class FilePicker;
class SecureStore;

// The platform services start-up hands to the program; tests pass fakes.
struct StartUpPlatform {
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<const Directories> directories;
    std::function<std::unique_ptr<ConnectivitySource>()> connectivity;
    // The system's file dialog when none is given.
    std::shared_ptr<FilePicker> filePicker{};
    // Loads, while the keychain answers, what `connectivity` needs that is safe to load then; fakes need nothing.
    std::function<void()> preloadConnectivity{};

    // The keychain, the platform's folders, its network information and its file dialog.
    [[nodiscard]] static StartUpPlatform standard();
};

// The program's start-up: the direct network connection, the silenced debug output, the version texts, the
// token read from the keychain (the look and language, the connectivity source's platform backend, the download
// folders and the file stores are set up while it is under way), the preferences, the root view (handed to
// `setRootView`, which puts it into the window) and then the window's size and focus.
QCoro::Task<> startApp(std::function<void(QWidget *root)> setRootView,
                       StartUpPlatform platform = StartUpPlatform::standard());

// Runs the start-up `body`. A failing step ends it there: the error's text goes to stderr and into a
// critical box titled "KIVO Nure", and closing the box ends the program with exit code 1.
QCoro::Task<> runGuardedStartUp(std::function<QCoro::Task<>()> body);

// Brings the top-level window out of full-screen, maximised or minimised state, gives it its outer size of
// 1920 x 1038 with a minimum of 1450 x 768 (less the frame), shows it and gives it the keyboard focus.
void prepareWindow(QWidget *window);

} // namespace hv
