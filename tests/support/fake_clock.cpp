/*
 * Keeps each timer as a shared entry in a list, and advance() fires them by moving the elapsed
 * time from one due time to the next. The list owns the entries, while the handle given to the
 * caller holds a weak reference and marks its entry inactive when destroyed. Inactive entries stay
 * in the list until advance() next removes them, so the count of active timers skips them.
 */
#include "support/fake_clock.h"

#include <algorithm>

namespace hv::test {

struct FakeClock::Entry {
    std::chrono::milliseconds due;
    std::chrono::milliseconds period;
    bool repeating = false;
    bool active = true;
    quint64 sequence = 0;
    std::function<void()> callback;
};

class FakeClock::Timer final : public ClockTimer
{
public:
    explicit Timer(std::weak_ptr<Entry> entry) : _entry(std::move(entry)) {}
    ~Timer() override
    {
        if (const auto entry = _entry.lock()) {
            entry->active = false;
        }
    }
    Q_DISABLE_COPY_MOVE(Timer)

private:
    std::weak_ptr<Entry> _entry;
};

FakeClock::FakeClock(QDateTime start)
    : _start(start.isValid() ? std::move(start) : QDateTime(QDate(2024, 4, 1), QTime(9, 0)))
{}

FakeClock::~FakeClock() = default;

QDateTime FakeClock::now() const
{
    return _start.addMSecs(_elapsed.count());
}

void FakeClock::advance(std::chrono::milliseconds step)
{
    // A negative step counts as zero, so time does not run back, but a timer already due still
    // fires.
    const auto target = _elapsed + std::max(step, std::chrono::milliseconds::zero());
    for (;;) {
        // Cleaned and searched anew on each pass, because a callback may start or cancel timers
        // and so invalidate the iterator.
        std::erase_if(_entries, [](const auto &entry) { return !entry->active; });
        const auto next = std::min_element(_entries.begin(), _entries.end(), [](const auto &a, const auto &b) {
            return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
        });
        if (next == _entries.end() || (*next)->due > target) {
            break;
        }
        // Kept here because the callback may destroy its own handle.
        const std::shared_ptr<Entry> entry = *next;
        _elapsed = entry->due;
        if (entry->repeating) {
            // Counted from the due time: with a period of 10 ms, advance(25 ms) fires at 10 and 20
            // and leaves 30 as the next.
            entry->due += entry->period;
            // A fresh number puts the repeat behind timers already waiting for that same time.
            entry->sequence = _nextSequence++;
        } else {
            entry->active = false;
        }
        entry->callback();
    }
    _elapsed = target;
}

int FakeClock::activeTimerCount() const
{
    return static_cast<int>(std::count_if(_entries.begin(), _entries.end(), [](const auto &e) { return e->active; }));
}

std::unique_ptr<ClockTimer> FakeClock::startTimer(std::chrono::milliseconds interval, TimerMode mode,
                                                  std::function<void()> callback)
{
    auto entry = std::make_shared<Entry>();
    entry->due = _elapsed + interval;
    entry->period = interval;
    entry->repeating = mode == TimerMode::repeating;
    entry->sequence = _nextSequence++;
    entry->callback = std::move(callback);
    _entries.push_back(entry);
    return std::make_unique<Timer>(entry);
}

} // namespace hv::test
