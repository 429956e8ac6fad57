#pragma once

#include <coroutine>
#include <vector>

namespace hv {

// Resumes the waiters, in order, on a later turn of the event loop, so that their code never runs inside the
// call that completed them; at once when there is no application object.
void resumeLater(std::vector<std::coroutine_handle<>> waiters);

} // namespace hv
