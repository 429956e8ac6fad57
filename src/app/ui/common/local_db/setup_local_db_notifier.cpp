#include "ui/common/local_db/setup_local_db_notifier.h"

#include <exception>
#include <memory>
#include <utility>

#include <QPointer>

#include "common/constant/preference_key.h"
#include "common/util/log.h"
#include "common/util/shared_preference.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/local_db/local_read_providers.h"
#include "state/detach.h"
#include "state/session_state_notifier.h"
#include "ui/common/provider/should_setup_local_db_provider.h"

namespace hv {

namespace {

// The steps of a cancel that outlive the notifier: the container lives for the whole run.
QCoro::Task<> forgetSetupAndLogOut(QPointer<ProviderContainer> container)
{
    std::exception_ptr error;
    try {
        co_await SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, false);
    } catch (...) { // the session ends all the same
        error = std::current_exception();
    }
    if (container) {
        co_await container->notifier(sessionStateProvider).logout();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace

SetupLocalDbNotifier::SetupLocalDbNotifier(Ref ref) : Notifier(SetupLocalDbState{}), _ref(std::move(ref)) {}

SetupLocalDbNotifier::~SetupLocalDbNotifier() = default;

QCoro::Task<> SetupLocalDbNotifier::setupLocalDb()
{
    if (std::exchange(_started, true)) {
        co_return;
    }
    const QPointer<SetupLocalDbNotifier> self(this);
    // Held here: the service is disposed with its last user.
    const std::shared_ptr<EmergencyUsersService> service = _ref.read(emergencyUsersServiceProvider);
    bool filled = false;
    try {
        filled = co_await service->sync();
    } catch (...) {
        log.error(std::current_exception());
    }
    if (!self || _ended || !_ref.mounted()) {
        co_return;
    }
    if (!filled) {
        setState(state().copyWith(&SetupLocalDbState::hasError, true));
        co_return;
    }
    try {
        co_await SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, true);
    } catch (...) {
        log.error(std::current_exception());
        filled = false;
    }
    // A cancel during the write stores false after it, so the database counts as not filled.
    if (!self || _ended || !_ref.mounted()) {
        co_return;
    }
    if (!filled) {
        setState(state().copyWith(&SetupLocalDbState::hasError, true));
        co_return;
    }
    _ended = true;
    _ref.set(shouldSetupLocalDbProvider, false);
    invalidateLocalReadProviders(_ref);
    setState(state().copyWith(&SetupLocalDbState::didSetupAllData, true));
}

void SetupLocalDbNotifier::cancel()
{
    if (std::exchange(_ended, true) || !_ref.mounted()) {
        return;
    }
    // The setup is asked for again before the session ends, so the home leaves the login screen beneath.
    _ref.set(shouldSetupLocalDbProvider, true);
    invalidateLocalReadProviders(_ref);
    detach(forgetSetupAndLogOut(QPointer<ProviderContainer>(&_ref.container())));
}

} // namespace hv
