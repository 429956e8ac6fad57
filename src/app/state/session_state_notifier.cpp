#include "state/session_state_notifier.h"

#include <exception>
#include <utility>

#include <QPointer>

#include "common/util/shared_preference.h"
#include "model/entity/emergency_user.h"
#include "state/detach.h"
#include "state/periodic_timer_state_notifier.h"

namespace hv {

namespace {

std::shared_ptr<const Auth> storedSession()
{
    std::optional<Auth> auth = SharedPreference::loadAuth();
    return auth ? std::make_shared<const Auth>(std::move(*auth)) : nullptr;
}

} // namespace

SessionStateNotifier::SessionStateNotifier(Ref ref) : Notifier(storedSession()), _ref(std::move(ref)) {}

SessionStateNotifier::~SessionStateNotifier() = default;

QCoro::Task<> SessionStateNotifier::login(Auth auth)
{
    const QPointer<SessionStateNotifier> self(this);
    co_await SharedPreference::login(auth);
    if (!self || !_ref.mounted()) {
        co_return;
    }
    detach(_ref.notifier(periodicTimerStateProvider).execute());
    setState(std::make_shared<const Auth>(std::move(auth)));
}

// The session is built before anything is awaited, so the caller's user need not outlive the call.
QCoro::Task<> SessionStateNotifier::emergencyLogin(const EmergencyUser &user)
{
    return loginOffline(user.toAuth());
}

QCoro::Task<> SessionStateNotifier::loginOffline(Auth auth)
{
    const QPointer<SessionStateNotifier> self(this);
    co_await SharedPreference::login(auth);
    if (!self || !_ref.mounted()) {
        co_return;
    }
    co_await SharedPreference::setOfflineEmLoginTime(_ref.clock().now());
    if (!self || !_ref.mounted()) {
        co_return;
    }
    setState(std::make_shared<const Auth>(std::move(auth)));
}

QCoro::Task<> SessionStateNotifier::logout()
{
    const QPointer<SessionStateNotifier> self(this);
    std::exception_ptr error;
    try {
        co_await SharedPreference::logout();
    } catch (...) {
        error = std::current_exception();
    }
    if (self && _ref.mounted()) {
        detach(_ref.notifier(periodicTimerStateProvider).cancel());
        setState(nullptr);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace hv
