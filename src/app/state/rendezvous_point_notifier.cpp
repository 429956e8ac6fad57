/*
 * Starts the state as data holding nullopt rather than loading, since no search has run.
 */
#include "state/rendezvous_point_notifier.h"

namespace hv {

RendezvousPointNotifier::RendezvousPointNotifier()
    : Notifier(AsyncValue<std::optional<ApiSearchRendezvousPoint>>::data(std::nullopt))
{}

RendezvousPointNotifier::~RendezvousPointNotifier() = default;

} // namespace hv
