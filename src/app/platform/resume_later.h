#pragma once

#include <coroutine>
#include <vector>

namespace hv {

// Resumes the waiters, in order, on a later turn of the event loop, so that their code never runs inside the
// call that completed them; at once when there is no application object. Waiters whose turn has not come when
// the application object ends are resumed as it ends, so no coroutine is left suspended at exit.
void resumeLater(std::vector<std::coroutine_handle<>> waiters);

// Resumes on a later turn of the event loop: a long run on the UI thread gives way between its slices.
struct NextTurn final {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const { resumeLater({waiter}); }
    void await_resume() const noexcept {}
};

} // namespace hv
