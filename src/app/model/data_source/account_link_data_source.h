#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/app_dio.h"
#include "model/entity/account_link.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The links between users and account attributes, under the REST base.
class AccountLinkDataSource final
{
public:
    explicit AccountLinkDataSource(std::shared_ptr<HttpClient> client);

    QCoro::Task<ApiAccountLink> fetchAccountLinks();
    QCoro::Task<ApiAccountLink> fetchAccountLink(QString userId);
    QCoro::Task<void> createAccountLink(AddAccountLinkEntity entity);
    // The user ID travels as the last path segment.
    QCoro::Task<void> deleteAccountLink(QString userId);

private:
    std::shared_ptr<HttpClient> _client;
};

inline constexpr Provider<std::shared_ptr<AccountLinkDataSource>> accountLinkDataSourceProvider{
    [](Ref ref) { return std::make_shared<AccountLinkDataSource>(ref.read(dioProvider)); }};

} // namespace hv
