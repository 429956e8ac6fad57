/*
 * Sends the deletion of one caution through the base class's request(), and logs whether it
 * succeeded. A success carries no data, so its value is an empty monostate.
 */
#include "ui/caution/delete_caution_notifier.h"

#include <memory>
#include <utility>

#include "common/util/log.h"
#include "model/repository/caution_repository.h"

using namespace Qt::StringLiterals;

namespace hv {

DeleteCautionNotifier::DeleteCautionNotifier(Ref ref) : RequestNotifier(State::data({})), _ref(std::move(ref)) {}

DeleteCautionNotifier::~DeleteCautionNotifier() = default;

QCoro::Task<> DeleteCautionNotifier::deleteCaution(qint64 cautionId)
{
    // The shared pointer stays in the coroutine's frame, keeping the repository alive during the
    // wait.
    const std::shared_ptr<CautionRepository> repository = _ref.read(cautionRepositoryProvider);
    const bool deleted =
        co_await request(repository, repository->deleteCaution(cautionId), [] { return std::monostate{}; });
    log.info(deleted ? u"success @Notifier"_s : u"failure @Notifier"_s);
}

} // namespace hv
