// The builders of the shared server lists that the state layer declares: the lists fetch through the
// repositories, which sit above it.
#include <memory>

#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "state/location_group_notifier.h"
#include "state/location_notifier.h"

namespace hv {

std::unique_ptr<LocationNotifier> buildLocationNotifier(Ref ref)
{
    const std::shared_ptr<LocationRepository> repository = ref.read(locationRepositoryProvider);
    return std::make_unique<LocationNotifier>([repository] { return repository->fetchLocations(); });
}

std::unique_ptr<LocationGroupNotifier> buildLocationGroupNotifier(Ref ref)
{
    const std::shared_ptr<LocationGroupRepository> repository = ref.read(locationGroupRepositoryProvider);
    return std::make_unique<LocationGroupNotifier>([repository] { return repository->fetchLocationGroups(); });
}

} // namespace hv
