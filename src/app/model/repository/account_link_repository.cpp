/*
 * Forwards account link calls to the data source and wraps their outcome with resultOf. The two
 * fetches first pass the reply through a helper that takes the list out of accountDetails, whole
 * or just its first entry.
 */
#include "model/repository/account_link_repository.h"

namespace hv {

namespace {

QList<AccountLink> linksOf(ApiAccountLink reply)
{
    return listOrEmpty(reply.accountDetails);
}

std::optional<AccountLink> firstLinkOf(ApiAccountLink reply)
{
    return firstOrNone(reply.accountDetails);
}

} // namespace

AccountLinkRepositoryImpl::AccountLinkRepositoryImpl(Ref ref)
    : _dataSource(std::move(ref), accountLinkDataSourceProvider)
{}

QCoro::Task<Result<QList<AccountLink>>> AccountLinkRepositoryImpl::fetchAccountLinks()
{
    return resultOf(afterStep(_dataSource->fetchAccountLinks(), &linksOf));
}

QCoro::Task<Result<std::optional<AccountLink>>> AccountLinkRepositoryImpl::fetchAccountLink(QString userId)
{
    // An empty reply is a success holding none, so a caller must check the Result and then the
    // optional inside it.
    return resultOf(afterStep(_dataSource->fetchAccountLink(std::move(userId)), &firstLinkOf));
}

QCoro::Task<Result<void>> AccountLinkRepositoryImpl::addAccountLink(AddAccountLinkEntity entity)
{
    return resultOf(_dataSource->createAccountLink(std::move(entity)));
}

QCoro::Task<Result<void>> AccountLinkRepositoryImpl::deleteAccountLink(QString userId)
{
    return resultOf(_dataSource->deleteAccountLink(std::move(userId)));
}

} // namespace hv
