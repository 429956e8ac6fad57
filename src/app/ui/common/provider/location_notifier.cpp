#include "ui/common/provider/location_notifier.h"

#include <memory>

#include "model/repository/location_repository.h"

namespace hv {

LocationNotifier::LocationNotifier(Ref ref)
    : LocationNotifier([repository = ref.read(locationRepositoryProvider)] { return repository->fetchLocations(); })
{}

LocationNotifier::LocationNotifier(Fetch fetch) : ServerListNotifier(std::move(fetch)) {}

LocationNotifier::~LocationNotifier() = default;

} // namespace hv
