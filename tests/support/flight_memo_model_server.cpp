/*
 * Plays the server behind four repository calls. Each call passes through take(), which logs the
 * request and then either holds it or runs reach() and answer() at once. reach() applies the
 * request to the memos, and answer() settles the outcome and schedules the waiting coroutine.
 * Coroutine and server share an Exchange, through which the result travels back. Memo changes go
 * through store() and erase(), which move one clock that the pulls' change lists are measured
 * against.
 */
#include "support/flight_memo_model_server.h"

#include <utility>
#include <vector>

#include "common/constant/http_status.h"
#include "platform/resume_later.h"
#include "support/change_list_fakes.h"

// The server's coroutines compile once here rather than in every test that includes the header.

using namespace Qt::StringLiterals;

namespace hv::test {

namespace {

constexpr qsizetype kModelServerEntryLimit = 25;
constexpr int kModelServerBadRequest = 400;

} // namespace

// Shared by the calling coroutine and, while the request is held, by `_held`. The waiter is empty
// until the coroutine suspends, and again once answer() has taken it.
struct FlightMemoModelServer::Exchange {
    std::shared_ptr<Request> request;
    std::coroutine_handle<> waiter;
};

// Waits for the reply of one exchange, which comes on a later turn, as real I/O does.
struct FlightMemoModelServer::ReplyAwaiter {
    std::shared_ptr<Exchange> exchange;

    // Suspends even when the answer is already there, so the caller never gets its reply within
    // the call itself.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        // A request that was not held is answered inside take(), before there is a waiter, so it
        // is scheduled here. Otherwise the handle is left for answer() to schedule.
        if (exchange->request->answered) {
            resumeLater({waiter});
        } else {
            exchange->waiter = waiter;
        }
    }
    void await_resume() const noexcept {}
};

namespace {

// The failure the program sees, or none for a reply with what the server applied.
std::optional<Failure> failureOf(const FlightMemoModelServer::Request &request)
{
    switch (request.outcome) {
    case FlightMemoModelServer::Outcome::answered:
        return request.refusal ? std::optional(httpFailure(*request.refusal)) : std::nullopt;
    case FlightMemoModelServer::Outcome::cancelled:
        return transportFailure(TransportErrorKind::cancelled);
    // Both losses give the same failure, so the program cannot tell from it whether its write was
    // applied.
    case FlightMemoModelServer::Outcome::lostAfterApplying:
    case FlightMemoModelServer::Outcome::failedBeforeApplying:
        break;
    }
    return transportFailure(TransportErrorKind::connectionError);
}

template <class T>
Result<T> replyOf(const FlightMemoModelServer::Request &request, T value)
{
    if (std::optional<Failure> failure = failureOf(request)) {
        return std::move(*failure);
    }
    return Success<T>{std::move(value)};
}

} // namespace

FlightMemoModelServer::FlightMemoModelServer() = default;

FlightMemoModelServer::~FlightMemoModelServer()
{
    // No reply stays suspended: a test that ends early cancels what it held, telling nobody.
    sent = {};
    applied = {};
    answered = {};
    changed = {};
    // Ends because answer() takes each exchange off the list. A cancelled outcome does not run
    // reach(), so no held write is applied here.
    while (!_held.isEmpty()) {
        const std::shared_ptr<Exchange> exchange = _held.constFirst();
        answer(*exchange, Outcome::cancelled);
    }
}

QCoro::Task<Result<ApiFlightMemosDiff>> FlightMemoModelServer::fetchFlightMemosDiff(std::optional<QString> updatedAt,
                                                                                    SessionBearer bearer)
{
    const std::shared_ptr<Exchange> exchange = take(Call::pull, std::move(bearer), {}, std::move(updatedAt));
    ReplyAwaiter reply{exchange};
    co_await reply;
    // Reads the exchange and not the server, which may be destroyed before the scheduled coroutine
    // resumes.
    co_return replyOf(*exchange->request, exchange->request->diff);
}

QCoro::Task<Result<FlightMemo>> FlightMemoModelServer::addFlightMemo(ApiFlightMemo memo, SessionBearer bearer)
{
    const std::shared_ptr<Exchange> exchange = take(Call::post, std::move(bearer), std::move(memo), {});
    ReplyAwaiter reply{exchange};
    co_await reply;
    co_return replyOf(*exchange->request, exchange->request->stored);
}

QCoro::Task<Result<FlightMemo>> FlightMemoModelServer::modifyFlightMemo(ApiFlightMemo memo, SessionBearer bearer)
{
    const std::shared_ptr<Exchange> exchange = take(Call::patch, std::move(bearer), std::move(memo), {});
    ReplyAwaiter reply{exchange};
    co_await reply;
    co_return replyOf(*exchange->request, exchange->request->stored);
}

