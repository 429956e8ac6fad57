#pragma once

#include <memory>

#include "model/entity/location_group.h"
#include "state/provider.h"
#include "state/server_list_notifier.h"

namespace hv {

// Every group of bases, each with its member bases, in the server's order.
class LocationGroupNotifier final : public ServerListNotifier<std::shared_ptr<LocationGroup>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationGroupNotifier)

public:
    // Fetches through the repository.
    explicit LocationGroupNotifier(Ref ref);
    explicit LocationGroupNotifier(Fetch fetch);
    ~LocationGroupNotifier() override;

    QCoro::Task<> fetchLocationGroups() { return fetch(); }
};

// Disposed with its last watcher, like locationNotifierProvider.
inline constexpr NotifierProvider<LocationGroupNotifier> locationGroupNotifierProvider{ProviderLifetime::autoDispose};

} // namespace hv
