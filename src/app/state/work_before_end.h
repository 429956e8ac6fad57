#pragma once

#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "state/provider.h"

namespace hv {

class Clock;

namespace detail {
struct WorkBeforeEndState;
} // namespace detail

// Work that the program's end lets finish, such as a save the crew asked for: counted while it runs, so that the
// window's close can wait for it (within a bound) before the end begins, after which the network sends nothing new.
class WorkBeforeEnd final
{
public:
    explicit WorkBeforeEnd(Clock &clock);
    // The waits still waiting go on, as if their bound had passed.
    ~WorkBeforeEnd();
    Q_DISABLE_COPY_MOVE(WorkBeforeEnd)

    // Runs `task` (started already) as work the end waits for; ends when it ends, with its value or error. For void
    // and bool (instantiated in the .cpp).
    template <class T>
    [[nodiscard]] QCoro::Task<T> track(QCoro::Task<T> task);
    // Whether tracked work still runs.
    [[nodiscard]] bool pending() const;
    // Waits until no tracked work runs or `bound` has passed on the clock; true when none runs. Goes on on a later
    // turn of the event loop, or as the application ends, never inside the step that ended the work.
    [[nodiscard]] QCoro::Task<bool> finished(std::chrono::milliseconds bound);

private:
    Clock &_clock;
    std::shared_ptr<detail::WorkBeforeEndState> _state;
};

// One for the whole run.
inline constexpr Provider<std::shared_ptr<WorkBeforeEnd>> workBeforeEndProvider{
    [](Ref ref) { return std::make_shared<WorkBeforeEnd>(ref.clock()); }};

} // namespace hv
