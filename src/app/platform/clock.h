#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QDateTime>
#include <QtGlobal>

namespace hv {

// A running timer of a Clock. Destroying it stops the timer, so a callback never outlives the owner of
// the handle; this holds from inside the timer's own callback too.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    Q_DISABLE_COPY_MOVE(ClockTimer)

protected:
    ClockTimer() = default;
};

// The program's only source of the current time and of timers, so that a test can replace time as a
// whole (the refresh timer, provider retries, login times).
class Clock
{
public:
    virtual ~Clock() = default;
    Q_DISABLE_COPY_MOVE(Clock)

    // The current local time.
    virtual QDateTime now() const = 0;

    [[nodiscard]] std::unique_ptr<ClockTimer> singleShot(std::chrono::milliseconds delay,
                                                         std::function<void()> callback);
    // Fires every `period` (which must be positive) until the handle is destroyed; the first time one
    // period after the start.
    [[nodiscard]] std::unique_ptr<ClockTimer> repeating(std::chrono::milliseconds period,
                                                        std::function<void()> callback);

protected:
    Clock() = default;

    enum class TimerMode { singleShot, repeating };
    virtual std::unique_ptr<ClockTimer> startTimer(std::chrono::milliseconds interval, TimerMode mode,
                                                   std::function<void()> callback) = 0;
};

} // namespace hv
