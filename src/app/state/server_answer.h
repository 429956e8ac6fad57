#pragma once

#include <exception>
#include <utility>
#include <variant>

#include <qcoro/qcorotask.h>

#include "common/util/log.h"
#include "state/result.h"

namespace hv {

// A server call's outcome for a notifier that keeps more than RequestNotifier's one state: the reply, or the
// error of a failed request or of a reply that does not decode (which throws from the call). A struct, not a
// bare exception_ptr alternative of the task's value: a task would rethrow that as its own failure.
template <class T>
struct ServerAnswer {
    std::variant<T, std::exception_ptr> value;

    [[nodiscard]] const T *reply() const { return std::get_if<T>(&value); }
    [[nodiscard]] std::exception_ptr error() const
    {
        const auto *error = std::get_if<std::exception_ptr>(&value);
        return error ? *error : std::exception_ptr();
    }
};

// Awaits the call and never throws.
template <class T>
QCoro::Task<ServerAnswer<T>> answerOf(QCoro::Task<Result<T>> call)
{
    try {
        const Result<T> result = co_await std::move(call);
        if (result.isFailure()) {
            co_return ServerAnswer<T>{std::make_exception_ptr(*result.exception())};
        }
        co_return ServerAnswer<T>{result.value()};
    } catch (...) {
        log.error(std::current_exception());
        co_return ServerAnswer<T>{std::current_exception()};
    }
}

} // namespace hv
