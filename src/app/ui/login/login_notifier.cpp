#include "ui/login/login_notifier.h"

#include <exception>
#include <utility>

#include <QPointer>

#include "common/constant/http_status.h"
#include "common/constant/preference_key.h"
#include "common/util/log.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/repository/app_version_service.h"
#include "model/repository/auth_repository.h"
#include "platform/http/transport_error.h"
#include "state/connectivity_state.h"
#include "state/screen_event_logger.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "ui/common/provider/should_setup_local_db_provider.h"

namespace hv {

namespace {

// A refused token request is the user's mistake; every other failure is the network's or the server's.
LoginState outcomeOf(const std::shared_ptr<const TransportError> &error)
{
    if (error->reply() && error->statusCode() == kUnauthorized) {
        return LoginRejected{LoginPath::online};
    }
    return LoginFailed{LoginPath::online, error};
}

// The program's sign-in: the token request online, the emergency accounts offline.
class AppLoginNotifier final : public LoginNotifier
{
public:
    explicit AppLoginNotifier(Ref ref) : _ref(std::move(ref)) {}

    QCoro::Task<> postAuth(QString companyId, QString userId, QString password) override
    {
        const QPointer<AppLoginNotifier> self(this);
        publish(LoginLoading{});
        // Chosen once: a connectivity change during the check does not change which check answers.
        const LoginPath path = _ref.read(onlineStateProvider) ? LoginPath::online : LoginPath::offline;
        // Every error ends in a published outcome, so the screen's busy overlay never stays up.
        std::exception_ptr error;
        try {
            if (path == LoginPath::online) {
                co_await postOnline(std::move(companyId), std::move(userId), std::move(password));
            } else {
                co_await postOffline(std::move(companyId), std::move(userId), std::move(password));
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (error && self && _ref.mounted()) {
            log.error(error);
            publish(LoginFailed{path, nullptr});
        }
    }

    QCoro::Task<> signIn(Auth auth) override
    {
        const QPointer<AppLoginNotifier> self(this);
        std::exception_ptr error;
        try {
            co_await _ref.notifier(sessionStateProvider).login(std::move(auth));
        } catch (...) {
            error = std::current_exception();
        }
        if (error && self && _ref.mounted()) {
            log.error(error);
            publish(LoginFailed{LoginPath::online, nullptr});
        }
    }

private:
    QCoro::Task<> postOnline(QString companyId, QString userId, QString password)
    {
        const QPointer<AppLoginNotifier> self(this);
        const std::shared_ptr<AuthRepository> repository = _ref.read(authRepositoryProvider);
        const Result<Auth> result =
            co_await repository->postAuth(std::move(companyId), std::move(userId), std::move(password));
        if (!self || !_ref.mounted()) {
            co_return;
        }
        if (result.isFailure()) {
            publish(outcomeOf(result.exception()));
            co_return;
        }
        const Auth auth = result.value();
        // The flag and the setup request are in place before anyone hears of the accepted login. The stored
        // company is still the previous login's: the session stores the new one after the version check.
        if (SharedPreference::getCompanyId() != auth.companyId.value_or(QString())) {
            co_await SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, false);
            if (!self || !_ref.mounted()) {
                co_return;
            }
        }
        _ref.set(shouldSetupLocalDbProvider, !SharedPreference::getBool(PreferenceKey::kDidSetupLocalDb));
        (void)sendEventLogin(auth);
        // Held here: the service is disposed with its last user, and the check outlives this read.
        const std::shared_ptr<AppVersionService> versions = _ref.read(appVersionProvider);
        std::optional<AppVersion> version = co_await versions->fetchAppVersion(auth.accessToken.value_or(QString()));
        if (!self || !_ref.mounted()) {
            co_return;
        }
        publish(LoginAccepted{auth, LoginPath::online, std::move(version)});
    }

    QCoro::Task<> postOffline(QString companyId, QString userId, QString password)
    {
        const QPointer<AppLoginNotifier> self(this);
        const std::shared_ptr<EmergencyUsersService> service = _ref.read(emergencyUsersServiceProvider);
        const std::shared_ptr<EmergencyUser> user =
            co_await service->getUser(std::move(companyId), std::move(userId), std::move(password));
        if (!self || !_ref.mounted()) {
            co_return;
        }
        if (!user) {
            publish(LoginRejected{LoginPath::offline});
            co_return;
        }
        const Auth auth = user->toAuth();
        (void)sendEventLogin(auth);
        co_await _ref.notifier(sessionStateProvider).emergencyLogin(*user);
        if (!self || !_ref.mounted()) {
            co_return;
        }
        publish(LoginAccepted{auth, LoginPath::offline, std::nullopt});
    }

    Ref _ref;
};

} // namespace

LoginNotifier::LoginNotifier() : Notifier(LoginLoading{}) {}

LoginNotifier::~LoginNotifier() = default;

LastLoginIds LoginNotifier::lastLoginIds()
{
    try {
        return {SharedPreference::getCompanyId(), SharedPreference::getUserId()};
    } catch (const std::exception &error) { // the preferences are not open: nothing to offer
        log.error(error);
        return {};
    }
}

std::unique_ptr<LoginNotifier> makeLoginNotifier(Ref ref)
{
    return std::make_unique<AppLoginNotifier>(std::move(ref));
}

} // namespace hv
