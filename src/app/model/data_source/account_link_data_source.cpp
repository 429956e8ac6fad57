/*
 * Reads, creates and deletes the links between users and account attributes over one path, each
 * method passing a described request to the shared client. Reads decode the same reply type with
 * or without a user ID.
 */
#include "model/data_source/account_link_data_source.h"

#include "model/data_source/data_source_support.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

const QString kAccountLinkPath = u"/v1/account/account-attributes"_s;

} // namespace

AccountLinkDataSource::AccountLinkDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

QCoro::Task<ApiAccountLink> AccountLinkDataSource::fetchAccountLinks()
{
    return _client->fetch<ApiAccountLink>({.path = kAccountLinkPath});
}

QCoro::Task<ApiAccountLink> AccountLinkDataSource::fetchAccountLink(QString userId)
{
    return _client->fetch<ApiAccountLink>(
        {.path = kAccountLinkPath, .query = OrderedParams().add(u"userId"_s, userId)});
}

QCoro::Task<void> AccountLinkDataSource::createAccountLink(AddAccountLinkEntity entity)
{
    // The entity goes as one JSON body, and the caller learns only that the task finished or
    // failed, as it yields no value.
    return sendIgnoringBody(_client, {.method = "PUT", .path = kAccountLinkPath, .body = HttpBody::json(entity)});
}

QCoro::Task<void> AccountLinkDataSource::deleteAccountLink(QString userId)
{
    return sendIgnoringBody(_client, {.method = "DELETE", .path = kAccountLinkPath + u"/"_s, .pathValues = {userId}});
}

} // namespace hv
