/*
 * Fetches the pages of a rendezvous-point search one after another in a detached coroutine and
 * hands the joined list to a callback. The notifier and the coroutine share one operation object,
 * through which the notifier cancels and the coroutine keeps its page and points. Starting a fetch
 * cancels the stored one first, and so does destroying the notifier.
 */
#include "ui/rendezvous_point/export_rendezvous_point_notifier.h"

#include <utility>

#include "common/util/log.h"
#include "model/entity/rendezvous_point_search.h"
#include "model/repository/rendezvous_point_repository.h"
#include "state/detach.h"

using namespace Qt::StringLiterals;

namespace hv {

// Held by shared pointer from both sides, so a coroutine waiting for its page can still read the
// flag after the notifier has let go.
class ExportFetchOperation final
{
public:
    qint64 page = 1;
    bool cancelled = false;
    ExportPoints points{};
};

namespace {

// Arguments, not captures: the task outlives the call that starts it.
QCoro::Task<> fetchAll(std::shared_ptr<ExportFetchOperation> operation,
                       std::shared_ptr<RendezvousPointRepository> repository, std::optional<qint64> groupId,
                       std::optional<qint64> baseId, std::function<void(ExportPoints)> onPoints,
                       std::function<void(ApiFailure)> onFailure)
{
    qint64 totalPages = 0;
    do {
        RendezvousPointSearch search;
        search.page = operation->page;
        search.locationGroupId = groupId;
        search.locationId = baseId;
        search.sortType = 0;
        std::optional<Result<ApiSearchRendezvousPoint>> reply;
        std::exception_ptr thrown;
        try {
            reply = co_await repository->searchRendezvousPoints(search);
        } catch (...) {
            thrown = std::current_exception();
        }
        // Tested before the reply is looked at, so a cancelled fetch reports neither its points
        // nor a failure.
        if (operation->cancelled) {
            co_return;
        }
        if (thrown || reply->isFailure()) {
            log.debug(u"failed: fetch rendezvousPoints"_s);
            onFailure(thrown ? ApiFailure::fromException(thrown) : ApiFailure::fromTransport(*reply->exception()));
            co_return;
        }
        totalPages = reply->value().totalPages;
        for (const auto &point : reply->value().rendezvousPoints) {
            operation->points.append(point);
        }
        // The total is taken anew from each reply. With 3 pages the loop asks for 1, 2 and 3 and
        // stops at 4; with a total of 0 it has asked once and hands on what that reply held.
        ++operation->page;
    } while (operation->page <= totalPages);
    log.debug(u"fetched rendezvousPoints: %1"_s.arg(operation->points.size()));
    // Moves the list out, since the notifier may hold the finished operation until the next start
    // or cancel.
    onPoints(std::exchange(operation->points, {}));
}

} // namespace

ExportRendezvousPointNotifier::ExportRendezvousPointNotifier(Ref ref) : Notifier(std::monostate{}), _ref(std::move(ref))
{}

// The detached task is not stopped by this destructor; the flag keeps it from calling back later.
ExportRendezvousPointNotifier::~ExportRendezvousPointNotifier()
{
    cancelFetchExportRendezvousPoints();
}

void ExportRendezvousPointNotifier::cancelableFetchExportRendezvousPoints(std::optional<qint64> groupId,
                                                                          std::optional<qint64> baseId,
                                                                          std::function<void(ExportPoints)> onPoints,
                                                                          std::function<void(ApiFailure)> onFailure)
{
    cancelFetchExportRendezvousPoints();
    _operation = std::make_shared<ExportFetchOperation>();
    detach(fetchAll(_operation, _ref.read(rendezvousPointRepositoryProvider), groupId, baseId, std::move(onPoints),
                    std::move(onFailure)));
}

// Sets the flag before dropping the pointer, as the coroutine owns the operation too. Without a
// stored fetch it does nothing.
void ExportRendezvousPointNotifier::cancelFetchExportRendezvousPoints()
{
    if (_operation) {
        _operation->cancelled = true;
        _operation.reset();
    }
}

} // namespace hv
