#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/app_dio.h"
#include "model/entity/account_attribute.h"
#include "model/entity/add_account_attribute_entity.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The account attributes, under the REST base. Creating and changing send the entity's fields one by one,
// absent ones left out.
class AccountAttributeDataSource final
{
public:
    explicit AccountAttributeDataSource(std::shared_ptr<HttpClient> client);

    QCoro::Task<ApiAccountAttribute> fetchAccountAttributes();
    QCoro::Task<ApiAccountAttribute> fetchAccountAttribute(qint64 accountAttributeId, std::optional<QString> userId);
    QCoro::Task<AccountAttribute> addAccountAttribute(AddAccountAttributeEntity entity);
    QCoro::Task<AccountAttribute> modifyAccountAttribute(EditingAccountAttributeEntity entity);
    QCoro::Task<void> deleteAccountAttribute(qint64 accountAttributeId);

private:
    std::shared_ptr<HttpClient> _client;
};

inline constexpr Provider<std::shared_ptr<AccountAttributeDataSource>> accountAttributeDataSourceProvider{
    [](Ref ref) { return std::make_shared<AccountAttributeDataSource>(ref.read(dioProvider)); }};

} // namespace hv
