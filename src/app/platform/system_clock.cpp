/*
 * Reads the system time and runs timer callbacks from the event loop through one QObject per
 * clock. Starting a timer registers an entry with the callback under Qt's timer id and returns a
 * handle, whose destruction stops the timer. The handle holds the host weakly, so it may outlive
 * the clock. Qt timers belong to their object's thread, so timers must be started and stopped on
 * the thread that created the clock.
 */
#include "platform/system_clock.h"

#include <unordered_map>

#include <QObject>
#include <QTimerEvent>

namespace hv {

// Runs every timer of one SystemClock as a QObject timer, so a stopped timer leaves no object behind.
class TimerHost final : public QObject
{
public:
    struct Entry {
        bool repeating = false;
        std::function<void()> callback;
    };

    TimerHost() = default;
    Q_DISABLE_COPY_MOVE(TimerHost)

    int start(std::chrono::milliseconds interval, const std::shared_ptr<Entry> &entry)
    {
        const int id = startTimer(interval, Qt::PreciseTimer);
        // Zero means Qt started no timer: nothing is registered, and a later stop finds no entry.
        if (id != 0) {
            _timers.insert_or_assign(id, entry);
        }
        return id;
    }

    // Timer ids are reused, so only the entry the handle started is stopped.
    void stop(int id, const Entry *entry)
    {
        const auto found = _timers.find(id);
        if (found != _timers.end() && found->second.get() == entry) {
            _timers.erase(found);
            killTimer(id);
        }
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        const auto found = _timers.find(event->timerId());
        if (found == _timers.end()) {
            return;
        }
        // Kept here because the callback may destroy its own handle.
        const std::shared_ptr<Entry> entry = found->second;
        if (!entry->repeating) {
            // Unregistered before the callback runs, so a callback that spins a nested event loop
            // cannot fire a one-shot twice.
            stop(event->timerId(), entry.get());
        }
        entry->callback();
    }

private:
    std::unordered_map<int, std::shared_ptr<Entry>> _timers;
};

namespace {

class SystemClockTimer final : public ClockTimer
{
public:
    SystemClockTimer(const std::shared_ptr<TimerHost> &host, std::chrono::milliseconds interval,
                     std::shared_ptr<TimerHost::Entry> entry)
        : _host(host), _entry(std::move(entry)), _id(host->start(interval, _entry))
    {}
    ~SystemClockTimer() override
    {
        // With the clock gone its host is gone too, and Qt ended the timers with it.
        if (const auto host = _host.lock()) {
            host->stop(_id, _entry.get());
        }
    }
    Q_DISABLE_COPY_MOVE(SystemClockTimer)

private:
    std::weak_ptr<TimerHost> _host;
    // Must stay declared before _id, whose initialiser passes the filled _entry to the host.
    std::shared_ptr<TimerHost::Entry> _entry;
    int _id;
};

} // namespace

SystemClock::SystemClock() : _host(std::make_shared<TimerHost>()) {}

SystemClock::~SystemClock() = default;

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

std::unique_ptr<ClockTimer> SystemClock::startTimer(std::chrono::milliseconds interval, TimerMode mode,
                                                    std::function<void()> callback)
{
    auto entry = std::make_shared<TimerHost::Entry>();
    entry->repeating = mode == TimerMode::repeating;
    entry->callback = std::move(callback);
    return std::make_unique<SystemClockTimer>(_host, interval, std::move(entry));
}

const Clock &systemClock()
{
    static const SystemClock clock;
    return clock;
}

} // namespace hv
