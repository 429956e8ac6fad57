#include "engine/engine.h"

#include <QTimer>

#include "engine/engine_view.h"

Engine::Engine(EngineView *view, HovantaAppEntry entry, std::vector<std::string> arguments, QObject *parent)
    : QObject(parent), _view(view), _entry(entry), _arguments(std::move(arguments))
{
    for (const std::string &argument : _arguments) {
        _argv.push_back(argument.c_str());
    }
    _argv.push_back(nullptr);
    _host.engine = this;
    _host.setRootView = &Engine::setRootViewFromApp;
    _host.argc = static_cast<int>(_arguments.size());
    _host.argv = _argv.data();
}

Engine::~Engine() = default;

void Engine::Run()
{
    QTimer::singleShot(0, this, [this] { _entry(&_host); });
}

PluginRegistrar *Engine::GetRegistrarForPlugin(std::string_view name)
{
    auto it = _registrars.find(name);
    if (it == _registrars.end()) {
        it = _registrars.emplace(std::string(name), std::make_unique<PluginRegistrar>(std::string(name))).first;
    }
    return it->second.get();
}

void Engine::SetNextFrameCallback(std::function<void()> callback)
{
    _nextFrameCallback = std::move(callback);
}

void Engine::ScheduleFrame()
{
    if (!hasRootView() || _frameScheduled) {
        return;
    }
    _frameScheduled = true;
    QTimer::singleShot(0, this, [this] { renderFrame(); });
}

void Engine::ReloadSystemFonts() {}

std::optional<std::intptr_t> Engine::HandleTopLevelWindowMessage(const NativeWindowMessage &)
{
    return std::nullopt;
}

bool Engine::hasRootView() const
{
    return _view && _view->rootView();
}

void Engine::setRootViewFromApp(void *engine, QWidget *root)
{
    auto *self = static_cast<Engine *>(engine);
    if (!self->_view) {
        delete root;
        return;
    }
    self->_view->setRootView(root);
    self->ScheduleFrame();
}

void Engine::renderFrame()
{
    _frameScheduled = false;
    if (!hasRootView()) {
        return;
    }
    // A hidden window is never painted, so the frame is prepared off screen: rendering one pixel polishes and
    // lays out the whole page before the window is shown, which then paints it in full. (A full-size render
    // would fill and draw a window-sized image only to throw it away.)
    (void)_view->grab(QRect(0, 0, 1, 1));
    if (auto callback = std::exchange(_nextFrameCallback, nullptr)) {
        callback();
    }
}
