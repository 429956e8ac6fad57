#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/http/cancellation_token.h"
#include "state/fifo_lock.h"
#include "state/provider.h"

namespace hv {

class LocalDbRunLock;

// The turn of one run that rewrites the local database (the first-time fill, an update). Move-only; the turn
// ends when the guard is destroyed, a cancelled run's unwinding included.
class LocalDbRunGuard final
{
public:
    LocalDbRunGuard() = default;
    LocalDbRunGuard(LocalDbRunGuard &&other) noexcept = default;
    LocalDbRunGuard &operator=(LocalDbRunGuard &&other) noexcept = default;
    ~LocalDbRunGuard();
    Q_DISABLE_COPY(LocalDbRunGuard)

    [[nodiscard]] bool ownsTurn() const { return _turn.ownsTurn(); }

private:
    friend class LocalDbRunLock;
    LocalDbRunGuard(std::weak_ptr<LocalDbRunLock> lock, FifoGuard turn);

    std::weak_ptr<LocalDbRunLock> _lock;
    FifoGuard _turn;
};

// Keeps runs over the local database apart: one at a time, first come, first served, never blocking the
// UI thread. The holder registers its cancellation token and flag, so a run that must replace it (a new
// company's fill) can stop it; the holder ends at its next check and the waiter follows. The turn ends only
// when the holder's guard goes, after its run's last step, so two runs never interleave their writes.
class LocalDbRunLock final : public std::enable_shared_from_this<LocalDbRunLock>
{
public:
    LocalDbRunLock() = default;
    Q_DISABLE_COPY_MOVE(LocalDbRunLock)

    // Waits for the turn; the holder runs to its end.
    [[nodiscard]] QCoro::Task<LocalDbRunGuard> acquire(CancellationToken token,
                                                       std::shared_ptr<std::atomic_bool> cancelled);
    // Cancels the current holder, then waits for the turn.
    [[nodiscard]] QCoro::Task<LocalDbRunGuard> takeOver(CancellationToken token,
                                                        std::shared_ptr<std::atomic_bool> cancelled);
    // The turn at once when nobody holds it or waits for it, else a guard without a turn. Never waits.
    [[nodiscard]] LocalDbRunGuard tryAcquire(CancellationToken token, std::shared_ptr<std::atomic_bool> cancelled);
    [[nodiscard]] bool isHeld() const { return _lock.isHeld(); }

private:
    friend class LocalDbRunGuard;
    struct Holder {
        CancellationToken token;
        std::shared_ptr<std::atomic_bool> cancelled;
    };

    void cancelHolder();

    FifoLock _lock;
    std::optional<Holder> _holder;
};

// One lock for the whole run.
inline constexpr Provider<std::shared_ptr<LocalDbRunLock>> localDbRunLockProvider{
    [](Ref) { return std::make_shared<LocalDbRunLock>(); }};

} // namespace hv
