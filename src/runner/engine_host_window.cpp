/*
 * Ties the engine's lifetime to the native window. Creation builds a controller sized to the
 * client area, attaches plug-ins, embeds the view and arms the callback that shows the window on
 * its first frame; destruction releases the controller. Window messages go to the engine first and
 * reach the base class only when the engine returns no result.
 */
#include "engine_host_window.h"

#include "engine/engine.h"
#include "engine/engine_view.h"
#include "engine/engine_view_controller.h"

EngineHostWindow::EngineHostWindow(EngineLaunchSettings settings) : _settings(std::move(settings)) {}

EngineHostWindow::~EngineHostWindow()
{
    delete _controller;
}

EngineViewController *EngineHostWindow::viewController() const
{
    return _controller;
}

std::optional<std::intptr_t> EngineHostWindow::HandleWindowMessage(const NativeWindowMessage &message)
{
    if (_controller && _controller->engine()) {
        if (const auto result = _controller->engine()->HandleTopLevelWindowMessage(message)) {
            return result;
        }
        if (ClassifyWindowMessage(message.message) == WindowMessageKind::FontChange) {
            _controller->engine()->ReloadSystemFonts();
        }
    }
    return Win32Window::HandleWindowMessage(message);
}

bool EngineHostWindow::OnHostCreated()
{
    if (!Win32Window::OnHostCreated()) {
        return false;
    }
    releaseController();
    const QRect client = ClientArea();
    _controller = new EngineViewController(client.width(), client.height(), _settings, this);
    // A failed module load shows only as a missing engine or view, so both are checked before
    // anything below uses them.
    if (!_controller->engine() || !_controller->view()) {
        delete _controller;
        return false;
    }
    AttachPluginLibraries(*_controller->engine());
    AttachContentView(_controller->view());
    _controller->engine()->SetNextFrameCallback([this] { ShowHostWindow(); });
    // A first frame drawn before the callback was set would otherwise never show the window.
    _controller->ForceRedraw();
    return true;
}

void EngineHostWindow::OnHostDestroyed()
{
    releaseController();
}

void EngineHostWindow::releaseController()
{
    // A close can start inside the application's own widgets, so they are released after it returns.
    if (_controller) {
        _controller->deleteLater();
        // The object lives on until the event loop deletes it, so the pointer is cleared by hand;
        // otherwise messages arriving in between would still reach the old engine.
        _controller = nullptr;
    }
}
