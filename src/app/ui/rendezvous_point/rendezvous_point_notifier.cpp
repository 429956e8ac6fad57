/*
 * Asks the server for one page of rendezvous points at a time and publishes loading, the reply or
 * the error as the notifier's state. rowsOf turns that state into the plain list of rows that the
 * list view binds to. Each search takes a new generation number, and a coroutine that resumes
 * under an older number ends without publishing.
 */
#include "ui/rendezvous_point/rendezvous_point_notifier.h"

#include <exception>
#include <memory>
#include <utility>

#include <QPointer>

#include "common/util/log.h"
#include "model/repository/rendezvous_point_repository.h"
#include "state/server_answer.h"

namespace hv {

namespace {

using RpState = AsyncValue<std::optional<ApiSearchRendezvousPoint>>;

// Takes both arguments by value, so the coroutine frame keeps the repository and the request alive
// while the call is suspended.
QCoro::Task<ServerAnswer<ApiSearchRendezvousPoint>> search(std::shared_ptr<RendezvousPointRepository> repository,
                                                           RendezvousPointSearch request)
{
    QCoro::Task<Result<ApiSearchRendezvousPoint>> call = repository->searchRendezvousPoints(request);
    ServerAnswer<ApiSearchRendezvousPoint> answer = co_await answerOf(std::move(call));
    co_return answer;
}

} // namespace

AsyncValue<QList<std::shared_ptr<RendezvousPoint>>>
rowsOf(const AsyncValue<std::optional<ApiSearchRendezvousPoint>> &search)
{
    using Rows = AsyncValue<QList<std::shared_ptr<RendezvousPoint>>>;
    if (search.isLoading()) {
        return Rows();
    }
    if (search.hasError()) {
        return Rows().failed(search.error());
    }
    QList<std::shared_ptr<RendezvousPoint>> rows;
    if (search.hasValue() && *search.value()) {
        for (const std::shared_ptr<RendezvousPoint> &point : (*search.value())->rendezvousPoints) {
            rows.append(point);
        }
    }
    return Rows::data(rows);
}

RendezvousPointNotifier::RendezvousPointNotifier(Ref ref) : Notifier(RpState::data(std::nullopt)), _ref(std::move(ref))
{}

RendezvousPointNotifier::~RendezvousPointNotifier() = default;

QCoro::Task<> RendezvousPointNotifier::searchRendezvousPoints(RendezvousPointSearch request)
{
    const QPointer<RendezvousPointNotifier> self(this);
    const quint64 generation = ++_generation;
    setState(RpState());
    const std::shared_ptr<RendezvousPointRepository> repository = _ref.read(rendezvousPointRepositoryProvider);
    ServerAnswer<ApiSearchRendezvousPoint> answer = co_await search(repository, request);
    // self is tested first, since _generation can be read only while the notifier still exists.
    if (!self || generation != _generation) {
        co_return;
    }
    const ApiSearchRendezvousPoint *reply = answer.reply();
    // A reply saying page 5 of 3 leads to a second request for page 3; a reply with 0 pages is
    // published as it is.
    if (reply != nullptr && reply->page > reply->totalPages && reply->totalPages >= 1) {
        // The last page moved below the one asked for (points were deleted meanwhile).
        request.page = reply->totalPages;
        ServerAnswer<ApiSearchRendezvousPoint> last = co_await search(repository, request);
        answer = std::move(last);
        if (!self || generation != _generation) {
            co_return;
        }
        // reply came from the answer that was just replaced, so it is taken again; it is null if
        // the second request failed.
        reply = answer.reply();
    }
    if (reply != nullptr) {
        setState(RpState::data(*reply));
    } else {
        setState(RpState().failed(answer.error()));
    }
}

} // namespace hv
