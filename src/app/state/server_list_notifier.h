#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "common/util/log.h"
#include "state/async_value.h"
#include "state/detach.h"
#include "state/notifier.h"
#include "state/result.h"

namespace hv {

// A list fetched from the server as a whole, shared by the screens that show it or offer it in their
// dropdowns. It fetches once when created (its provider is disposed with its last watcher, so a screen
// opened alone starts afresh) and again whenever a screen asks.
//
// fetch() publishes a fresh loading value, awaits the server, then publishes the list or the error; it never
// throws. Only the newest started fetch publishes, so a slow earlier reply cannot replace a newer list. An
// exception from the call (a reply that does not decode) becomes the error state like a failed request.
//
//   class LocationNotifier final : public ServerListNotifier<std::shared_ptr<Location>> { ... };
//   std::unique_ptr<LocationNotifier> build(Ref ref) {
//       auto repository = ref.read(locationRepositoryProvider);
//       return std::make_unique<LocationNotifier>([repository] { return repository->fetchLocations(); });
//   }
template <class T>
class ServerListNotifier : public Notifier<AsyncValue<QList<T>>>
{
public:
    using State = AsyncValue<QList<T>>;
    // One request for the whole list. The function object holds what it calls (a repository) alive.
    using Fetch = std::function<QCoro::Task<Result<QList<T>>>()>;

    QCoro::Task<> fetch() { return fetchOnce(_fetch); }

protected:
    // Starts the first fetch at once.
    explicit ServerListNotifier(Fetch fetch) : Notifier<State>(State()), _fetch(std::move(fetch))
    {
        detach(this->fetch());
    }

private:
    // The call comes in as an argument so that it outlives this notifier when that dies mid-request.
    QCoro::Task<> fetchOnce(Fetch call)
    {
        const QPointer<QObject> self(this);
        const quint64 generation = ++_generation;
        // Fresh: a reload that kept the previous error or data would read as that error or data.
        this->setState(State());
        std::optional<Result<QList<T>>> result;
        std::exception_ptr thrown;
        try {
            Result<QList<T>> reply = co_await call();
            result.emplace(std::move(reply));
        } catch (...) {
            thrown = std::current_exception();
        }
        if (!self || generation != _generation) {
            co_return;
        }
        if (thrown) {
            log.error(thrown);
            this->setState(State().failed(thrown));
        } else if (result->isFailure()) {
            this->setState(State().failed(std::make_exception_ptr(*result->exception())));
        } else {
            this->setState(State::data(result->value()));
        }
    }

    Fetch _fetch;
    quint64 _generation = 0;
};

} // namespace hv
