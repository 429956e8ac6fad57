/*
 * Answers repository calls from what the test has queued, or with a default success. Each call
 * takes its queued reply and gate before its first wait, so they are matched by the order of
 * calls, not by the order in which gates open.
 */
#include "support/flight_memo_repository_fake.h"

// The fake's coroutines compile once here rather than in every test that includes the header.

namespace hv::test {

QCoro::Task<Result<ApiFlightMemosDiff>> FakeFlightMemoRepository::fetchFlightMemosDiff(std::optional<QString> updatedAt,
                                                                                       SessionBearer)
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
    // Read after the wait, so a test can set it while the call is held. It stays set for later
    // calls, and `held` is left as it was.
    if (deleteFailure) {
        co_return *deleteFailure;
    }
    for (const qint64 id : flightMemoIds) {
        held.remove(id);
    }
    co_return Success<void>{};
}

QCoro::Task<Result<FlightMemo>> FakeFlightMemoRepository::save(ApiFlightMemo memo, qint64 id)
{
    SaveReply reply = takeFront(saveReplies);
    const std::shared_ptr<Gate> gate = takeFront(heldSaves);
    co_await hold;
    if (gate) {
        co_await *gate;
    }
    // A queued reply stands alone: nothing enters `held`, even if it is a success.
    if (reply) {
        co_return reply(memo);
    }
    const FlightMemo saved = stored(memo, id);
    held.insert(id, saved);
    co_return Success<FlightMemo>{saved};
}

} // namespace hv::test
