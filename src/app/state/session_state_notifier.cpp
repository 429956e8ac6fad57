#include "state/session_state_notifier.h"

#include <coroutine>
#include <deque>
#include <exception>
#include <utility>

#include <QPointer>

#include "model/entity/emergency_user.h"
#include "platform/resume_later.h"
#include "state/provider_container.h"
#include "state/shared_preference.h"

namespace hv {

namespace detail {

// One transition at a time; the next waiter gets its turn on a later event-loop turn, never inside the
// transition that ended.
struct SessionTurns {
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiting;

    void release()
    {
        if (waiting.empty()) {
            busy = false;
            return;
        }
        const std::coroutine_handle<> next = waiting.front();
        waiting.pop_front();
        resumeLater({next});
    }
};

} // namespace detail

namespace {

// Named where it is awaited: GCC 12 may destroy a temporary of a co_await expression twice.
struct SessionStateTurnAwaiter {
    std::shared_ptr<detail::SessionTurns> turns;

    bool await_ready() const { return !std::exchange(turns->busy, true); }
    void await_suspend(std::coroutine_handle<> waiter) const { turns->waiting.push_back(waiter); }
    void await_resume() const {}
};

// Holds the turn until the transition ends, also by an exception or after the notifier is gone.
class Turn final
{
public:
    explicit Turn(std::shared_ptr<detail::SessionTurns> turns) : _turns(std::move(turns)) {}
    ~Turn() { _turns->release(); }
    Q_DISABLE_COPY_MOVE(Turn)

private:
    std::shared_ptr<detail::SessionTurns> _turns;
};

std::shared_ptr<const Auth> storedSession()
{
    std::optional<Auth> auth = SharedPreference::loadAuth();
    return auth ? std::make_shared<const Auth>(std::move(*auth)) : nullptr;
}

} // namespace

SessionStateNotifier::SessionStateNotifier(Ref ref)
    : Notifier(storedSession()), _ref(std::move(ref)), _turns(std::make_shared<detail::SessionTurns>())
{}

SessionStateNotifier::~SessionStateNotifier() = default;

QCoro::Task<> SessionStateNotifier::login(Auth auth)
{
    const QPointer<SessionStateNotifier> self(this);
    SessionStateTurnAwaiter waitForTurn{_turns};
    co_await waitForTurn;
    const Turn turn(waitForTurn.turns);
    if (!self || !_ref.mounted()) {
        co_return;
    }
    co_await SharedPreference::login(auth);
    // A logout called meanwhile waits behind this login and removes what it stored.
    if (!self || !_ref.mounted() || isEnding()) {
        co_return;
    }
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
    SessionStateTurnAwaiter waitForTurn{_turns};
    co_await waitForTurn;
    const Turn turn(waitForTurn.turns);
    if (!self || !_ref.mounted()) {
        co_return;
    }
    co_await SharedPreference::login(auth);
    if (!self || !_ref.mounted() || isEnding()) {
        co_return;
    }
    co_await SharedPreference::setOfflineEmLoginTime(_ref.clock().now());
    if (!self || !_ref.mounted() || isEnding()) {
        co_return;
    }
    setState(std::make_shared<const Auth>(std::move(auth)));
}

QCoro::Task<> SessionStateNotifier::logout()
{
    const QPointer<SessionStateNotifier> self(this);
    // Before the first suspension: from here on nothing more is stored for the ending session.
    ++_pendingLogouts;
    SessionStateTurnAwaiter waitForTurn{_turns};
    co_await waitForTurn;
    const Turn turn(waitForTurn.turns);
    std::exception_ptr error;
    try {
        co_await SharedPreference::logout();
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        if (_ref.mounted()) {
            setState(nullptr);
        }
        --_pendingLogouts;
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

AskingSession::AskingSession(ProviderContainer *container)
    : _container(container), _session(container != nullptr ? container->read(sessionStateProvider) : nullptr)
{}

bool AskingSession::inForce() const
{
    return _container && _container->read(sessionStateProvider) == _session &&
           !_container->notifier(sessionStateProvider).isEnding();
}

} // namespace hv
