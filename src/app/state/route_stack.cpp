/*
 * Keeps a window's routes as shared states: the list, the handles and the awaited results point at
 * the same RouteState, so a result stays readable after its route has left the list. Opening
 * appends a state and announces it; closing completes the state, which stores the value and queues
 * the waiting coroutines.
 */
#include "state/route_stack.h"

#include <utility>
#include <vector>

#include "platform/resume_later.h"

namespace hv {

namespace detail {

struct RouteState {
    RouteOptions options;
    bool open = true;
    bool completed = false;
    std::any value;
    std::vector<std::coroutine_handle<>> waiters;

    void complete(std::any result)
    {
        // The first completion wins: a later one neither replaces the stored value nor resumes a
        // waiter again.
        if (completed) {
            return;
        }
        open = false;
        completed = true;
        value = std::move(result);
        // The closer is often a slot of the route's own widget; resuming inside it would run the awaiting
        // code while the closing call is still on the stack.
        resumeLater(std::exchange(waiters, {}));
    }
};

} // namespace detail

bool RouteResult::await_ready() const noexcept
{
    // A null handle's result is ready at once, so await_suspend can rely on a state being there.
    return !_state || _state->completed;
}

void RouteResult::await_suspend(std::coroutine_handle<> waiter) const
{
    _state->waiters.push_back(waiter);
}

std::any RouteResult::await_resume() const
{
    // Copied rather than moved out, because several waiters may read the same value.
    return _state ? _state->value : std::any();
}

bool RouteHandle::isOpen() const
{
    return _state && _state->open;
}

const RouteOptions &RouteHandle::options() const
{
    Q_ASSERT(_state);
    return _state->options;
}

RouteStack::RouteStack(QObject *parent) : QObject(parent) {}

RouteStack::~RouteStack()
{
    for (auto it = _routes.crbegin(); it != _routes.crend(); ++it) {
        it->_state->complete({});
    }
}

RouteHandle RouteStack::push(RouteOptions options)
{
    auto state = std::make_shared<detail::RouteState>();
    state->options = std::move(options);
    const RouteHandle route(std::move(state));
    _routes.append(route);
    emit pushed(route);
    return route;
}

RouteHandle RouteStack::replace(RouteOptions options, std::any value)
{
    const RouteHandle previous = top();
    // Pushed before the old top closes, so the stack is not empty in between; previous is read
    // first because top() now gives the new route.
    const RouteHandle route = push(std::move(options));
    if (!previous.isNull()) {
        remove(previous, std::move(value));
    }
    return route;
}

RouteHandle RouteStack::replaceAll(RouteOptions options)
{
    // This snapshot leaves out the new route and stays unchanged while remove() edits _routes:
    // with A, B and a new C, the stack goes from A, B, C to A, C and then C.
    const QList<RouteHandle> previous = _routes;
    const RouteHandle route = push(std::move(options));
    for (auto it = previous.crbegin(); it != previous.crend(); ++it) {
        remove(*it);
    }
    return route;
}

bool RouteStack::remove(const RouteHandle &route, std::any value)
{
    if (!_routes.removeOne(route)) {
        return false;
    }
    route._state->complete(std::move(value));
    emit removed(route);
    return true;
}

bool RouteStack::pop(std::any value)
{
    return !_routes.isEmpty() && remove(_routes.constLast(), std::move(value));
}

RouteHandle RouteStack::top() const
{
    return _routes.isEmpty() ? RouteHandle() : _routes.constLast();
}

} // namespace hv
