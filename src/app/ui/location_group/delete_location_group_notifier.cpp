/*
 * Deletes a location group through the repository and logs whether it worked.
 */
#include "ui/location_group/delete_location_group_notifier.h"

#include "common/util/log.h"
#include "model/repository/location_group_repository.h"

using namespace Qt::StringLiterals;

namespace hv {

// Starts as data, not as loading, so nothing appears to be running before the first deletion.
DeleteLocationGroupNotifier::DeleteLocationGroupNotifier(Ref ref)
    : RequestNotifier(State::data({})), _repository(ref.read(locationGroupRepositoryProvider))
{}

DeleteLocationGroupNotifier::~DeleteLocationGroupNotifier() = default;

QCoro::Task<> DeleteLocationGroupNotifier::deleteLocationGroup(qint64 locationGroupId)
{
    // Held by the coroutine itself, so the repository stays alive until the reply.
    const std::shared_ptr<LocationGroupRepository> repository = _repository;
    QCoro::Task<Result<void>> call = repository->deleteLocationGroup(locationGroupId);
    // A successful reply has no content; monostate stands for it in the state.
    const bool deleted = co_await request(repository, std::move(call), [] { return std::monostate{}; });
    log.info(deleted ? u"success @Notifier"_s : u"failure @Notifier"_s);
}

} // namespace hv
