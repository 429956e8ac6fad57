#pragma once

#include <exception>
#include <source_location>

#include <qcoro/qcorotask.h>

#include "common/util/log.h"

namespace hv {

namespace detail {

template <class T>
QCoro::Task<> awaitDetached(QCoro::Task<T> task, std::source_location where)
{
    try {
        co_await task;
    } catch (...) {
        log.error(std::current_exception(), where);
    }
}

} // namespace detail

// The one way to start a task without waiting for it. A task nobody awaits would drop its exception
// silently; here it goes to Log.error (with the caller's frame) and is dropped.
template <class T>
void detach(QCoro::Task<T> task, std::source_location where = std::source_location::current())
{
    detail::awaitDetached(std::move(task), where);
}

// A task that is done at once, for an operation that finds nothing to do.
inline QCoro::Task<> nothingToDo()
{
    co_return;
}

} // namespace hv
