#pragma once

#include <coroutine>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace hv::test {

// An awaitable that holds its awaiters until open(), so a test decides when an async step ends. It
// resumes them synchronously and in order; awaiting an open gate does not suspend.
class Gate final
{
public:
    bool isOpen() const { return _open; }

    void open()
    {
        _open = true;
        for (const auto waiter : std::exchange(_waiting, {})) {
            waiter.resume();
        }
    }

    auto operator co_await()
    {
        struct Awaiter {
            Gate &gate;
            bool await_ready() const { return gate._open; }
            void await_suspend(std::coroutine_handle<> waiter) { gate._waiting.push_back(waiter); }
            void await_resume() const {}
        };
        return Awaiter{*this};
    }

private:
    bool _open = false;
    std::vector<std::coroutine_handle<>> _waiting;
};

// Work a test holds: ends once the gate opens.
QCoro::Task<> heldBy(Gate &gate);

} // namespace hv::test
