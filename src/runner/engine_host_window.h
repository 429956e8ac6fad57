#pragma once

#include <QPointer>

#include "engine_launch_settings.h"
#include "win32_window.h"

class EngineViewController;

// The main window: starts the engine once created, embeds its view and shows itself on the first frame.
class EngineHostWindow final : public Win32Window
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineHostWindow)

public:
    explicit EngineHostWindow(EngineLaunchSettings settings);
    ~EngineHostWindow() override;

    EngineViewController *viewController() const;

protected:
    std::optional<std::intptr_t> HandleWindowMessage(const NativeWindowMessage &message) override;
    bool OnHostCreated() override;
    void OnHostDestroyed() override;

private:
    void releaseController();

    EngineLaunchSettings _settings;
    QPointer<EngineViewController> _controller;
};
