#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/api_clients.h"
#include "model/api/app_dio.h"
#include "model/entity/api_process_result.h"
#include "model/entity/emergency_user.h"
#include "model/entity/user.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The user endpoints. They live under the account base, which replaces the shared client's REST base; user
// requests are form-encoded.
class AccountDataSource final
{
public:
    AccountDataSource(std::shared_ptr<HttpClient> client, QString baseUrl);

    QCoro::Task<ApiUser> fetchUsers(QString companyId);
    // A plain record, so it comes as a shared pointer.
    QCoro::Task<std::shared_ptr<ApiEmergencyUsers>> fetchEmergencyUsers();
    // Form fields in this order; absent ones are left out.
    QCoro::Task<std::shared_ptr<User>> createUser(std::optional<QString> companyId, std::optional<QString> userId,
                                                  std::optional<QString> password, std::optional<QString> role);
    QCoro::Task<ApiProcessResult> modifyUser(std::optional<QString> companyId, std::optional<QString> userId,
                                             std::optional<QString> password, std::optional<QString> role);
    QCoro::Task<ApiProcessResult> deleteUser(QString companyId, QString userId);

private:
    std::shared_ptr<HttpClient> _client;
    QString _baseUrl;
};

inline constexpr Provider<std::shared_ptr<AccountDataSource>> accountDataSourceProvider{
    [](Ref ref) { return std::make_shared<AccountDataSource>(ref.read(dioProvider), ApiClients::accountBaseUrl()); }};

} // namespace hv
