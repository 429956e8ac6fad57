#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/api_clients.h"
#include "model/entity/auth.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// What the shared client needs of the session: the current one (null when signed out), read as each
// request goes out; the logout a 401 reply starts; and the token of the sign-in in force (absent when
// signed out, "" offline), read when that 401 arrives; without it, the current session's token.
struct SessionAccess {
    std::function<std::shared_ptr<const Auth>()> current{};
    std::function<QCoro::Task<void>()> logout{};
    std::function<std::optional<QString>()> token{};
};

// The shared REST client: the REST base, JSON by default, 30 s / 30 s / 60 s, and two interceptors. The
// first sets the session's bearer token on every request (where the bearer rule allows it) that does not carry
// the token of the session it belongs to already (a save asked for before a sign-out); the second
// starts the logout on a 401 reply without waiting for it and passes the error on unchanged, so the caller
// may get its Failure before the logout has finished. Only a refusal of the token in force ends the
// session: a request that went out signed out, or under an earlier sign-in, may be refused after the
// user has signed in again.
class AppDio final
{
public:
    AppDio() = delete;

    // The shared client on the program's session: sessionStateProvider for the token sent, the token cache
    // for the token in force, the notifier's logout on a 401.
    static std::shared_ptr<HttpClient> getInstance(Ref ref);
    // The same client on any session source; tests pass a fake one and their own options.
    static std::shared_ptr<HttpClient> create(SessionAccess session,
                                              ClientOptions options = ApiClients::sharedOptions());
};

// The shared REST client, built once and kept for the whole run.
inline constexpr Provider<std::shared_ptr<HttpClient>> dioProvider{
    [](Ref ref) { return AppDio::getInstance(std::move(ref)); }};

} // namespace hv
