#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QMap>
#include <QString>

#include "model/repository/flight_memo_repository.h"
#include "support/change_list_fakes.h"
#include "support/gate.h"

namespace hv::test {

// The flight-memo server of a test: records every call, answers from queued replies, else a success (the
// memo stored under a fresh id for a POST, as sent for a PATCH, an empty change list), and holds each
// reply at `hold` while that gate is shut, and each save's reply at the next of `heldSaves` as well. The
// memos its successful saves stored, less those it deleted, are in `held`.
class FakeFlightMemoRepository final : public FlightMemoRepository
{
public:
    using DiffReply = std::function<Result<ApiFlightMemosDiff>()>;
    using SaveReply = std::function<Result<FlightMemo>(const ApiFlightMemo &)>;

    QList<std::optional<QString>> diffAsks;
    std::deque<DiffReply> diffReplies;
    QList<ApiFlightMemo> posted;
    QList<ApiFlightMemo> patched;
    // Posts and patches in the order they came, and the session each named (none: the one in force).
    QList<ApiFlightMemo> saves;
    QList<SessionBearer> bearers;
    std::deque<std::shared_ptr<Gate>> heldSaves;
    QMap<qint64, FlightMemo> held;
    std::deque<SaveReply> saveReplies;
    QList<QList<qint64>> deleted;
    std::optional<Failure> deleteFailure;
    Gate hold;
    qint64 nextId = 100;

    FakeFlightMemoRepository() { hold.open(); }

    QCoro::Task<Result<ApiFlightMemosDiff>> fetchFlightMemosDiff(std::optional<QString> updatedAt,
                                                                 SessionBearer bearer = {}) override;
    QCoro::Task<Result<FlightMemo>> addFlightMemo(ApiFlightMemo memo, SessionBearer bearer = {}) override
    {
        bearers.append(std::move(bearer));
        posted.append(memo);
        saves.append(memo);
        return save(std::move(memo), nextId++);
    }
    QCoro::Task<Result<FlightMemo>> modifyFlightMemo(ApiFlightMemo memo, SessionBearer bearer = {}) override
    {
        bearers.append(std::move(bearer));
        patched.append(memo);
        saves.append(memo);
        const qint64 id = memo.flightMemoId.value_or(0);
        return save(std::move(memo), id);
    }
    QCoro::Task<Result<void>> deleteFlightMemos(QList<qint64> flightMemoIds) override;

    // The record the server stores for a memo sent with `id`.
    static FlightMemo stored(const ApiFlightMemo &memo, qint64 id)
    {
        return {.flightMemoId = id,
                .location = memo.location,
                .takeoffDate = memo.takeoffDate,
                .remarks = memo.remarks,
                .destinations = memo.destinations};
    }

private:
    template <class F>
    static F takeFront(std::deque<F> &queue)
    {
        if (queue.empty()) {
            return {};
        }
        F front = std::move(queue.front());
        queue.pop_front();
        return front;
    }

    QCoro::Task<Result<FlightMemo>> save(ApiFlightMemo memo, qint64 id);
};

} // namespace hv::test
