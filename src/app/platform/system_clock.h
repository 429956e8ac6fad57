#pragma once

#include <memory>

#include "platform/clock.h"

namespace hv {

class TimerHost;

// The wall clock, with precise timers: a coarse timer may be 5 % off, half a minute on the refresh period.
class SystemClock final : public Clock
{
public:
    SystemClock();
    ~SystemClock() override;
    Q_DISABLE_COPY_MOVE(SystemClock)

    QDateTime now() const override;

protected:
    std::unique_ptr<ClockTimer> startTimer(std::chrono::milliseconds interval, TimerMode mode,
                                           std::function<void()> callback) override;

private:
    std::shared_ptr<TimerHost> _host;
};

// The process's wall clock, for pure functions whose clock parameter defaults to it; tests pass a fake.
[[nodiscard]] const Clock &systemClock();

} // namespace hv
