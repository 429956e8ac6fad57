/*
 * Starts the services that last for the whole run and takes them down once. The constructor starts
 * the connectivity binding and the database keeper directly, and queues the timer's start for the
 * event loop. The closing signal, aboutToQuit and the destructor all lead to dispose(), where
 * _disposed lets only the first call through.
 */
#include "ui/kivo_nure_app_state.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include "model/local_db/periodic_timer_state_notifier.h"
#include "model/map/map_image_dictionary.h"
#include "platform/connectivity_source.h"
#include "state/connectivity_state.h"
#include "state/detach.h"
#include "state/screen_event_logger.h"
#include "ui/window_close_wait.h"

namespace hv {

KivoNureAppState::KivoNureAppState(ProviderContainer &container, std::unique_ptr<ConnectivitySource> connectivity,
                                   QObject *parent)
    : QObject(parent), _container(container), _connectivity(std::move(connectivity)),
      _closeWait(new WindowCloseWait(container, this))
{
    // After the first frame: the root view is built and handed to the window by then.
    QMetaObject::invokeMethod(this, &KivoNureAppState::onFirstFrame, Qt::QueuedConnection);
    _binder = std::make_unique<ConnectivityBinder>(*_connectivity, _container);
    _localDb.start(_container);
    (void)sendEventAppOpen();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &KivoNureAppState::dispose);
    connect(_closeWait, &WindowCloseWait::closing, this, &KivoNureAppState::dispose);
}

KivoNureAppState::~KivoNureAppState()
{
    dispose();
}

void KivoNureAppState::watchWindow(QWidget *window)
{
    _closeWait->watch(window);
}

void KivoNureAppState::onFirstFrame()
{
    // The state may be disposed before the queued call arrives; the timer must not start after
    // that.
    if (_disposed) {
        return;
    }
    // Tells dispose() that there is a timer to cancel.
    _timerRead = true;
    detach(_container.notifier(periodicTimerStateProvider).execute());
}

void KivoNureAppState::dispose()
{
    // The flag is set before the teardown, so a nested call during it returns at once.
    if (std::exchange(_disposed, true)) {
        return;
    }
    _binder.reset();
    // No tile download starts after the window has gone.
    if (_container.exists(mapImageDictionaryProvider)) {
        _container.read(mapImageDictionaryProvider)->close();
    }
    if (_timerRead) {
        detach(_container.notifier(periodicTimerStateProvider).cancel());
    }
    // Follows the timer's cancel request, whose task is not waited for.
    _localDb.dispose();
}

} // namespace hv
