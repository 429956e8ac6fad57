#include "ui/common/provider/location_notifier.h"

#include <memory>

#include "model/repository/location_repository.h"
#include "state/change_announcements.h"
#include "state/detach.h"

namespace hv {

LocationNotifier::LocationNotifier(Ref ref)
    : LocationNotifier([repository = ref.read(locationRepositoryProvider)] { return repository->fetchLocations(); })
{
    // The update of the offline store or a fill found the server's bases changed: the list shown is stale.
    ref.listen(locationsChangedProvider, [this](quint64, quint64) { detach(fetchLocations()); });
}

LocationNotifier::LocationNotifier(Fetch fetch) : ServerListNotifier(std::move(fetch)) {}

LocationNotifier::~LocationNotifier() = default;

} // namespace hv
