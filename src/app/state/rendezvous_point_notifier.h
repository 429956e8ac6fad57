#pragma once

#include <optional>

#include "model/entity/rendezvous_point_search.h"
#include "state/async_value.h"
#include "state/provider.h"

namespace hv {

// The rendezvous-point list's search reply. The update invalidates it after rendezvous points changed, so
// an open list searches again. Until the list searches, its state stays empty.
class RendezvousPointNotifier final : public Notifier<AsyncValue<std::optional<ApiSearchRendezvousPoint>>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointNotifier)

public:
    RendezvousPointNotifier();
    ~RendezvousPointNotifier() override;
};

// Disposed with its last listener.
inline constexpr NotifierProvider<RendezvousPointNotifier> rendezvousPointNotifierProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
