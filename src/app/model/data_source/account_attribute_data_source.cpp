/*
 * Reads and changes account attributes through one REST path: each method describes a request,
 * hands it to the shared client and returns the resulting task. The methods are plain functions,
 * not coroutines, so the query or body is built from the arguments before the call returns. The
 * client is the only state, and no call depends on an earlier one.
 */
#include "model/data_source/account_attribute_data_source.h"

#include "model/data_source/data_source_support.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

const QString kAccountAttributePath = u"/v1/account-attributes"_s;

} // namespace

AccountAttributeDataSource::AccountAttributeDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client))
{}

QCoro::Task<ApiAccountAttribute> AccountAttributeDataSource::fetchAccountAttributes()
{
    return _client->fetch<ApiAccountAttribute>({.path = kAccountAttributePath});
}

QCoro::Task<ApiAccountAttribute> AccountAttributeDataSource::fetchAccountAttribute(qint64 accountAttributeId,
                                                                                   std::optional<QString> userId)
{
    // With ID 12 and no user ID the query holds accountAttributeId=12 alone.
    return _client->fetch<ApiAccountAttribute>(
        {.path = kAccountAttributePath,
         .query = OrderedParams().add(u"accountAttributeId"_s, accountAttributeId).addOptional(u"userId"_s, userId)});
}

QCoro::Task<AccountAttribute> AccountAttributeDataSource::addAccountAttribute(AddAccountAttributeEntity entity)
{
    return _client->fetch<AccountAttribute>(
        {.method = "POST", .path = kAccountAttributePath, .body = HttpBody::fields(entity)});
}

QCoro::Task<AccountAttribute> AccountAttributeDataSource::modifyAccountAttribute(EditingAccountAttributeEntity entity)
{
    return _client->fetch<AccountAttribute>(
        {.method = "PATCH", .path = kAccountAttributePath, .body = HttpBody::fields(entity)});
}

QCoro::Task<void> AccountAttributeDataSource::deleteAccountAttribute(qint64 accountAttributeId)
{
    // The slash is added here because the shared path has none: for ID 12 the path ends in "/" and
    // "12" follows as the path value.
    return sendIgnoringBody(_client, {.method = "DELETE",
                                      .path = kAccountAttributePath + u"/"_s,
                                      .pathValues = {QString::number(accountAttributeId)}});
}

} // namespace hv
