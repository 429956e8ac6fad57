#include "model/api/app_dio.h"

#include "common/constant/http_status.h"
#include "platform/http/bearer_rule.h"
#include "platform/http/transport_error.h"
#include "state/detach.h"
#include "state/session_state_notifier.h"
#include "state/token_storage.h"

namespace hv {

namespace {

// The token a session sends: none without a session, "" for an offline one.
std::optional<QString> tokenOf(const std::shared_ptr<const Auth> &session)
{
    return session ? std::optional(session->accessToken.value_or(QString())) : std::nullopt;
}

// Read at the moment each request goes out, so a login or logout takes effect on the next request.
class AuthorizationInterceptor final : public Interceptor
{
public:
    explicit AuthorizationInterceptor(std::function<std::shared_ptr<const Auth>()> current)
        : _current(std::move(current))
    {}

    void onRequest(OutgoingRequest &request) override
    {
        // A call that names the session it belongs to (a save asked for before a sign-out) keeps its token.
        if (request.headers.value("authorization")) {
            return;
        }
        // Without a session no header goes out at all; the request of an offline session, whose token is
        // empty, is not sent (the exchange refuses a bearer without a token).
        BearerRule::authorize(request.headers, request.url, tokenOf(_current()));
    }

private:
    std::function<std::shared_ptr<const Auth>()> _current;
};

class UnauthorizedInterceptor final : public Interceptor
{
public:
    UnauthorizedInterceptor(std::function<std::optional<QString>()> token, std::function<QCoro::Task<void>()> logout)
        : _token(std::move(token)), _logout(std::move(logout))
    {}

    void onError(const OutgoingRequest &sent, const TransportError &error) override
    {
        if (error.kind() != TransportErrorKind::badResponse || error.statusCode() != kUnauthorized) {
            return;
        }
        // A late refusal of a request sent signed out or under an earlier sign-in says nothing about the
        // session in force, which must survive it.
        const std::optional<QByteArray> carried = sent.headers.value("authorization");
        const std::optional<QString> current = _token();
        if (carried && current && *carried == "Bearer " + current->toUtf8()) {
            detach(_logout());
        }
    }

private:
    std::function<std::optional<QString>()> _token;
    std::function<QCoro::Task<void>()> _logout;
};

// A coroutine of its own: it takes the Ref by value, so the logout outlives the interceptor that started it.
QCoro::Task<void> logoutOf(Ref ref)
{
    if (ref.mounted()) {
        co_await ref.notifier(sessionStateProvider).logout();
    }
}

} // namespace

std::shared_ptr<HttpClient> AppDio::getInstance(Ref ref)
{
    // The provider is kept, so its Ref stays mounted for the whole run; read, never watched, so a login
    // does not rebuild the client.
    // Once the container is gone (the program is ending) there is no session left to read or end.
    SessionAccess session{
        [ref]() -> std::shared_ptr<const Auth> { return ref.mounted() ? ref.read(sessionStateProvider) : nullptr; },
        [ref] { return logoutOf(ref); },
        [] { return TokenStorage::cachedToken(); },
    };
    return create(std::move(session));
}

std::shared_ptr<HttpClient> AppDio::create(SessionAccess session, ClientOptions options)
{
    if (!session.token) {
        session.token = [current = session.current] { return tokenOf(current()); };
    }
    options.interceptors = {
        std::make_shared<AuthorizationInterceptor>(std::move(session.current)),
        std::make_shared<UnauthorizedInterceptor>(std::move(session.token), std::move(session.logout))};
    return std::make_shared<HttpClient>(std::move(options));
}

} // namespace hv
