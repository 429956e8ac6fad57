/*
 * Checks or adjusts a timer's interval, then leaves making the timer to the concrete clock's
 * startTimer.
 */
#include "platform/clock.h"

#include <algorithm>
#include <stdexcept>

namespace hv {

std::unique_ptr<ClockTimer> Clock::singleShot(std::chrono::milliseconds delay, std::function<void()> callback)
{
    // A negative delay is raised to zero: -5 ms starts a 0 ms timer.
    return startTimer(std::max(delay, std::chrono::milliseconds::zero()), TimerMode::singleShot, std::move(callback));
}

std::unique_ptr<ClockTimer> Clock::repeating(std::chrono::milliseconds period, std::function<void()> callback)
{
    if (period <= std::chrono::milliseconds::zero()) {
        throw std::invalid_argument("a repeating timer needs a positive period");
    }
    return startTimer(period, TimerMode::repeating, std::move(callback));
}

} // namespace hv
