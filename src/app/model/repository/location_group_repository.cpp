/*
 * Turns the data source's replies about location groups into what callers receive. Each method
 * starts the data source's task, adds a step with afterStep where the reply needs reshaping, and
 * passes the outcome through resultOf. The list and the change list share one step that fills the
 * embedded locations, while the single fetch only picks the first group.
 */
#include "model/repository/location_group_repository.h"

namespace hv {

namespace {

// Fills the embedded copies in place, group by group in order.
ApiLocationGroup withEmbeddedLocations(ApiLocationGroup reply)
{
    // The list holds shared pointers, so even a copy of it leads to the same groups, and the reply
    // returned below carries the filled ones.
    for (const std::shared_ptr<LocationGroup> &group : listOrEmpty(reply.locationGroups)) {
        // Null entries are skipped here but stay in the list.
        if (group) {
            group->setEmbeddedLocation();
        }
    }
    return reply;
}

QList<std::shared_ptr<LocationGroup>> groupsOf(ApiLocationGroup reply)
{
    return listOrEmpty(withEmbeddedLocations(std::move(reply)).locationGroups);
}

std::shared_ptr<LocationGroup> firstGroupOf(ApiLocationGroup reply)
{
    return firstOrNull(reply.locationGroups);
}

} // namespace

LocationGroupRepositoryImpl::LocationGroupRepositoryImpl(Ref ref)
    : _dataSource(std::move(ref), locationGroupDataSourceProvider)
{}

QCoro::Task<Result<QList<std::shared_ptr<LocationGroup>>>> LocationGroupRepositoryImpl::fetchLocationGroups()
{
    // The step runs inside the task given to resultOf, so an error it throws travels the same way
    // as one from the request.
    return resultOf(afterStep(_dataSource->fetchLocationGroups(), &groupsOf));
}

QCoro::Task<Result<std::shared_ptr<LocationGroup>>>
LocationGroupRepositoryImpl::fetchLocationGroup(qint64 locationGroupId)
{
    return resultOf(afterStep(_dataSource->fetchLocationGroup(locationGroupId), &firstGroupOf));
}

QCoro::Task<Result<ApiLocationGroup>>
LocationGroupRepositoryImpl::fetchLocationGroupsDiff(std::optional<QString> updatedAt,
                                                     std::optional<CancellationToken> cancelToken)
{
    return resultOf(afterStep(_dataSource->fetchLocationGroupsDiff(std::move(updatedAt), std::move(cancelToken)),
                              &withEmbeddedLocations));
}

QCoro::Task<Result<EditingLocationGroupEntity>>
LocationGroupRepositoryImpl::addLocationGroup(AddLocationGroupEntity entity)
{
    return resultOf(_dataSource->addLocationGroup(std::move(entity)));
}

QCoro::Task<Result<EditingLocationGroupEntity>>
LocationGroupRepositoryImpl::modifyLocationGroup(EditingLocationGroupEntity entity)
{
    return resultOf(_dataSource->modifyLocationGroup(std::move(entity)));
}

QCoro::Task<Result<void>> LocationGroupRepositoryImpl::deleteLocationGroup(qint64 locationGroupId)
{
    return resultOf(_dataSource->deleteLocationGroup(locationGroupId));
}

} // namespace hv
