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
    explicit LocationNotifier(Fetch fetch);
    ~LocationNotifier() override;

    QCoro::Task<> fetchLocations() { return fetch(); }
};

// Built over the base repository, which sits above this layer (model/repository/server_lists.cpp).
std::unique_ptr<LocationNotifier> buildLocationNotifier(Ref ref);

// Disposed with its last watcher: a screen opened while another shows the list shares it.
inline constexpr NotifierProvider<LocationNotifier> locationNotifierProvider{&buildLocationNotifier,
                                                                             ProviderLifetime::autoDispose};

} // namespace hv
