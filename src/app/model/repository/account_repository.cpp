/*
 * Maps user account operations onto the account data source. The fetches pull the list out of the
 * reply before resultOf wraps it, while the changes unpack their argument into the separate values
 * the data source expects.
 */
#include "model/repository/account_repository.h"

namespace hv {

namespace {

QList<std::shared_ptr<User>> usersOf(ApiUser reply)
{
    return listOrEmpty(reply.users);
}

QList<std::shared_ptr<EmergencyUser>> emergencyUsersOf(std::shared_ptr<ApiEmergencyUsers> reply)
{
    // The reply is itself a pointer and must not be null here. listOrEmpty deals with the list
    // inside it, not with the reply.
    return listOrEmpty(reply->users);
}

} // namespace

AccountRepositoryImpl::AccountRepositoryImpl(Ref ref) : _dataSource(std::move(ref), accountDataSourceProvider) {}

QCoro::Task<Result<QList<std::shared_ptr<User>>>> AccountRepositoryImpl::fetchUsers(QString companyId)
{
    return resultOf(afterStep(_dataSource->fetchUsers(std::move(companyId)), &usersOf));
}

QCoro::Task<Result<QList<std::shared_ptr<EmergencyUser>>>> AccountRepositoryImpl::fetchEmergencyUsers()
{
    return resultOf(afterStep(_dataSource->fetchEmergencyUsers(), &emergencyUsersOf));
}

QCoro::Task<Result<std::shared_ptr<User>>> AccountRepositoryImpl::addUser(AddAccountEntity entity)
{
    return resultOf(_dataSource->createUser(entity.companyId, entity.userId, entity.password, entity.role));
}

QCoro::Task<Result<ApiProcessResult>> AccountRepositoryImpl::modifyUser(EditingAccountEntity entity)
{
    return resultOf(_dataSource->modifyUser(entity.companyId, entity.userId, entity.password, entity.role));
}

QCoro::Task<Result<ApiProcessResult>> AccountRepositoryImpl::deleteUser(std::shared_ptr<const User> user)
{
    // This is no coroutine, so user is dereferenced during the call itself, before a task is
    // returned. It must not be null.
    return resultOf(_dataSource->deleteUser(user->companyId, user->userId));
}

} // namespace hv
