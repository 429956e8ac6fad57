/*
 * Keeps one state shared by a token and its copies: the flag and the callbacks to run on cancel.
 * onCancel stores a callback under a new id and returns a Registration, which holds the state
 * weakly and erases that id when it ends. cancel sets the flag, then empties the map and runs what
 * it held.
 */
#include "platform/http/cancellation_token.h"

#include <map>
#include <utility>

namespace hv {

struct CancellationToken::State {
    bool cancelled = false;
    // Starts at 1, so 0, the id of an empty or moved-from Registration, names no callback.
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
};

CancellationToken::CancellationToken() : _state(std::make_shared<State>()) {}

void CancellationToken::cancel() const
{
    if (_state->cancelled) {
        return;
    }
    // Set before the callbacks run, so a cancel() made inside one returns at once.
    _state->cancelled = true;
    // An aborted reply resumes its awaiting coroutine right here, which may unregister or register
    // callbacks: work on a copy. The state is kept alive by a copy of the handle.
    const auto keepAlive = _state;
    const auto callbacks = std::exchange(_state->callbacks, {});
    for (const auto &[id, callback] : callbacks) {
        callback();
    }
}

bool CancellationToken::isCancelled() const
{
    return _state->cancelled;
}

CancellationToken::Registration CancellationToken::onCancel(std::function<void()> callback) const
{
    if (_state->cancelled) {
        return {};
    }
    const std::uint64_t id = _state->nextId++;
    _state->callbacks.emplace(id, std::move(callback));
    return Registration(_state, id);
}

CancellationToken::Registration::Registration(std::weak_ptr<State> state, std::uint64_t id)
    : _state(std::move(state)), _id(id)
{}

CancellationToken::Registration::Registration(Registration &&other) noexcept
    : _state(std::move(other._state)), _id(std::exchange(other._id, 0))
{}

CancellationToken::Registration &CancellationToken::Registration::operator=(Registration &&other) noexcept
{
    if (this != &other) {
        // Drops the callback held so far, which would otherwise stay registered with no handle to
        // remove it.
        reset();
        _state = std::move(other._state);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

CancellationToken::Registration::~Registration()
{
    reset();
}

void CancellationToken::Registration::reset()
{
    if (const auto state = _state.lock()) {
        state->callbacks.erase(_id);
    }
    _state.reset();
    _id = 0;
}

} // namespace hv
