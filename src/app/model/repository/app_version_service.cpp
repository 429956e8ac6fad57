/*
 * Asks the system repository which version applies to the running program. A failed Result and a
 * thrown exception end in the same empty optional.
 */
#include "model/repository/app_version_service.h"

#include "common/util/app_info.h"

namespace hv {

AppVersionService::AppVersionService(std::shared_ptr<SystemRepository> repository) : _repository(std::move(repository))
{}

QCoro::Task<std::optional<AppVersion>> AppVersionService::fetchAppVersion(QString token)
{
    // The local copy lives in the coroutine frame and keeps the repository alive while the request
    // is pending, even if this service is destroyed meanwhile.
    const std::shared_ptr<SystemRepository> repository = _repository;
    try {
        const Result<AppVersion> result = co_await repository->fetchAppVersion(std::move(token), appVersion());
        if (result.isSuccess()) {
            co_return result.value();
        }
    } catch (const std::exception &) {
        // A reply that does not decode: no update either.
    }
    co_return std::nullopt;
}

} // namespace hv
