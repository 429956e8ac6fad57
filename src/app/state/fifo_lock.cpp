#include "state/fifo_lock.h"

#include <coroutine>
#include <deque>
#include <utility>

#include <QHash>

#include "platform/resume_later.h"

namespace hv {

namespace detail {

// The lanes in use: a lane is present while a guard holds its turn.
struct FifoQueues {
    bool tryEnter(const QString &lane)
    {
        if (waiting.contains(lane)) {
            return false;
        }
        waiting.insert(lane, {});
        return true;
    }

    // Hands the turn to the first waiter on a later event-loop turn; the lane stays taken meanwhile.
    void release(const QString &lane)
    {
        const auto queue = waiting.find(lane);
        if (queue == waiting.end()) {
            return;
        }
        if (queue->empty()) {
            waiting.erase(queue);
            return;
        }
        const std::coroutine_handle<> next = queue->front();
        queue->pop_front();
        resumeLater({next});
    }

    QHash<QString, std::deque<std::coroutine_handle<>>> waiting;
};

} // namespace detail

namespace {

// Named where it is awaited: GCC 12 may destroy a temporary of a co_await expression twice.
struct FifoLockTurnAwaiter {
    std::shared_ptr<detail::FifoQueues> queues;
    QString lane;

    bool await_ready() const { return queues->tryEnter(lane); }
    void await_suspend(std::coroutine_handle<> waiter) const { queues->waiting[lane].push_back(waiter); }
    void await_resume() const {}
};

} // namespace

FifoGuard::FifoGuard(std::shared_ptr<detail::FifoQueues> queues, QString lane)
    : _queues(std::move(queues)), _lane(std::move(lane))
{}

FifoGuard::FifoGuard(FifoGuard &&other) noexcept
    : _queues(std::exchange(other._queues, nullptr)), _lane(std::move(other._lane))
{}

FifoGuard &FifoGuard::operator=(FifoGuard &&other) noexcept
{
    if (this != &other) {
        release();
        _queues = std::exchange(other._queues, nullptr);
        _lane = std::move(other._lane);
    }
    return *this;
}

FifoGuard::~FifoGuard()
{
    release();
}

void FifoGuard::release()
{
    if (const std::shared_ptr<detail::FifoQueues> queues = std::exchange(_queues, nullptr)) {
        queues->release(_lane);
    }
}

FifoLanes::FifoLanes() : _queues(std::make_shared<detail::FifoQueues>()) {}

FifoLanes::~FifoLanes() = default;

QCoro::Task<FifoGuard> FifoLanes::acquire(QString lane)
{
    // Copied before the first suspension: the lanes object need not outlive the wait.
    const std::shared_ptr<detail::FifoQueues> queues = _queues;
    FifoLockTurnAwaiter turn{queues, std::move(lane)};
    co_await turn;
    co_return FifoGuard(queues, std::move(turn.lane));
}

FifoGuard FifoLanes::tryAcquire(const QString &lane)
{
    return _queues->tryEnter(lane) ? FifoGuard(_queues, lane) : FifoGuard();
}

bool FifoLanes::isHeld(const QString &lane) const
{
    return _queues->waiting.contains(lane);
}

} // namespace hv
