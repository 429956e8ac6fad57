#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "model/entity/auth.h"
#include "model/entity/login_entity.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The password grant of the authorization server, on a client of its own: no default headers, no bearer
// token and no logout on 401, since no session exists yet.
class AuthDataSource final
{
public:
    // The token client.
    AuthDataSource();
    explicit AuthDataSource(std::shared_ptr<HttpClient> client);

    // POST "/token/short", form-encoded in the entity's field order. A 2xx reply without a non-empty access
    // token fails as badResponse: storing it would sign in with no usable session.
    QCoro::Task<Auth> postAuth(LoginEntity body);

private:
    std::shared_ptr<HttpClient> _client;
};

inline constexpr Provider<std::shared_ptr<AuthDataSource>> authDataSourceProvider{
    [](Ref) { return std::make_shared<AuthDataSource>(); }};

} // namespace hv
