#pragma once

#include <QObject>
#include <QPointer>

#include "engine_launch_settings.h"

class Engine;
class EngineView;

// Loads the application module and starts the engine on it. Without the module or its entry point there is
// no engine and no view.
class EngineViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineViewController)

public:
    EngineViewController(int width, int height, const EngineLaunchSettings &settings, QObject *parent = nullptr);
    ~EngineViewController() override;

    Engine *engine() const;
    EngineView *view() const;
    void ForceRedraw();

private:
    QPointer<EngineView> _view;
    Engine *_engine = nullptr;
};
