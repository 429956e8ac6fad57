#include "ui/common/provider/location_group_notifier.h"

#include <memory>

#include "model/repository/location_group_repository.h"
#include "state/change_announcements.h"
#include "state/detach.h"

namespace hv {

LocationGroupNotifier::LocationGroupNotifier(Ref ref)
    : LocationGroupNotifier(
          [repository = ref.read(locationGroupRepositoryProvider)] { return repository->fetchLocationGroups(); })
{
    // The update of the offline store or a fill found the server's groups changed: the list shown is stale.
    ref.listen(locationGroupsChangedProvider, [this](quint64, quint64) { detach(fetchLocationGroups()); });
}

LocationGroupNotifier::LocationGroupNotifier(Fetch fetch) : ServerListNotifier(std::move(fetch)) {}

LocationGroupNotifier::~LocationGroupNotifier() = default;

} // namespace hv
