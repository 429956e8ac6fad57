/*
 * Declares the interface for listing, creating, changing and deleting users, with its
 * implementation and provider. Users travel as shared pointers, so copying a returned list shares
 * the same User objects instead of duplicating them.
 */
#pragma once

#include <memory>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/account_data_source.h"
#include "model/entity/add_account_entity.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// Server access for users, on the account base.
class AccountRepository
{
public:
    virtual ~AccountRepository() = default;

    // The reply's users, [] when it has none.
    virtual QCoro::Task<Result<QList<std::shared_ptr<User>>>> fetchUsers(QString companyId) = 0;
    // Takes no company id, unlike fetchUsers. A reply without users gives [] here too.
    virtual QCoro::Task<Result<QList<std::shared_ptr<EmergencyUser>>>> fetchEmergencyUsers() = 0;
    // Success carries the created user, whereas modifying and deleting report an ApiProcessResult
    // that the caller has to inspect for itself.
    virtual QCoro::Task<Result<std::shared_ptr<User>>> addUser(AddAccountEntity entity) = 0;
    // The password always travels, an empty one as "password=" (the server then keeps the current one).
    virtual QCoro::Task<Result<ApiProcessResult>> modifyUser(EditingAccountEntity entity) = 0;
    // The user is identified by company id and user id together. The other fields of the object
    // are not sent on.
    virtual QCoro::Task<Result<ApiProcessResult>> deleteUser(std::shared_ptr<const User> user) = 0;

protected:
    AccountRepository() = default;
    Q_DISABLE_COPY_MOVE(AccountRepository)
};

class AccountRepositoryImpl final : public AccountRepository
{
public:
    explicit AccountRepositoryImpl(Ref ref);

    QCoro::Task<Result<QList<std::shared_ptr<User>>>> fetchUsers(QString companyId) override;
    QCoro::Task<Result<QList<std::shared_ptr<EmergencyUser>>>> fetchEmergencyUsers() override;
    QCoro::Task<Result<std::shared_ptr<User>>> addUser(AddAccountEntity entity) override;
    QCoro::Task<Result<ApiProcessResult>> modifyUser(EditingAccountEntity entity) override;
    QCoro::Task<Result<ApiProcessResult>> deleteUser(std::shared_ptr<const User> user) override;

private:
    LazyDataSource<AccountDataSource> _dataSource;
};

inline constexpr Provider<std::shared_ptr<AccountRepository>> accountRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<AccountRepository> { return std::make_shared<AccountRepositoryImpl>(ref); }};

} // namespace hv