QCoro::Task<Result<void>> FlightMemoModelServer::deleteFlightMemos(QList<qint64> flightMemoIds)
{
    const std::shared_ptr<Exchange> exchange = take(Call::deletion, {}, {}, {}, std::move(flightMemoIds));
    ReplyAwaiter reply{exchange};
    co_await reply;
    if (std::optional<Failure> failure = failureOf(*exchange->request)) {
        co_return std::move(*failure);
    }
    co_return Success<void>{};
}

std::shared_ptr<FlightMemoModelServer::Exchange> FlightMemoModelServer::take(Call call, SessionBearer named,
                                                                             ApiFlightMemo body,
                                                                             std::optional<QString> since,
                                                                             QList<qint64> deletedIds)
{
    auto request = std::make_shared<Request>();
    request->number = static_cast<quint64>(_log.size()) + 1;
    request->call = call;
    request->program = program;
    // The session named by the call wins over the server's `bearer`. It is read now, so a held
    // request keeps its token even if the session changes before it arrives.
    request->token = named ? std::move(named) : bearer ? bearer() : std::nullopt;
    request->body = std::move(body);
    request->since = std::move(since);
    request->deletedIds = std::move(deletedIds);
    int &toHold = call == Call::pull ? _pullsToHold : _writesToHold;
    // Deletions are not held and do not use up a hold meant for the next write.
    if (call != Call::deletion && toHold > 0) {
        --toHold;
        request->held = true;
    }
    _log.append(request);
    auto exchange = std::make_shared<Exchange>(Exchange{.request = request, .waiter = {}});
    // Comes before the request is held or applied, so held() does not list it yet.
    if (sent) {
        sent(*request);
    }
    if (request->held) {
        _held.append(exchange);
    } else {
        reach(*exchange);
        answer(*exchange, Outcome::answered);
    }
    return exchange;
}

void FlightMemoModelServer::reach(Exchange &exchange)
{
    Request &request = *exchange.request;
    // A request is applied once: without this, arrive() followed by deliver() would store a POST
    // twice under two ids.
    if (request.arrived) {
        return;
    }
    request.arrived = true;
    const bool unauthorized = !request.token || refusedTokens.contains(*request.token);
    // A refused pull leaves here, before `applied`, which is told of writes only.
    if (request.call == Call::pull && unauthorized) {
        request.refusal = kUnauthorized;
        return;
    }
    if (request.call == Call::pull) {
        // Without a change time every memo is listed but no deletions, as the asker has nothing to
        // remove. From "t3", memos and deletions recorded at 4 or later are listed.
        const bool everything = !request.since || request.since->isEmpty();
        const quint64 from = everything ? 0 : timeOf(request.since);
        QList<FlightMemo> changed;
        for (auto memo = _memos.cbegin(); memo != _memos.cend(); ++memo) {
            if (_changedAt.value(memo.key()) > from) {
                changed.append(memo.value());
            }
        }
        QList<qint64> deleted;
        if (!everything) {
            for (auto gone = _deletedAt.cbegin(); gone != _deletedAt.cend(); ++gone) {
                if (gone.value() > from) {
                    deleted.append(gone.key());
                }
            }
        }
        // The current time goes out as text, so a pull that sends it back gets only later changes.
        request.diff = {.latestUpdatedAt = u"t%1"_s.arg(_time), .flightMemos = changed, .deletedIds = deleted};
        return;
    }
    std::optional<FlightMemo> before;
    if (request.call == Call::patch && request.body.flightMemoId) {
        const auto found = _memos.constFind(*request.body.flightMemoId);
        if (found != _memos.cend()) {
            before = *found;
        }
    }
    if (unauthorized) {
        request.refusal = kUnauthorized;
    } else if (request.call == Call::deletion) {
        // An id that is not stored is skipped, and each one that is moves the clock by one step.
        for (const qint64 id : std::as_const(request.deletedIds)) {
            erase(id);
        }
    } else if (request.call == Call::patch && !before) {
        // The checks run in order: a PATCH of a missing memo with 26 entries gets 404, not 400.
        // Exactly 25 entries still pass.
        request.refusal = kNotFound;
    } else if (request.body.destinations.size() > kModelServerEntryLimit) {
        request.refusal = kModelServerBadRequest;
    } else {
        // A PATCH starts from the stored memo, so its id, location and takeoff date stay whatever
        // the body says. Only a POST takes a new id.
        FlightMemo memo = before ? *before
                                 : FlightMemo{.flightMemoId = _nextId++,
                                              .location = request.body.location,
                                              .takeoffDate = request.body.takeoffDate};
        memo.remarks = request.body.remarks;
        memo.destinations = request.body.destinations;
        request.stored = memo;
        store(std::move(memo));
    }
    if (applied) {
        applied(request);
    }
}

