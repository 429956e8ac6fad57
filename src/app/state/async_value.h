#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <utility>

namespace hv {

// The state of an asynchronous value: loading, data or error. A reload keeps the previous data (and error)
// until the new build finishes, and an error keeps the last data.
template <class T>
class AsyncValue final
{
public:
    AsyncValue() = default;

    static AsyncValue data(T value)
    {
        AsyncValue result;
        result._loading = false;
        result._value = std::move(value);
        return result;
    }

    bool isLoading() const { return _loading; }
    bool hasValue() const { return _value.has_value(); }
    bool hasError() const { return static_cast<bool>(_error); }
    const std::optional<T> &value() const { return _value; }
    const std::exception_ptr &error() const { return _error; }

    // This state while a new build runs.
    AsyncValue reloading() const
    {
        AsyncValue result = *this;
        result._loading = true;
        return result;
    }

    // This state after a failed build.
    AsyncValue failed(std::exception_ptr error) const
    {
        AsyncValue result = *this;
        result._loading = false;
        result._error = std::move(error);
        return result;
    }

    friend bool operator==(const AsyncValue &a, const AsyncValue &b) requires std::equality_comparable<T>
    {
        return a._loading == b._loading && a._error == b._error && a._value == b._value;
    }

private:
    bool _loading = true;
    std::optional<T> _value;
    std::exception_ptr _error;
};

} // namespace hv
