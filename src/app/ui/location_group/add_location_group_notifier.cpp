#include "ui/location_group/add_location_group_notifier.h"

#include <utility>

#include "model/repository/location_group_repository.h"

namespace hv {

AddLocationGroupNotifier::AddLocationGroupNotifier(Ref ref)
    : RequestNotifier(State()), _repository(ref.read(locationGroupRepositoryProvider))
{}

AddLocationGroupNotifier::~AddLocationGroupNotifier() = default;

QCoro::Task<> AddLocationGroupNotifier::addLocationGroup(EditingLocationGroupEntity entity)
{
    const std::shared_ptr<LocationGroupRepository> repository = _repository;
    const AddLocationGroupEntity body = AddLocationGroupEntity::fromLocationGroup(entity);
    QCoro::Task<Result<EditingLocationGroupEntity>> call = repository->addLocationGroup(body);
    co_await request(repository, std::move(call),
                     [](const EditingLocationGroupEntity &reply) { return std::optional(reply); });
}

} // namespace hv
