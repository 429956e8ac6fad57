/*
 * Sends the location form to the repository as an add or a change and turns the outcome into the
 * notifier's state. Both paths only build a body and pass it in a callable to send(), which owns
 * the loading state, the error handling and the checks after the wait. A separate function
 * supplies the prefecture list.
 */
#include "ui/location/add_modify_location_notifier.h"

#include <exception>
#include <utility>

#include <QPointer>

#include "common/util/log.h"
#include "model/entity/add_location_entity.h"
#include "model/local_db/local_read_providers.h"
#include "model/repository/location_repository.h"

namespace hv {

namespace {

using AddModifyLocationState = AsyncValue<std::optional<std::shared_ptr<Location>>>;

} // namespace

AddModifyLocationNotifier::AddModifyLocationNotifier(Ref ref)
    : Notifier(AddModifyLocationState::data(std::nullopt)), _ref(std::move(ref))
{}

AddModifyLocationNotifier::~AddModifyLocationNotifier() = default;

QCoro::Task<> AddModifyLocationNotifier::didTapAddOrModifyButton(EditingLocationEntity entity)
{
    if (entity.locationId) {
        co_await modifyLocation(std::move(entity));
    } else {
        co_await addLocation(std::move(entity));
    }
}

QCoro::Task<> AddModifyLocationNotifier::addLocation(EditingLocationEntity entity)
{
    // This is no coroutine: entity is gone once it returns send()'s task, so the body is built
    // first and captured by value.
    return send([body = AddLocationEntity::fromEditingLocationEntity(entity)](
                    const std::shared_ptr<LocationRepository> &repository) { return repository->addLocation(body); });
}

QCoro::Task<> AddModifyLocationNotifier::modifyLocation(EditingLocationEntity entity)
{
    return send(
        [body = ModifyLocationEntity::fromEditingLocationEntity(entity)](
            const std::shared_ptr<LocationRepository> &repository) { return repository->modifyLocation(body); });
}

// request is taken by value, so the callable and its body live in the coroutine frame until the
// reply is in.
QCoro::Task<> AddModifyLocationNotifier::send(Request request)
{
    const QPointer<AddModifyLocationNotifier> self(this);
    // A copy in the frame, since _ref goes away if the notifier is destroyed during the wait.
    const Ref ref = _ref;
    setState(AddModifyLocationState());
    std::exception_ptr error;
    std::optional<std::shared_ptr<Location>> saved;
    try {
        const std::shared_ptr<LocationRepository> repository = ref.read(locationRepositoryProvider);
        const Result<std::shared_ptr<Location>> result = co_await request(repository);
        // A failed result becomes an exception_ptr, so it shares the final step with thrown
        // errors; only the thrown ones are logged here.
        if (result.isFailure()) {
            error = std::make_exception_ptr(*result.exception());
        } else {
            saved = result.value();
        }
    } catch (...) {
        // A reply that does not decode is no confirmed save.
        error = std::current_exception();
        log.error(error);
    }
    if (!self || !ref.mounted()) {
        co_return;
    }
    setState(error ? AddModifyLocationState().failed(error) : AddModifyLocationState::data(saved));
}

QList<std::shared_ptr<Prefecture>> add_modify_location_detail::readPrefectures(Ref ref)
{
    // Watched and not read once, so the list follows the provider from loading to loaded.
    const AsyncValue<QList<std::shared_ptr<Prefecture>>> prefectures = ref.watch(prefecturesProvider);
    if (prefectures.hasError()) {
        log.error(prefectures.error());
        return {};
    }
    return prefectures.value().value_or(QList<std::shared_ptr<Prefecture>>());
}

} // namespace hv
