/*
 * Looks up fire headquarters by location or by prefecture, logging errors on the way.
 */
#include "model/repository/fire_headquarters_repository.h"

namespace hv {

FireHeadquartersRepositoryImpl::FireHeadquartersRepositoryImpl(Ref ref)
    : _dataSource(std::move(ref), fireHeadquartersDataSourceProvider)
{}

QCoro::Task<Result<FireHeadquarters>>
FireHeadquartersRepositoryImpl::fetchFireHeadquartersFromLocation(qint64 locationId)
{
    // loggingErrors sits inside resultOf so that it sees the error before the outcome is turned
    // into a Result.
    return resultOf(loggingErrors(_dataSource->fetchFireHeadquartersFromLocation(locationId)));
}

QCoro::Task<Result<FireHeadquarters>>
FireHeadquartersRepositoryImpl::fetchFireHeadquartersFromPrefecture(QString prefectureCode)
{
    return resultOf(loggingErrors(_dataSource->fetchFireHeadquartersFromPrefecture(std::move(prefectureCode))));
}

} // namespace hv
