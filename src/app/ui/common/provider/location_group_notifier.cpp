#include "ui/common/provider/location_group_notifier.h"

#include <memory>

#include "model/repository/location_group_repository.h"

namespace hv {

LocationGroupNotifier::LocationGroupNotifier(Ref ref)
    : LocationGroupNotifier(
          [repository = ref.read(locationGroupRepositoryProvider)] { return repository->fetchLocationGroups(); })
{}

LocationGroupNotifier::LocationGroupNotifier(Fetch fetch) : ServerListNotifier(std::move(fetch)) {}

LocationGroupNotifier::~LocationGroupNotifier() = default;

} // namespace hv
