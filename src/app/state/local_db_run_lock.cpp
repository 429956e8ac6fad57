/*
 * Runs queue for a single turn, and the one that gets it records its token and flag as the holder.
 * Cancelling only signals that holder. The turn passes on when the holder's guard is destroyed,
 * which clears the record first.
 */
#include "state/local_db_run_lock.h"

#include <utility>

namespace hv {

LocalDbRunGuard::LocalDbRunGuard(std::weak_ptr<LocalDbRunLock> lock, FifoGuard turn)
    : _lock(std::move(lock)), _turn(std::move(turn))
{}

LocalDbRunGuard::~LocalDbRunGuard()
{
    // A moved-from guard owns no turn and must not clear the record of the run that holds the lock
    // now.
    if (!_turn.ownsTurn()) {
        return;
    }
    if (const std::shared_ptr<LocalDbRunLock> lock = _lock.lock()) {
        lock->_holder.reset();
    }
    _turn.release();
}

void LocalDbRunLock::cancelHolder()
{
    if (_holder) {
        _holder->cancelled->store(true);
        _holder->token.cancel();
    }
}

QCoro::Task<LocalDbRunGuard> LocalDbRunLock::acquire(CancellationToken token,
                                                     std::shared_ptr<std::atomic_bool> cancelled)
{
    // The lock lives for the whole run in its provider; held here all the same while this run waits.
    const std::shared_ptr<LocalDbRunLock> self = shared_from_this();
    FifoGuard turn = co_await _lock.acquire();
    _holder = Holder{std::move(token), std::move(cancelled)};
    co_return LocalDbRunGuard(self, std::move(turn));
}

QCoro::Task<LocalDbRunGuard> LocalDbRunLock::takeOver(CancellationToken token,
                                                      std::shared_ptr<std::atomic_bool> cancelled)
{
    // Only the current holder is cancelled; runs already waiting keep their place ahead of this
    // one.
    cancelHolder();
    return acquire(std::move(token), std::move(cancelled));
}

LocalDbRunGuard LocalDbRunLock::tryAcquire(CancellationToken token, std::shared_ptr<std::atomic_bool> cancelled)
{
    FifoGuard turn = _lock.tryAcquire();
    if (!turn.ownsTurn()) {
        return {};
    }
    _holder = Holder{std::move(token), std::move(cancelled)};
    return LocalDbRunGuard(shared_from_this(), std::move(turn));
}

} // namespace hv
