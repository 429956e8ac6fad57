#pragma once

#include <memory>

#include <QObject>

#include "model/local_db/local_db_keeper.h"

class QWidget;

namespace hv {

class ConnectivityBinder;
class ConnectivitySource;
class ProviderContainer;
class WindowCloseWait;

// The root view's state for the whole run: feeds connectivity changes into the program, keeps the local
// database open and starts the periodic refresh after the first frame. Closing the window (or the end of the
// application) stops all three and the tile downloads; the database stays on disk. A close first lets the saves
// asked before it finish (WindowCloseWait), since they may still need the database.
class KivoNureAppState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KivoNureAppState)

public:
    KivoNureAppState(ProviderContainer &container, std::unique_ptr<ConnectivitySource> connectivity,
                     QObject *parent = nullptr);
    ~KivoNureAppState() override;

    // The state ends when this window closes.
    void watchWindow(QWidget *window);
    void dispose();

    const LocalDbKeeper &localDb() const { return _localDb; }

private:
    void onFirstFrame();

    ProviderContainer &_container;
    std::unique_ptr<ConnectivitySource> _connectivity;
    std::unique_ptr<ConnectivityBinder> _binder;
    LocalDbKeeper _localDb;
    WindowCloseWait *_closeWait;
    bool _timerRead = false;
    bool _disposed = false;
};

} // namespace hv
