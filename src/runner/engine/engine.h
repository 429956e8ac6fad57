#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include <hovanta/app_entry.h>

#include "platform.h"
#include "plugin_registrant.h"

class EngineView;

// Runs the application module inside an EngineView: calls its entry, takes its root view and produces frames.
class Engine final : public QObject, public PluginRegistrarSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Engine)

public:
    Engine(EngineView *view, HovantaAppEntry entry, std::vector<std::string> arguments, QObject *parent = nullptr);
    ~Engine() override;

    // Queues the entry call to the next turn of the event loop.
    void Run();

    PluginRegistrar *GetRegistrarForPlugin(std::string_view name) override;

    // Called once after the next frame has been drawn.
    void SetNextFrameCallback(std::function<void()> callback);

    // Draws another frame once a root view exists.
    void ScheduleFrame();

    // The application follows font changes through the toolkit.
    void ReloadSystemFonts();

    // The application handles no native window messages itself.
    std::optional<std::intptr_t> HandleTopLevelWindowMessage(const NativeWindowMessage &message);

    bool hasRootView() const;

private:
    static void setRootViewFromApp(void *engine, QWidget *root);
    void renderFrame();

    QPointer<EngineView> _view;
    HovantaAppEntry _entry;
    std::vector<std::string> _arguments;
    std::vector<const char *> _argv;
    HovantaAppHost _host{};
    std::map<std::string, std::unique_ptr<PluginRegistrar>, std::less<>> _registrars;
    std::function<void()> _nextFrameCallback;
    bool _frameScheduled = false;
};
