#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QDateTime>

#include "platform/clock.h"

namespace hv::test {

// A clock whose time moves only by advance(), firing the timers that fall due on the way in time order,
// each at its own due time (timers due at the same time fire in the order they were started).
class FakeClock final : public Clock
{
public:
    // 2024-04-01 09:00 local time unless given.
    explicit FakeClock(QDateTime start = {});
    ~FakeClock() override;
    Q_DISABLE_COPY_MOVE(FakeClock)

    QDateTime now() const override;
    // The time passed since the start.
    std::chrono::milliseconds elapsed() const { return _elapsed; }
    void advance(std::chrono::milliseconds step);
    int activeTimerCount() const;

protected:
    std::unique_ptr<ClockTimer> startTimer(std::chrono::milliseconds interval, TimerMode mode,
                                           std::function<void()> callback) override;

private:
    struct Entry;
    class Timer;

    QDateTime _start;
    std::chrono::milliseconds _elapsed{0};
    std::vector<std::shared_ptr<Entry>> _entries;
    quint64 _nextSequence = 0;
};

} // namespace hv::test
