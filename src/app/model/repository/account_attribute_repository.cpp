/*
 * Turns account attribute calls into tasks that carry a Result. A public method asks the data
 * source for a task, reshapes the reply with a helper where the caller wants less than the whole
 * reply, and hands the task to resultOf. Adding, modifying and deleting skip the reshaping.
 */
#include "model/repository/account_attribute_repository.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QList<AccountAttribute> attributesOf(ApiAccountAttribute reply)
{
    return listOrEmpty(reply.accountAttributes);
}

std::optional<AccountAttribute> firstAttributeOf(ApiAccountAttribute reply)
{
    return firstOrNone(reply.accountAttributes);
}

// The attribute list feeds the administration screens; its outcome goes to the debug log.
QCoro::Task<QList<AccountAttribute>> loggedAttributes(QCoro::Task<ApiAccountAttribute> reply)
{
    // Logging encloses the extraction step as well as the request, so an error from either is
    // logged. An error leaves the coroutine here, so the success line below runs only after a list
    // was obtained.
    QList<AccountAttribute> attributes = co_await loggingErrors(afterStep(std::move(reply), &attributesOf));
    log.debug(u"fetchAccountAttribute success"_s);
    co_return attributes;
}

} // namespace

AccountAttributeRepositoryImpl::AccountAttributeRepositoryImpl(Ref ref)
    : _dataSource(std::move(ref), accountAttributeDataSourceProvider)
{}

QCoro::Task<Result<QList<AccountAttribute>>> AccountAttributeRepositoryImpl::fetchAccountAttributes()
{
    return resultOf(loggedAttributes(_dataSource->fetchAccountAttributes()));
}

QCoro::Task<Result<std::optional<AccountAttribute>>>
AccountAttributeRepositoryImpl::fetchAccountAttribute(qint64 accountAttributeId, std::optional<QString> userId)
{
    // The reply carries a list even for a single id, so the helper narrows it to an optional.
    return resultOf(
        afterStep(_dataSource->fetchAccountAttribute(accountAttributeId, std::move(userId)), &firstAttributeOf));
}

QCoro::Task<Result<AccountAttribute>>
AccountAttributeRepositoryImpl::addAccountAttribute(AddAccountAttributeEntity entity)
{
    return resultOf(_dataSource->addAccountAttribute(std::move(entity)));
}

QCoro::Task<Result<AccountAttribute>>
AccountAttributeRepositoryImpl::modifyAccountAttribute(EditingAccountAttributeEntity entity)
{
    return resultOf(_dataSource->modifyAccountAttribute(std::move(entity)));
}

QCoro::Task<Result<void>> AccountAttributeRepositoryImpl::deleteAccountAttribute(qint64 accountAttributeId)
{
    return resultOf(_dataSource->deleteAccountAttribute(accountAttributeId));
}

} // namespace hv
