#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/app_version.h"
#include "model/entity/auth.h"
#include "state/provider.h"

namespace hv {

class TransportError;

// Which check a login took: the token request (online) or the stored emergency accounts (offline). It is
// chosen once, from the connectivity when the login starts, and every outcome names it.
enum class LoginPath { online, offline };

// Before the first login and while one runs.
struct LoginLoading final {
    friend bool operator==(const LoginLoading &, const LoginLoading &) = default;
};

// The credentials were accepted. Online: the token reply, with the version the server then named as current
// (nothing when that check failed); the session starts with signIn once the user has seen the version.
// Offline: the session of the emergency account has started already.
struct LoginAccepted final {
    Auth auth;
    LoginPath path = LoginPath::online;
    std::optional<AppVersion> serverVersion;
    friend bool operator==(const LoginAccepted &, const LoginAccepted &) = default;
};

// The credentials were refused: a 401 reply online, no matching emergency account offline.
struct LoginRejected final {
    LoginPath path = LoginPath::online;
    friend bool operator==(const LoginRejected &, const LoginRejected &) = default;
};

// Anything else went wrong: the token request (transportError tells how), the offline check, or the start of
// the session (transportError null).
struct LoginFailed final {
    LoginPath path = LoginPath::online;
    std::shared_ptr<const TransportError> transportError;
    friend bool operator==(const LoginFailed &, const LoginFailed &) = default;
};

using LoginState = std::variant<LoginLoading, LoginAccepted, LoginRejected, LoginFailed>;

// The last company and user IDs signed in with, offered by the login form ("" when none).
struct LastLoginIds final {
    QString companyId;
    QString userId;
};

// What the login screen asks of the sign-in: postAuth runs the token request and the version check (or,
// offline, the emergency account check and the offline session) and reports its outcome as the state;
// signIn starts the session of an accepted online login and reports a failure as the state too. Starts as
// loading; every postAuth starts again from loading.
class LoginNotifier : public Notifier<LoginState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginNotifier)

public:
    ~LoginNotifier() override;

    // The texts exactly as typed.
    virtual QCoro::Task<> postAuth(QString companyId, QString userId, QString password) = 0;
    // Starts the session of an accepted online login; a refused write ends in LoginFailed.
    virtual QCoro::Task<> signIn(Auth auth) = 0;

    // The IDs of the last login, from the preferences; nothing when they are not open.
    [[nodiscard]] static LastLoginIds lastLoginIds();

protected:
    LoginNotifier();

    void publish(LoginState next) { setState(std::move(next)); }
};

// Builds the program's login notifier.
std::unique_ptr<LoginNotifier> makeLoginNotifier(Ref ref);

// Lives for the whole run and keeps its last state between logins.
inline constexpr NotifierProvider<LoginNotifier> loginNotifierProvider{&makeLoginNotifier};

} // namespace hv
