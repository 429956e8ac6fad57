#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/app_version.h"
#include "model/entity/auth.h"
#include "state/async_value.h"
#include "state/provider.h"

namespace hv {

// What the login screen asks of the sign-in: the token request (or, offline, the emergency account check),
// the version check with the accepted token, and the start of the session. The outcome of postAuth is the
// state: loading while it runs, then the accepted session or the error. Starts as loading.
class LoginNotifier : public Notifier<AsyncValue<Auth>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginNotifier)

public:
    ~LoginNotifier() override;

    // The texts exactly as typed.
    virtual QCoro::Task<> postAuth(QString companyId, QString userId, QString password) = 0;
    // The version the server names as current, or nothing when the check failed in any way.
    virtual QCoro::Task<std::optional<AppVersion>> fetchAppVersion(QString accessToken) = 0;
    // Starts the session of an accepted online sign-in.
    virtual QCoro::Task<> signIn(Auth auth) = 0;

protected:
    LoginNotifier();

    void setLoading() { setState(AsyncValue<Auth>()); }
    void setError(std::exception_ptr error) { setState(AsyncValue<Auth>().failed(std::move(error))); }
    void setData(Auth auth) { setState(AsyncValue<Auth>::data(std::move(auth))); }
};

// Builds the program's login notifier.
std::unique_ptr<LoginNotifier> makeLoginNotifier(Ref ref);

// Lives for the whole run and keeps its last state between logins.
inline constexpr NotifierProvider<LoginNotifier> loginNotifierProvider{&makeLoginNotifier};

} // namespace hv
