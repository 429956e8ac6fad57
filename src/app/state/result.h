#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "common/util/const_list.h"
#include "common/util/field_codec.h"
#include "common/util/record.h"
#include "platform/http/transport_error.h"

namespace hv {

template <typename T>
struct Success {
    T value;
};

template <>
struct Success<void> {};

// The same error object: two failures are equal only when they share it.
struct Failure {
    std::shared_ptr<const TransportError> exception;
};

namespace detail {

template <typename T>
struct ResultTypeName;

template <Record R>
struct ResultTypeName<R> {
    static QString get() { return latin1(R::typeName); }
};
template <Record R>
struct ResultTypeName<std::shared_ptr<R>> : ResultTypeName<R> {};
template <typename T>
struct ResultTypeName<QList<T>> {
    static QString get() { return u"List<" + ResultTypeName<T>::get() + u'>'; }
};
template <typename T>
struct ResultTypeName<ConstList<T>> : ResultTypeName<QList<T>> {};
// A value that may be absent names the value's type.
template <typename T>
struct ResultTypeName<std::optional<T>> : ResultTypeName<T> {};
template <>
struct ResultTypeName<void> {
    static QString get() { return QStringLiteral("void"); }
};
template <>
struct ResultTypeName<QString> {
    static QString get() { return QStringLiteral("String"); }
};
template <>
struct ResultTypeName<bool> {
    static QString get() { return QStringLiteral("bool"); }
};
template <>
struct ResultTypeName<int> {
    static QString get() { return QStringLiteral("int"); }
};
template <>
struct ResultTypeName<qint64> {
    static QString get() { return QStringLiteral("int"); }
};

} // namespace detail

// The outcome of a repository call: Success with the value, or Failure with the transport error.
// Repositories never throw for HTTP errors; every other error still reaches the caller as an exception.
template <typename T>
class Result final
{
public:
    Result(Success<T> success) : _state(std::move(success)) {}
    Result(Failure failure) : _state(std::move(failure)) {}

    [[nodiscard]] bool isSuccess() const { return std::holds_alternative<Success<T>>(_state); }
    [[nodiscard]] bool isFailure() const { return !isSuccess(); }

    // Only for a Success.
    template <typename U = T>
    requires(!std::is_void_v<U>) [[nodiscard]] const U &value() const { return std::get<Success<T>>(_state).value; }
    // Only for a Failure.
    [[nodiscard]] const std::shared_ptr<const TransportError> &exception() const
    {
        return std::get<Failure>(_state).exception;
    }

    // Calls onSuccess with the value (nothing for void) or onFailure with the error. Only a Success
    // yields a value: a Failure gives nothing even when onFailure returns one.
    template <typename OnSuccess, typename OnFailure>
    auto when(OnSuccess &&onSuccess, OnFailure &&onFailure) const
    {
        using R = std::remove_cvref_t<decltype(callSuccess(onSuccess))>;
        if constexpr (std::is_void_v<R>) {
            if (isSuccess()) {
                callSuccess(onSuccess);
            } else {
                std::forward<OnFailure>(onFailure)(*exception());
            }
        } else {
            if (isSuccess()) {
                return std::optional<R>(callSuccess(onSuccess));
            }
            std::forward<OnFailure>(onFailure)(*exception());
            return std::optional<R>();
        }
    }

    friend bool operator==(const Result &a, const Result &b)
    {
        if (a.isSuccess() != b.isSuccess()) {
            return false;
        }
        if (a.isFailure()) {
            return a.exception() == b.exception();
        }
        if constexpr (std::is_void_v<T>) {
            return true;
        } else {
            return FieldCodec<T>::equal(a.value(), b.value());
        }
    }

    // "Result<T>.success(value: ...)" or "Result<T>.failure(exception: ...)".
    [[nodiscard]] QString toString() const
    {
        QString text = u"Result<" + detail::ResultTypeName<T>::get() + u'>';
        if (isFailure()) {
            return text + u".failure(exception: " + hv::toString(*exception()) + u')';
        }
        text += u".success(value: ";
        if constexpr (std::is_void_v<T>) {
            text += u"null";
        } else {
            FieldCodec<T>::appendText(text, value());
        }
        return text + u')';
    }

private:
    template <typename F>
    decltype(auto) callSuccess(F &f) const
    {
        if constexpr (std::is_void_v<T>) {
            return f();
        } else {
            return f(value());
        }
    }

    std::variant<Success<T>, Failure> _state;
};

// The one wrapper every repository uses: a TransportError becomes a Failure; every other exception (a
// reply that does not decode, a failing preference write) passes through.
template <typename T>
QCoro::Task<Result<T>> resultOf(QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return Result<void>(Success<void>{});
        } else {
            // Named first: GCC 12 destroys a braced temporary around a co_await twice.
            T value = co_await std::move(task);
            co_return Result<T>(Success<T>{std::move(value)});
        }
    } catch (const TransportError &error) {
        co_return Result<T>(Failure{std::make_shared<const TransportError>(error)});
    }
}

} // namespace hv
