#include "engine/engine_view_controller.h"

#include <cstdio>

#include <QLibrary>

#include "engine/engine.h"
#include "engine/engine_view.h"

EngineViewController::EngineViewController(int width, int height, const EngineLaunchSettings &settings, QObject *parent)
    : QObject(parent)
{
    // The module is never unloaded: its metatypes, resources and vtables outlive its widgets. Its calls into other
    // libraries bind on first use, as the platform does by default, rather than all of them before the first frame.
    QLibrary library(settings.appLibraryPath);
    if (!library.load()) {
        std::fprintf(stderr, "hovanta: cannot load the application module: %s\n",
                     qUtf8Printable(library.errorString()));
        return;
    }
    const auto entry = reinterpret_cast<HovantaAppEntry>(library.resolve(kHovantaAppEntryName));
    if (entry == nullptr) {
        std::fprintf(stderr, "hovanta: the application module has no entry point\n");
        return;
    }
    _view = new EngineView;
    _view->resize(width, height);
    _engine = new Engine(_view, entry, settings.entrypointArguments, this);
    _engine->Run();
}

EngineViewController::~EngineViewController()
{
    delete _view;
}

Engine *EngineViewController::engine() const
{
    return _engine;
}

EngineView *EngineViewController::view() const
{
    return _view;
}

void EngineViewController::ForceRedraw()
{
    if (_engine) {
        _engine->ScheduleFrame();
    }
}
