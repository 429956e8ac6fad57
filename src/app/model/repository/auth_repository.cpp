/*
 * Builds the login body from the caller's credentials and the client's own, then posts it through
 * the data source.
 */
#include "model/repository/auth_repository.h"

#include "common/util/build_settings.h"

namespace hv {

AuthRepositoryImpl::AuthRepositoryImpl(Ref ref) : _dataSource(std::move(ref), authDataSourceProvider) {}

QCoro::Task<Result<Auth>> AuthRepositoryImpl::postAuth(QString companyId, QString username, QString password)
{
    // Designated initialisers must follow the member order of LoginEntity. kClientId is a view, so
    // toString makes the owned string the body needs.
    LoginEntity body{.companyId = std::move(companyId),
                     .username = std::move(username),
                     .password = std::move(password),
                     .clientId = kClientId.toString(),
                     .clientSecret = BuildSettings::oauthClientSecret()};
    return resultOf(_dataSource->postAuth(std::move(body)));
}

} // namespace hv
