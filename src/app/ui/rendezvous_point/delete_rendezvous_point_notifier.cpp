/*
 * Sends the two server deletions, one for a single point and one for a list of ids, each through
 * the inherited request() with the repository read at the time of the call. The single deletion
 * has an empty value as its data, so its state tells only how the request stands; the bulk one
 * begins without a reply and keeps the server's once it comes.
 */
#include "ui/rendezvous_point/delete_rendezvous_point_notifier.h"

#include <memory>
#include <utility>

#include "common/util/log.h"
#include "model/repository/rendezvous_point_repository.h"

using namespace Qt::StringLiterals;

namespace hv {

DeleteRendezvousPointNotifier::DeleteRendezvousPointNotifier(Ref ref)
    : RequestNotifier(State::data(std::monostate{})), _ref(std::move(ref))
{}

DeleteRendezvousPointNotifier::~DeleteRendezvousPointNotifier() = default;

QCoro::Task<> DeleteRendezvousPointNotifier::deleteRendezvousPoint(qint64 id)
{
    // Held as a local of the coroutine, so the repository stays alive across the co_await even if
    // its provider lets go of it meanwhile.
    const std::shared_ptr<RendezvousPointRepository> repository = _ref.read(rendezvousPointRepositoryProvider);
    const bool deleted =
        co_await request(repository, repository->deleteRendezvousPoint(id), [] { return std::monostate{}; });
    log.debug(deleted ? u"success @Notifier"_s : u"failure @Notifier"_s);
}

MultiDeleteRendezvousPointNotifier::MultiDeleteRendezvousPointNotifier(Ref ref)
    : RequestNotifier(State::data(std::nullopt)), _ref(std::move(ref))
{}

MultiDeleteRendezvousPointNotifier::~MultiDeleteRendezvousPointNotifier() = default;

QCoro::Task<> MultiDeleteRendezvousPointNotifier::multiDeleteRendezvousPoint(QList<qint64> ids)
{
    const std::shared_ptr<RendezvousPointRepository> repository = _ref.read(rendezvousPointRepositoryProvider);
    // True says that the request went through, not that each id was deleted: the stored reply can
    // still carry ids under failure, and the dialog reads them from there.
    const bool deleted =
        co_await request(repository, repository->bulkDeleteRendezvousPoints(std::move(ids)),
                         [](const ApiBulkDeleteRendezvousPointsResult &reply) { return std::optional(reply); });
    if (!deleted) {
        log.debug(u"failure @Notifier"_s);
    }
}

} // namespace hv
