#pragma once

#include <memory>

#include "model/entity/location.h"
#include "state/provider.h"
#include "state/server_list_notifier.h"

namespace hv {

// Every base of the company, in the server's order.
class LocationNotifier final : public ServerListNotifier<std::shared_ptr<Location>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationNotifier)

public:
    // Fetches through the repository.
    explicit LocationNotifier(Ref ref);
    explicit LocationNotifier(Fetch fetch);
    ~LocationNotifier() override;

    QCoro::Task<> fetchLocations() { return fetch(); }
};

// Disposed with its last watcher: a screen opened while another shows the list shares it.
inline constexpr NotifierProvider<LocationNotifier> locationNotifierProvider{ProviderLifetime::autoDispose};

} // namespace hv
