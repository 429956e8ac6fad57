#include "ui/login/login_notifier.h"

#include <QPointer>

#include "common/constant/preference_key.h"
#include "common/util/shared_preference.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/repository/app_version_service.h"
#include "model/repository/auth_repository.h"
#include "platform/http/transport_error.h"
#include "state/connectivity_state.h"
#include "state/session_state_notifier.h"
#include "ui/common/provider/should_setup_local_db_provider.h"

namespace hv {

namespace {

constexpr int kUnauthorized = 401;

// The program's sign-in: the token request online, the emergency accounts offline.
class AppLoginNotifier final : public LoginNotifier
{
public:
    explicit AppLoginNotifier(Ref ref) : _ref(std::move(ref)) {}

    QCoro::Task<> postAuth(QString companyId, QString userId, QString password) override
    {
        const QPointer<AppLoginNotifier> self(this);
        setLoading();
        // Every error ends in the error state, so the screen's busy overlay never stays up.
        std::exception_ptr error;
        try {
            if (_ref.read(onlineStateProvider)) {
                co_await postOnline(std::move(companyId), std::move(userId), std::move(password));
            } else {
                co_await postOffline(std::move(companyId), std::move(userId), std::move(password));
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (error && self && _ref.mounted()) {
            setError(error);
        }
    }

    QCoro::Task<std::optional<AppVersion>> fetchAppVersion(QString accessToken) override
    {
        // Held here: the service is disposed with its last user, and the check outlives this read.
        const std::shared_ptr<AppVersionService> service = _ref.read(appVersionProvider);
        co_return co_await service->fetchAppVersion(std::move(accessToken));
    }

    QCoro::Task<> signIn(Auth auth) override { return _ref.notifier(sessionStateProvider).login(std::move(auth)); }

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
            setError(std::make_exception_ptr(*result.exception()));
            co_return;
        }
        const Auth &auth = result.value();
        // The flag and the setup request are in place before anyone hears of the new session. The stored
        // company is still the previous login's: login() stores the new one after the version check.
        if (SharedPreference::getCompanyId() != auth.companyId.value_or(QString())) {
            co_await SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, false);
            if (!self || !_ref.mounted()) {
                co_return;
            }
        }
        _ref.set(shouldSetupLocalDbProvider, !SharedPreference::getBool(PreferenceKey::kDidSetupLocalDb));
        setData(auth);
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
            // Read by the screen like a rejected online login.
            setError(std::make_exception_ptr(
                TransportError(TransportErrorKind::badResponse, TransportReply{.statusCode = kUnauthorized})));
            co_return;
        }
        setData(user->toAuth());
        co_await _ref.notifier(sessionStateProvider).emergencyLogin(*user);
    }

    Ref _ref;
};

} // namespace

LoginNotifier::LoginNotifier() : Notifier(AsyncValue<Auth>()) {}

LoginNotifier::~LoginNotifier() = default;

std::unique_ptr<LoginNotifier> makeLoginNotifier(Ref ref)
{
    return std::make_unique<AppLoginNotifier>(std::move(ref));
}

} // namespace hv