void FlightMemoModelServer::answer(Exchange &exchange, Outcome outcome)
{
    Request &request = *exchange.request;
    // The first answer stands; a second would overwrite the outcome the program is about to read.
    if (request.answered) {
        return;
    }
    // Both outcomes mean the server took the request, so it is applied now if arrive() has not
    // done so.
    if (outcome == Outcome::lostAfterApplying || outcome == Outcome::answered) {
        reach(exchange);
    }
    // After arrive(), a request can no longer fail before applying, so that outcome is recorded as
    // lostAfterApplying.
    request.outcome =
        outcome == Outcome::failedBeforeApplying && request.arrived ? Outcome::lostAfterApplying : outcome;
    request.answered = true;
    // Removed before the callback, so held() no longer lists it there. Callers keep their own
    // shared pointer, since this may drop the list's last use of it.
    _held.removeIf([&exchange](const std::shared_ptr<Exchange> &held) { return held.get() == &exchange; });
    if (answered) {
        answered(request);
    }
    // Empty if the coroutine has not suspended yet; await_suspend then sees the request answered
    // and schedules it itself.
    if (const std::coroutine_handle<> waiter = std::exchange(exchange.waiter, {})) {
        resumeLater({waiter});
    }
}

QList<std::shared_ptr<const FlightMemoModelServer::Request>> FlightMemoModelServer::held() const
{
    QList<std::shared_ptr<const Request>> requests;
    for (const std::shared_ptr<Exchange> &exchange : _held) {
        requests.append(exchange->request);
    }
    return requests;
}

void FlightMemoModelServer::arrive(qsizetype heldIndex)
{
    if (heldIndex >= 0 && heldIndex < _held.size()) {
        reach(*_held.at(heldIndex));
    }
}

void FlightMemoModelServer::deliver(qsizetype heldIndex, Outcome outcome)
{
    // An index outside the list is ignored. Delivering shifts later requests down: after
    // deliver(0), the former index 1 is 0.
    if (heldIndex >= 0 && heldIndex < _held.size()) {
        const std::shared_ptr<Exchange> exchange = _held.at(heldIndex);
        answer(*exchange, outcome);
    }
}

void FlightMemoModelServer::endProgram(int ended, const QList<bool> &reached)
{
    // Collected first, because answer() removes from `_held`, which must not change while it is
    // looped over.
    QList<std::shared_ptr<Exchange>> ofProgram;
    for (const std::shared_ptr<Exchange> &exchange : std::as_const(_held)) {
        if (exchange->request->program == ended) {
            ofProgram.append(exchange);
        }
    }
    for (qsizetype i = 0; i < ofProgram.size(); ++i) {
        // value() gives false past the end of the list, so a shorter `reached` leaves the
        // remaining requests unapplied.
        if (reached.value(i)) {
            reach(*ofProgram.at(i));
        }
    }
    for (const std::shared_ptr<Exchange> &exchange : std::as_const(ofProgram)) {
        answer(*exchange, Outcome::cancelled);
    }
}

void FlightMemoModelServer::releaseAll()
{
    // Cleared first, so a request sent from a callback during the release is not held again.
    _pullsToHold = 0;
    _writesToHold = 0;
    while (!_held.isEmpty()) {
        const std::shared_ptr<Exchange> exchange = _held.constFirst();
        answer(*exchange, Outcome::answered);
    }
}

quint64 FlightMemoModelServer::timeOf(const std::optional<QString> &changeTime)
{
    // "t12" gives 12. No value, another first letter or text that is not a number gives 0, which
    // is before every change.
    return changeTime && changeTime->startsWith(u't') ? changeTime->mid(1).toULongLong() : 0;
}

std::optional<FlightMemo> FlightMemoModelServer::memoOf(QDate day) const
{
    for (const FlightMemo &memo : _memos) {
        if (memo.takeoffDate.toLocalTime().date() == day) {
            return memo;
        }
    }
    return std::nullopt;
}

qint64 FlightMemoModelServer::put(FlightMemo memo)
{
    // Id 0 means none was given; any other id replaces the memo stored under it.
    if (memo.flightMemoId == 0) {
        memo.flightMemoId = _nextId++;
    }
    const qint64 id = memo.flightMemoId;
    store(std::move(memo));
    return id;
}

void FlightMemoModelServer::erase(qint64 flightMemoId)
{
    // An unknown id neither moves the clock nor enters the deletion log.
    if (_memos.remove(flightMemoId) == 0) {
        return;
    }
    _changedAt.remove(flightMemoId);
    // Logged under the time that tick() is about to reach, so `changed` already finds it. At time
    // 4 it is recorded as 5, and a pull from "t4" sees it.
    _deletedAt.insert(flightMemoId, _time + 1);
    tick();
}

void FlightMemoModelServer::store(FlightMemo memo)
{
    const qint64 id = memo.flightMemoId;
    _memos.insert(id, std::move(memo));
    // An id is in the change log or the deletion log, not both, so no pull lists a memo as changed
    // and deleted.
    _deletedAt.remove(id);
    _changedAt.insert(id, _time + 1);
    tick();
}

void FlightMemoModelServer::tick()
{
    ++_time;
    if (changed) {
        changed();
    }
}

} // namespace hv::test
