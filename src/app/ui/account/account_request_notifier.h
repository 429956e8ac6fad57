#pragma once

#include <exception>
#include <utility>
#include <variant>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "model/api/api_failure.h"
#include "state/async_value.h"
#include "state/notifier.h"
#include "state/provider_container.h"
#include "state/session_state_notifier.h"

namespace hv {

// What the steps of an account request end with: the result, or why it is missing (the failed request, a
// refusal with "success": false, a reply that does not decode, or a change only half done: the user stored, its
// link not).
template <class T>
using AccountOutcome = std::variant<T, ApiFailure>;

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
    co_return AccountOutcome<T>(ApiFailure::unreadable());
}

// The state shape the account dialogs follow: loading while a request runs, then data with the result, or
// the error as its ApiFailure. A request whose steps send a second request holds the session that asked for it
// (askingSession), so that the second one never goes out after a sign-out.
template <class T>
class AccountRequestNotifier : public Notifier<AsyncValue<T>>
{
public:
    using Value = T;

protected:
    AccountRequestNotifier(T initial, ProviderContainer &container)
        : Notifier<AsyncValue<T>>(AsyncValue<T>::data(std::move(initial))), _container(&container)
    {}

    // The session in force as a request starts.
    [[nodiscard]] AskingSession askingSession() const { return AskingSession(_container); }

    void startLoading() { this->setState(AsyncValue<T>()); }
    void settle(AccountOutcome<T> outcome)
    {
        if (auto *value = std::get_if<T>(&outcome)) {
            this->setState(AsyncValue<T>::data(std::move(*value)));
        } else {
            this->setState(AsyncValue<T>().failed(std::make_exception_ptr(std::get<ApiFailure>(outcome))));
        }
    }

private:
    QPointer<ProviderContainer> _container;
};

} // namespace hv
