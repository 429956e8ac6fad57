#include "ui/rendezvous_point/rendezvous_point_notifier.h"

#include <exception>
#include <memory>
#include <utility>
#include <variant>

#include <QPointer>

#include "common/util/log.h"
#include "model/repository/rendezvous_point_repository.h"

namespace hv {

namespace {

using State = AsyncValue<std::optional<ApiSearchRendezvousPoint>>;

// The reply, or the error of a failed request or of a reply that does not decode (which throws from the call).
// A struct, not a bare exception_ptr alternative: the task would rethrow that as its own failure.
struct Answer {
    std::variant<ApiSearchRendezvousPoint, std::exception_ptr> value;

    [[nodiscard]] const ApiSearchRendezvousPoint *reply() const
    {
        return std::get_if<ApiSearchRendezvousPoint>(&value);
    }
};

QCoro::Task<Answer> search(std::shared_ptr<RendezvousPointRepository> repository, RendezvousPointSearch request)
{
    try {
        const Result<ApiSearchRendezvousPoint> result = co_await repository->searchRendezvousPoints(request);
        if (result.isFailure()) {
            co_return Answer{std::make_exception_ptr(*result.exception())};
        }
        co_return Answer{result.value()};
    } catch (...) {
        log.error(std::current_exception());
        co_return Answer{std::current_exception()};
    }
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

RendezvousPointNotifier::RendezvousPointNotifier(Ref ref) : Notifier(State::data(std::nullopt)), _ref(std::move(ref)) {}

RendezvousPointNotifier::~RendezvousPointNotifier() = default;

QCoro::Task<> RendezvousPointNotifier::searchRendezvousPoints(RendezvousPointSearch request)
{
    const QPointer<RendezvousPointNotifier> self(this);
    const quint64 generation = ++_generation;
    setState(State());
    const std::shared_ptr<RendezvousPointRepository> repository = _ref.read(rendezvousPointRepositoryProvider);
    Answer answer = co_await search(repository, request);
    if (!self || generation != _generation) {
        co_return;
    }
    const ApiSearchRendezvousPoint *reply = answer.reply();
    if (reply != nullptr && reply->page > reply->totalPages && reply->totalPages >= 1) {
        // The last page moved below the one asked for (points were deleted meanwhile).
        request.page = reply->totalPages;
        answer = co_await search(repository, request);
        if (!self || generation != _generation) {
            co_return;
        }
        reply = answer.reply();
    }
    if (reply != nullptr) {
        setState(State::data(*reply));
    } else {
        setState(State().failed(std::get<std::exception_ptr>(answer.value)));
    }
}

} // namespace hv
