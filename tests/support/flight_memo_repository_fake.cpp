#include "support/flight_memo_repository_fake.h"

// The fake's coroutines compile once here rather than in every test that includes the header.

namespace hv::test {

QCoro::Task<Result<ApiFlightMemosDiff>> FakeFlightMemoRepository::fetchFlightMemosDiff(std::optional<QString> updatedAt)
{
    diffAsks.append(updatedAt);
    DiffReply reply = takeFront(diffReplies);
    co_await hold;
    if (reply) {
        co_return reply();
    }
    co_return Success<ApiFlightMemosDiff>{{.latestUpdatedAt = QStringLiteral("2026-04-10 00:00:00.000")}};
}

QCoro::Task<Result<void>> FakeFlightMemoRepository::deleteFlightMemos(QList<qint64> flightMemoIds)
{
    deleted.append(flightMemoIds);
    co_await hold;
    if (deleteFailure) {
        co_return *deleteFailure;
    }
    co_return Success<void>{};
}

QCoro::Task<Result<FlightMemo>> FakeFlightMemoRepository::save(ApiFlightMemo memo, qint64 id)
{
    SaveReply reply = takeFront(saveReplies);
    co_await hold;
    if (reply) {
        co_return reply(memo);
    }
    co_return Success<FlightMemo>{stored(memo, id)};
}

} // namespace hv::test
