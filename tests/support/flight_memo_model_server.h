#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include "model/repository/flight_memo_repository.h"

namespace hv::test {

// The flight-memo server of the model tests, in memory: memos by id with a change log, so that the change list
// answers what changed since the time it is asked for. The program's requests apply as they reach the server:
// a POST makes a memo under a fresh id, a PATCH replaces a memo's remark and entries (404 when the memo is
// gone), a request without a session's bearer, or with one it no longer takes, is refused with 401 and one of more than
// 25 entries with 400. A reply goes back on a later turn, unless the request was held: then it waits until the test
// lets it reach the server (arrive) and answers it (deliver), in an order of the test's choosing, or fails it after or
// before the server applied it. "Another computer" writes through put and erase. Every request is kept with
// the bearer in force when it left.
class FlightMemoModelServer final : public FlightMemoRepository
{
public:
    enum class Call { pull, post, patch, deletion };
    enum class Outcome {
        // The server's answer: what it applied, or its refusal.
        answered,
        // Applied (if it had not been), then the connection dropped before the reply came.
        lostAfterApplying,
        // The connection dropped before the server took the request: nothing applied, unless it had arrived.
        failedBeforeApplying,
        // The program ended while the reply was on its way.
        cancelled,
    };

    struct Request {
        quint64 number = 0;
        Call call = Call::pull;
        // The program (a run of it over the same store) that sent it.
        int program = 0;
        // The bearer in force as it left; none without a session.
        std::optional<QString> token;
        // The memo of a POST or PATCH.
        ApiFlightMemo body;
        // The change time a pull asked from.
        std::optional<QString> since;
        QList<qint64> deletedIds;
        bool held = false;
        bool arrived = false;
        bool answered = false;
        // The status the server refused it with (401, 404, 400); none when applied.
        std::optional<int> refusal;
        // What the server answered: the stored memo of a write, the change list of a pull.
        FlightMemo stored;
        ApiFlightMemosDiff diff;
        Outcome outcome = Outcome::answered;
    };

    FlightMemoModelServer();
    ~FlightMemoModelServer() override;
    Q_DISABLE_COPY_MOVE(FlightMemoModelServer)

    QCoro::Task<Result<ApiFlightMemosDiff>> fetchFlightMemosDiff(std::optional<QString> updatedAt,
                                                                 SessionBearer bearer = {}) override;
    QCoro::Task<Result<FlightMemo>> addFlightMemo(ApiFlightMemo memo, SessionBearer bearer = {}) override;
    QCoro::Task<Result<FlightMemo>> modifyFlightMemo(ApiFlightMemo memo, SessionBearer bearer = {}) override;
    QCoro::Task<Result<void>> deleteFlightMemos(QList<qint64> flightMemoIds) override;

    // The bearer of the session in force, read as each request leaves that names no session of its own.
    std::function<std::optional<QString>()> bearer;
    // Told as each request leaves the program, after each write the server applied or refused, as each reply
    // goes back (with its outcome), and after each change of any writer (time() has moved on).
    std::function<void(const Request &)> sent;
    std::function<void(const Request &)> applied;
    std::function<void(const Request &)> answered;
    std::function<void()> changed;
    // Set by the test as it starts a program; requests carry it.
    int program = 0;
    // Tokens the server no longer takes (sessions that have ended): their requests are refused with 401.
    QSet<QString> refusedTokens;

    // The next pull, or the next write, waits for arrive and deliver.
    void holdNextPull() { ++_pullsToHold; }
    void holdNextWrite() { ++_writesToHold; }
    // The held requests not yet answered, in the order they left.
    [[nodiscard]] QList<std::shared_ptr<const Request>> held() const;
    // The held request reaches the server: applied (a write) or answered with the changes up to now (a pull);
    // its reply stays held.
    void arrive(qsizetype heldIndex);
    void deliver(qsizetype heldIndex, Outcome outcome);
    // The program ended: its held requests that `reached` names (by their place among its held ones) reach
    // the server first, then every one of them ends cancelled.
    void endProgram(int ended, const QList<bool> &reached);
    // No more holds: every held request is answered, and the next ones go through.
    void releaseAll();

    // Every request in the order it left.
    [[nodiscard]] const QList<std::shared_ptr<const Request>> &requests() const { return _log; }

    // The server's clock: one step per change; the change list's times are its text.
    [[nodiscard]] quint64 time() const { return _time; }
    [[nodiscard]] static quint64 timeOf(const std::optional<QString> &changeTime);
    [[nodiscard]] const QMap<qint64, FlightMemo> &memos() const { return _memos; }
    // The memo of a day, as the program takes it: the first of that local day by id.
    [[nodiscard]] std::optional<FlightMemo> memoOf(QDate day) const;

    // Another computer's writes: a memo stored as given (a fresh id when it has none), and one deleted.
    qint64 put(FlightMemo memo);
    void erase(qint64 flightMemoId);

private:
    struct Exchange;
    struct ReplyAwaiter;

    std::shared_ptr<Exchange> take(Call call, SessionBearer named, ApiFlightMemo body, std::optional<QString> since,
                                   QList<qint64> deletedIds = {});
    void reach(Exchange &exchange);
    void answer(Exchange &exchange, Outcome outcome);
    void store(FlightMemo memo);
    void tick();

    QMap<qint64, FlightMemo> _memos;
    QMap<qint64, quint64> _changedAt;
    QMap<qint64, quint64> _deletedAt;
    quint64 _time = 0;
    qint64 _nextId = 500;
    int _pullsToHold = 0;
    int _writesToHold = 0;
    QList<std::shared_ptr<Exchange>> _held;
    QList<std::shared_ptr<const Request>> _log;
};

} // namespace hv::test
