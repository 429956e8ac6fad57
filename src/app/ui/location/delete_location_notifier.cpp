/*
 * Asks the repository to delete one location and reports the outcome as the notifier's state. A
 * failed result and a thrown exception are gathered in one exception_ptr, so both take the same
 * last step.
 */
#include "ui/location/delete_location_notifier.h"

#include <exception>
#include <memory>
#include <utility>

#include <QPointer>

#include "common/util/log.h"
#include "model/repository/location_repository.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using DeleteLocationState = AsyncValue<std::monostate>;

} // namespace

DeleteLocationNotifier::DeleteLocationNotifier(Ref ref) : Notifier(DeleteLocationState::data({})), _ref(std::move(ref))
{}

DeleteLocationNotifier::~DeleteLocationNotifier() = default;

QCoro::Task<> DeleteLocationNotifier::deleteLocation(qint64 locationId)
{
    // The notifier may be destroyed during the wait, so the guard and a copy of the Ref live in
    // the coroutine frame.
    const QPointer<DeleteLocationNotifier> self(this);
    const Ref ref = _ref;
    setState(DeleteLocationState());
    std::exception_ptr error;
    try {
        const std::shared_ptr<LocationRepository> repository = ref.read(locationRepositoryProvider);
        const Result<void> result = co_await repository->deleteLocation(locationId);
        if (result.isFailure()) {
            error = std::make_exception_ptr(*result.exception());
        }
    } catch (...) {
        error = std::current_exception();
        log.error(error);
    }
    // Only the report is dropped here; the deletion request has already run.
    if (!self || !ref.mounted()) {
        co_return;
    }
    if (error) {
        log.info(u"failure @Notifier"_s);
        setState(DeleteLocationState().failed(error));
    } else {
        log.info(u"success @Notifier"_s);
        setState(DeleteLocationState::data({}));
    }
}

} // namespace hv
