/*
 * Lists, creates, changes and deletes users by describing each request and passing it to the
 * shared client, whose task goes straight back to the caller. Every request carries the stored
 * base address, since one without it would go to the client's own REST base. Creating and changing
 * share one form builder, while listing and deleting put their values in the query.
 */
#include "model/data_source/account_data_source.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Builds the form for both creating and changing a user, so the two send the same field names in
// the same order. With only a user ID and a role given, the form is userId then role; an absent
// field is not sent as an empty one.
OrderedParams userForm(const std::optional<QString> &companyId, const std::optional<QString> &userId,
                       const std::optional<QString> &password, const std::optional<QString> &role)
{
    OrderedParams form;
    form.addOptional(u"companyId"_s, companyId)
        .addOptional(u"userId"_s, userId)
        .addOptional(u"password"_s, password)
        .addOptional(u"role"_s, role);
    return form;
}

} // namespace

AccountDataSource::AccountDataSource(std::shared_ptr<HttpClient> client, QString baseUrl)
    : _client(std::move(client)), _baseUrl(std::move(baseUrl))
{}

QCoro::Task<ApiUser> AccountDataSource::fetchUsers(QString companyId)
{
    return _client->fetch<ApiUser>(
        {.path = u"/v1/users"_s, .query = OrderedParams().add(u"companyId"_s, companyId), .baseUrl = _baseUrl});
}

QCoro::Task<std::shared_ptr<ApiEmergencyUsers>> AccountDataSource::fetchEmergencyUsers()
{
    return _client->fetch<std::shared_ptr<ApiEmergencyUsers>>({.path = u"/v1/users/emergency"_s, .baseUrl = _baseUrl});
}

QCoro::Task<std::shared_ptr<User>> AccountDataSource::createUser(std::optional<QString> companyId,
                                                                 std::optional<QString> userId,
                                                                 std::optional<QString> password,
                                                                 std::optional<QString> role)
{
    // Creating and changing use the same path, so the method alone tells them apart; this one
    // decodes the new user, the other a process result.
    return _client->fetch<std::shared_ptr<User>>({.method = "POST",
                                                  .path = u"/v1/user"_s,
                                                  .body = HttpBody::form(userForm(companyId, userId, password, role)),
                                                  .baseUrl = _baseUrl});
}

QCoro::Task<ApiProcessResult> AccountDataSource::modifyUser(std::optional<QString> companyId,
                                                            std::optional<QString> userId,
                                                            std::optional<QString> password,
                                                            std::optional<QString> role)
{
    return _client->fetch<ApiProcessResult>({.method = "PATCH",
                                             .path = u"/v1/user"_s,
                                             .body = HttpBody::form(userForm(companyId, userId, password, role)),
                                             .baseUrl = _baseUrl});
}

QCoro::Task<ApiProcessResult> AccountDataSource::deleteUser(QString companyId, QString userId)
{
    // The user is named by company ID and user ID together, both in the query; no body is set.
    return _client->fetch<ApiProcessResult>(
        {.method = "DELETE",
         .path = u"/v1/user"_s,
         .query = OrderedParams().add(u"companyId"_s, companyId).add(u"userId"_s, userId),
         .baseUrl = _baseUrl});
}

} // namespace hv
