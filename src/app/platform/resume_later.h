#pragma once

#include <coroutine>
#include <vector>

namespace hv {

// Resumes the waiters, in order, on a later turn of the event loop, so that their code never runs inside the
// call that completed them; at once when there is no application object. Waiters whose turn has not come when
// the application object ends are resumed as it ends, so no coroutine is left suspended at exit.
void resumeLater(std::vector<std::coroutine_handle<>> waiters);

// For work that another thread finishes (a store transaction) while a coroutine of the application's thread waits
// for it: that thread announces the resumption when the waiter suspends, and the finishing thread hands the waiter
// over with `resumeAnnounced`, once per announcement (the hand-over may come first). The application's end waits
// for the announced ones, so that their coroutines end on the application's thread instead of staying suspended.
// Only with an application object, on its thread.
void announceResumption();
void resumeAnnounced(std::coroutine_handle<> waiter);

// Whether the application object's end has begun (it resumes the waiters left to a later turn): from then on the
// store and the network refuse new work, so that a coroutine resumed there ends at its next step instead of
// going on inside the application's destructor. False again once another application object is made.
bool applicationEnding();

// Resumes on a later turn of the event loop: a long run on the UI thread gives way between its slices.
struct NextTurn final {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const { resumeLater({waiter}); }
    void await_resume() const noexcept {}
};

} // namespace hv
