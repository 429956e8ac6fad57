/*
 * Forwards connectivity events into the provider container; an event with an empty list counts as
 * none, and events that arrive after the container is gone are dropped.
 */
#include "state/connectivity_state.h"

namespace hv {

ConnectivityBinder::ConnectivityBinder(ConnectivitySource &source, ProviderContainer &container, QObject *parent)
    : QObject(parent), _container(&container)
{
    // The subscription ends with this object, its context.
    source.subscribe(this, [this](const QList<ConnectivityResult> &results) {
        if (_container) {
            _container->set(connectivityResultProvider, results.value(0, ConnectivityResult::none));
        }
    });
}

ConnectivityBinder::~ConnectivityBinder() = default;

} // namespace hv
