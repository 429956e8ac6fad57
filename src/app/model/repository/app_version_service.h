#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/app_version.h"
#include "model/repository/system_repository.h"
#include "state/provider.h"

namespace hv {

// Which version the server wants, asked right after the token request. Any failure, a reply that does not
// decode included, counts as "no update" so that sign-in goes ahead; nothing is logged or shown.
class AppVersionService final
{
public:
    explicit AppVersionService(std::shared_ptr<SystemRepository> repository);

    // The server's version for the running appVersion(), or none.
    QCoro::Task<std::optional<AppVersion>> fetchAppVersion(QString token);

private:
    std::shared_ptr<SystemRepository> _repository;
};

inline constexpr Provider<std::shared_ptr<AppVersionService>> appVersionProvider{
    [](Ref ref) { return std::make_shared<AppVersionService>(ref.read(systemRepositoryProvider)); },
    ProviderLifetime::autoDispose};

} // namespace hv
