#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include "common/constant/error_dialog_type.h"
#include "platform/http/transport_error.h"
#include "state/async_value.h"
#include "state/notifier.h"

namespace hv {

// Why an account request ended without its result: the transport error of a failed request, the error
// dialog of a change that was only half done (the user stored, its link not), or neither, when the server
// refused with "success": false or answered something unreadable. The account dialogs test for the dialog
// first. Its text names the kind only, never a form value.
class AccountRequestError final : public std::exception
{
public:
    static AccountRequestError transport(std::shared_ptr<const TransportError> error);
    static AccountRequestError halfDone(ErrorDialogType dialog);
    static AccountRequestError refused();
    static AccountRequestError unreadable();

    // The error dialog of a half-done change, if this is one.
    [[nodiscard]] const std::optional<ErrorDialogType> &dialog() const { return _dialog; }
    // The failed request's error; null for the other kinds.
    [[nodiscard]] const std::shared_ptr<const TransportError> &transportError() const { return _transport; }

    const char *what() const noexcept override { return _what.constData(); }

    // The AccountRequestError inside an error state; any other exception reads as unreadable().
    [[nodiscard]] static AccountRequestError from(const std::exception_ptr &error);

private:
    explicit AccountRequestError(QByteArray what) : _what(std::move(what)) {}

    std::optional<ErrorDialogType> _dialog;
    std::shared_ptr<const TransportError> _transport;
    QByteArray _what;
};

// What the steps of an account request end with.
template <class T>
using AccountOutcome = std::variant<T, AccountRequestError>;

// Logs why a reply could not be read; decoding errors name the record and key, never a value.
void logUnreadableReply(const std::exception &error);

// Runs the steps; an exception that escapes them (a reply that does not decode) becomes unreadable().
template <class T>
QCoro::Task<AccountOutcome<T>> guardedSteps(QCoro::Task<AccountOutcome<T>> steps)
{
    try {
        AccountOutcome<T> outcome = co_await std::move(steps);
        co_return outcome;
    } catch (const std::exception &error) {
        logUnreadableReply(error);
    }
    co_return AccountOutcome<T>(AccountRequestError::unreadable());
}

// The state shape the account dialogs follow: loading while a request runs, then data with the result, or
// the error as an AccountRequestError.
template <class T>
class AccountRequestNotifier : public Notifier<AsyncValue<T>>
{
public:
    using Value = T;

protected:
    explicit AccountRequestNotifier(T initial) : Notifier<AsyncValue<T>>(AsyncValue<T>::data(std::move(initial))) {}

    void startLoading() { this->setState(AsyncValue<T>()); }
    void settle(AccountOutcome<T> outcome)
    {
        if (auto *value = std::get_if<T>(&outcome)) {
            this->setState(AsyncValue<T>::data(std::move(*value)));
        } else {
            this->setState(AsyncValue<T>().failed(std::make_exception_ptr(std::get<AccountRequestError>(outcome))));
        }
    }
};

} // namespace hv
