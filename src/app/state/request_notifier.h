#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "common/util/log.h"
#include "state/async_value.h"
#include "state/notifier.h"
#include "state/result.h"

namespace hv {

// A notifier whose state tells how its one server request at a time goes: loading while it runs, then data
// with the value made from the reply, or the error. It never throws: an exception from the call (a reply
// that does not decode) becomes the error state like a failed request, so no overlay waits for ever and no
// unconfirmed save counts as done.
//
//   QCoro::Task<> DeleteXNotifier::deleteX(qint64 id)
//   {
//       const std::shared_ptr<XRepository> repository = _repository;
//       co_await request(repository, repository->deleteX(id), [] { return std::monostate{}; });
//   }
template <class T>
class RequestNotifier : public Notifier<AsyncValue<T>>
{
public:
    using State = AsyncValue<T>;

protected:
    explicit RequestNotifier(State initial) : Notifier<State>(std::move(initial)) {}

    // Publishes a fresh loading value, awaits `call`, then publishes toValue(reply value) (toValue() for a
    // reply without value) or the error. `service` keeps what runs the call alive until it ends, also when
    // this notifier dies meanwhile. True when the call succeeded.
    template <class R, class ToValue>
    QCoro::Task<bool> request(std::shared_ptr<const void> service, QCoro::Task<Result<R>> call, ToValue toValue)
    {
        const QPointer<QObject> self(this);
        this->setState(State());
        std::optional<State> next;
        try {
            const Result<R> result = co_await std::move(call);
            if (result.isFailure()) {
                next = State().failed(std::make_exception_ptr(*result.exception()));
            } else if constexpr (std::is_void_v<R>) {
                next = State::data(toValue());
            } else {
                next = State::data(toValue(result.value()));
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            log.error(error);
            next = State().failed(error);
        }
        service.reset();
        const bool succeeded = !next->hasError();
        if (self) {
            this->setState(std::move(*next));
        }
        co_return succeeded;
    }
};

} // namespace hv
