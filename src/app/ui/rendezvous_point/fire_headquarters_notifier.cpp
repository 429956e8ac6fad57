#include "ui/rendezvous_point/fire_headquarters_notifier.h"

#include <exception>
#include <memory>
#include <utility>

#include <QPointer>

#include "common/util/log.h"
#include "model/repository/fire_headquarters_repository.h"

using namespace Qt::StringLiterals;

namespace hv {

using State = AsyncValue<std::optional<FireHeadquarters>>;

FireHeadquartersNotifier::FireHeadquartersNotifier(Ref ref) : Notifier(State::data(std::nullopt)), _ref(std::move(ref))
{}

FireHeadquartersNotifier::~FireHeadquartersNotifier() = default;

QCoro::Task<> FireHeadquartersNotifier::fetchFireHeadquarters(qint64 locationId)
{
    const QPointer<FireHeadquartersNotifier> self(this);
    const quint64 generation = ++_generation;
    log.debug(u"locationId"_s);
    setState(State());
    const std::shared_ptr<FireHeadquartersRepository> repository = _ref.read(fireHeadquartersRepositoryProvider);
    std::optional<State> next;
    try {
        const Result<FireHeadquarters> result = co_await repository->fetchFireHeadquartersFromLocation(locationId);
        next = result.isFailure() ? State().failed(std::make_exception_ptr(*result.exception()))
                                  : State::data(result.value());
    } catch (...) {
        log.error(std::current_exception());
        next = State().failed(std::current_exception());
    }
    if (self && generation == _generation) {
        setState(std::move(*next));
    }
}

} // namespace hv
