#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

namespace hv {

namespace detail {
struct FifoQueues;
} // namespace detail

// One turn of a FifoLanes lane or a FifoLock, held until the guard is released or destroyed. Move-only.
class FifoGuard final
{
public:
    FifoGuard() = default;
    FifoGuard(FifoGuard &&other) noexcept;
    FifoGuard &operator=(FifoGuard &&other) noexcept;
    ~FifoGuard();
    Q_DISABLE_COPY(FifoGuard)

    [[nodiscard]] bool ownsTurn() const { return _queues != nullptr; }
    [[nodiscard]] const QString &lane() const { return _lane; }
    // Hands the turn on; does nothing when the guard holds none.
    void release();

private:
    friend class FifoLanes;
    FifoGuard(std::shared_ptr<detail::FifoQueues> queues, QString lane);

    std::shared_ptr<detail::FifoQueues> _queues;
    QString _lane;
};

// Turns for coroutines of the UI thread, one lane per key: a lane's turns go out first come, first served, and
// lanes do not wait for each other. A waiter resumes on a later event-loop turn, never inside the releasing
// guard's destructor. The lanes outlive this object while a guard or a waiter holds them.
class FifoLanes final
{
public:
    FifoLanes();
    ~FifoLanes();
    Q_DISABLE_COPY_MOVE(FifoLanes)

    // Waits for the lane's turn.
    [[nodiscard]] QCoro::Task<FifoGuard> acquire(QString lane);
    // The lane's turn when it is free and nobody waits for it, else a guard without a turn.
    [[nodiscard]] FifoGuard tryAcquire(const QString &lane);
    [[nodiscard]] bool isHeld(const QString &lane) const;

private:
    std::shared_ptr<detail::FifoQueues> _queues;
};

// A lock of one lane.
class FifoLock final
{
public:
    FifoLock() = default;
    Q_DISABLE_COPY_MOVE(FifoLock)

    [[nodiscard]] QCoro::Task<FifoGuard> acquire() { return _lanes.acquire(QString()); }
    [[nodiscard]] FifoGuard tryAcquire() { return _lanes.tryAcquire(QString()); }
    [[nodiscard]] bool isHeld() const { return _lanes.isHeld(QString()); }

private:
    FifoLanes _lanes;
};

} // namespace hv
