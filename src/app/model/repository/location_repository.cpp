/*
 * Fetches and edits locations through the data source and hands each outcome back as a Result. The
 * list and single fetches unpack the reply with a small step first; the other calls pass the data
 * source's answer on as it comes.
 */
#include "model/repository/location_repository.h"

namespace hv {

namespace {

QList<std::shared_ptr<Location>> locationsOf(ApiLocation reply)
{
    return listOrEmpty(reply.locations);
}

std::shared_ptr<Location> firstLocationOf(ApiLocation reply)
{
    return firstOrNull(reply.locations);
}

} // namespace

// LazyDataSource keeps the provider's address, not a copy, so the provider must outlive this
// repository.
LocationRepositoryImpl::LocationRepositoryImpl(Ref ref) : _dataSource(std::move(ref), locationDataSourceProvider) {}

QCoro::Task<Result<QList<std::shared_ptr<Location>>>> LocationRepositoryImpl::fetchLocations()
{
    return resultOf(afterStep(_dataSource->fetchLocations(), &locationsOf));
}

QCoro::Task<Result<std::shared_ptr<Location>>> LocationRepositoryImpl::fetchLocation(qint64 locationId)
{
    // An empty reply is a success holding a null pointer, not an error, so callers must check the
    // pointer as well as the Result.
    return resultOf(afterStep(_dataSource->fetchLocation(locationId), &firstLocationOf));
}

QCoro::Task<Result<ApiLocation>>
LocationRepositoryImpl::fetchLocationsDiff(std::optional<QString> updatedAt,
                                           std::optional<CancellationToken> cancelToken)
{
    return resultOf(_dataSource->fetchLocationsDiff(std::move(updatedAt), std::move(cancelToken)));
}

QCoro::Task<Result<std::shared_ptr<Location>>> LocationRepositoryImpl::addLocation(AddLocationEntity entity)
{
    return resultOf(_dataSource->addLocation(std::move(entity)));
}

QCoro::Task<Result<std::shared_ptr<Location>>> LocationRepositoryImpl::modifyLocation(ModifyLocationEntity entity)
{
    return resultOf(_dataSource->modifyLocation(std::move(entity)));
}

QCoro::Task<Result<void>> LocationRepositoryImpl::deleteLocation(qint64 locationId)
{
    return resultOf(_dataSource->deleteLocation(locationId));
}

} // namespace hv
