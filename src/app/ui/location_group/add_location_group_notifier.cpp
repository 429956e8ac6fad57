/*
 * Sends a new location group to the repository and keeps the reply as the notifier's state. The
 * saving flag is raised before the call is made and, being a local of the coroutine, lasts until
 * the request has ended.
 */
#include "ui/location_group/add_location_group_notifier.h"

#include <utility>

#include "model/repository/location_group_repository.h"
#include "ui/location_group/location_group_form_notifier.h"

namespace hv {

AddLocationGroupNotifier::AddLocationGroupNotifier(Ref ref)
    : RequestNotifier(State()), _ref(ref), _repository(ref.read(locationGroupRepositoryProvider))
{}

AddLocationGroupNotifier::~AddLocationGroupNotifier() = default;

QCoro::Task<> AddLocationGroupNotifier::addLocationGroup(EditingLocationGroupEntity entity)
{
    // The form, and with it this notifier, may close before the reply; the flag is the container's.
    const LocationGroupSaveFlag saving(_ref.container());
    // A copy in the coroutine's frame keeps the repository alive even if the notifier goes first.
    const std::shared_ptr<LocationGroupRepository> repository = _repository;
    const AddLocationGroupEntity body = AddLocationGroupEntity::fromLocationGroup(entity);
    QCoro::Task<Result<EditingLocationGroupEntity>> call = repository->addLocationGroup(body);
    // Wrapped in an optional because that is the state's type.
    co_await request(repository, std::move(call),
                     [](const EditingLocationGroupEntity &reply) { return std::optional(reply); });
}

} // namespace hv
