#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/app_version.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The version check. It runs after the token request but before the session exists, so it has a client of
// its own without interceptors: the caller passes the token, and a 401 does not log out.
class SystemDataSource final
{
public:
    // The version client.
    SystemDataSource();
    explicit SystemDataSource(std::shared_ptr<HttpClient> client);

    // token: sent as the bearer where the bearer rule allows it; absent leaves the header out.
    QCoro::Task<AppVersion> fetchAppVersion(std::optional<QString> token, QString appVersion, int environment);

private:
    std::shared_ptr<HttpClient> _client;
};

inline constexpr Provider<std::shared_ptr<SystemDataSource>> systemDataSourceProvider{
    [](Ref) { return std::make_shared<SystemDataSource>(); }};

} // namespace hv
