#include "state/work_before_end.h"

#include <coroutine>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/resume_later.h"

namespace hv {

namespace detail {

// Shared by the tracked work, which may outlive the container, and the waits.
struct WorkBeforeEndState {
    struct Waiter {
        std::coroutine_handle<> handle;
        std::unique_ptr<ClockTimer> bound;
    };

    int running = 0;
    quint64 nextWaiter = 0;
    std::map<quint64, Waiter> waiters;

    void wake(quint64 id)
    {
        const auto found = waiters.find(id);
        if (found == waiters.end()) {
            return;
        }
        const std::coroutine_handle<> handle = found->second.handle;
        waiters.erase(found);
        resumeLater({handle});
    }

    void wakeAll()
    {
        std::vector<std::coroutine_handle<>> handles;
        for (const auto &[id, waiter] : waiters) {
            handles.push_back(waiter.handle);
        }
        waiters.clear();
        resumeLater(std::move(handles));
    }
};

} // namespace detail

namespace {

// Counts one piece of work for as long as it runs, however it ends.
class WorkBeforeEndCount final
{
public:
    explicit WorkBeforeEndCount(std::shared_ptr<detail::WorkBeforeEndState> state) : _state(std::move(state))
    {
        ++_state->running;
    }
    ~WorkBeforeEndCount()
    {
        if (--_state->running == 0) {
            _state->wakeAll();
        }
    }
    Q_DISABLE_COPY_MOVE(WorkBeforeEndCount)

private:
    std::shared_ptr<detail::WorkBeforeEndState> _state;
};

template <class T>
QCoro::Task<T> runWorkBeforeEnd(std::shared_ptr<detail::WorkBeforeEndState> state, QCoro::Task<T> task)
{
    const WorkBeforeEndCount running(std::move(state));
    if constexpr (std::is_void_v<T>) {
        co_await task;
    } else {
        T value = co_await task;
        co_return value;
    }
}

// Named where it is awaited: GCC 12 may destroy a temporary of a co_await expression twice.
struct WorkBeforeEndAwaiter {
    std::shared_ptr<detail::WorkBeforeEndState> state;
    Clock &clock;
    std::chrono::milliseconds bound;

    bool await_ready() const { return state->running == 0 || bound <= std::chrono::milliseconds::zero(); }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        const quint64 id = state->nextWaiter++;
        detail::WorkBeforeEndState *shared = state.get();
        // The timer lives in the waiter's entry, which the state holds: the state outlives the callback.
        state->waiters.emplace(id, detail::WorkBeforeEndState::Waiter{
                                       waiter, clock.singleShot(bound, [shared, id] { shared->wake(id); })});
    }
    bool await_resume() const { return state->running == 0; }
};

} // namespace

WorkBeforeEnd::WorkBeforeEnd(Clock &clock) : _clock(clock), _state(std::make_shared<detail::WorkBeforeEndState>()) {}

WorkBeforeEnd::~WorkBeforeEnd()
{
    // Their timers go with the clock's owner; the work itself may still run on.
    _state->wakeAll();
}

template <class T>
QCoro::Task<T> WorkBeforeEnd::track(QCoro::Task<T> task)
{
    return runWorkBeforeEnd(_state, std::move(task));
}

template QCoro::Task<> WorkBeforeEnd::track(QCoro::Task<> task);
template QCoro::Task<bool> WorkBeforeEnd::track(QCoro::Task<bool> task);

bool WorkBeforeEnd::pending() const
{
    return _state->running > 0;
}

QCoro::Task<bool> WorkBeforeEnd::finished(std::chrono::milliseconds bound)
{
    WorkBeforeEndAwaiter waiting{_state, _clock, bound};
    const bool none = co_await waiting;
    co_return none;
}

} // namespace hv
