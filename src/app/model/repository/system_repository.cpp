/*
 * Passes the version check on to the system data source with the fixed environment number added,
 * and hands the pending answer to resultOf.
 */
#include "model/repository/system_repository.h"

namespace hv {

namespace {

constexpr int kEnvironment = 1;

} // namespace

SystemRepositoryImpl::SystemRepositoryImpl(Ref ref) : _dataSource(std::move(ref), systemDataSourceProvider) {}

QCoro::Task<Result<AppVersion>> SystemRepositoryImpl::fetchAppVersion(QString token, QString appVersion)
{
    return resultOf(_dataSource->fetchAppVersion(std::move(token), std::move(appVersion), kEnvironment));
}

} // namespace hv
