/*
 * Answers the repository calls from the shared RpServer state that a test fills in. The scripted
 * calls log themselves and take their next answer before they first suspend, so answers go out in
 * call order even when gates make the replies finish in another order. After a later turn,
 * searches and fire-headquarters lookups by location may also wait at the gate of their call
 * number.
 */
#include "support/rendezvous_point_fakes.h"

// The fakes' coroutines compile once here rather than in every test that includes the header.

namespace hv::test {

QCoro::Task<Result<ApiSearchRendezvousPoint>> FakeRendezvousPoints::searchRendezvousPoints(RendezvousPointSearch search)
{
    _s.calls << fake_detail::line(QStringLiteral("search"), search);
    const int number = _s.searchCount++;
    const Answer answer = AdminServer::next(_s.searches);
    // A local reference stays in the coroutine frame, so the code after the suspension does not go
    // through this object.
    RpServer &server = _s;
    co_await fake_detail::laterTurn(server.life);
    if (const auto gate = server.searchGates.find(number); gate != server.searchGates.end()) {
        // The copy keeps the gate alive while this call waits, even if its map entry is removed.
        const std::shared_ptr<Gate> held = gate->second;
        co_await *held;
    }
    // The page is cut after the wait, so it reflects the points at that time. With 45 points and a
    // page size of 20, page 3 holds the last 5.
    co_return fake_detail::settle(answer, server.page(search.page));
}

QCoro::Task<Result<ApiRendezvousPoints>>
FakeRendezvousPoints::fetchRendezvousPointsDiff(std::optional<QString> updatedAt, std::optional<CancellationToken>)
{
    _s.calls << QStringLiteral("diff %1").arg(updatedAt.value_or(QString()));
    ApiRendezvousPoints reply;
    // With no change list left, the reply stays default-constructed.
    if (!_s.diffs.empty()) {
        reply = std::move(_s.diffs.front());
        _s.diffs.pop_front();
    }
    co_await fake_detail::laterTurn(_s.life);
    co_return Result<ApiRendezvousPoints>(Success<ApiRendezvousPoints>{std::move(reply)});
}

QCoro::Task<Result<void>> FakeRendezvousPoints::deleteRendezvousPoint(qint64 id)
{
    // Only the call is recorded: the server's points stay as they are, so a later search still
    // returns the point unless the test removes it.
    _s.calls << QStringLiteral("DELETE %1").arg(id);
    const Answer answer = AdminServer::next(_s.deletions);
    co_await fake_detail::laterTurn(_s.life);
    co_return fake_detail::settleVoid(answer);
}

QCoro::Task<Result<ApiBulkDeleteRendezvousPointsResult>>
FakeRendezvousPoints::bulkDeleteRendezvousPoints(QList<qint64> ids)
{
    QStringList texts;
    ApiBulkDeleteRendezvousPointsResult result;
    QList<qint64> success;
    QList<qint64> failure;
    // Ids 1, 2, 3 with 2 in bulkFailures give success [1, 3] and failure [2], logged as
    // "bulk-delete [1,2,3]".
    for (const qint64 id : ids) {
        texts << QString::number(id);
        (_s.bulkFailures.contains(id) ? failure : success).append(id);
    }
    result.success = success;
    result.failure = failure;
    _s.calls << QStringLiteral("bulk-delete [%1]").arg(texts.join(u','));
    const Answer answer = AdminServer::next(_s.bulkDeletions);
    co_await fake_detail::laterTurn(_s.life);
    co_return fake_detail::settle(answer, result);
}

QCoro::Task<Result<FireHeadquarters>> FakeFireHeadquarters::fetchFireHeadquartersFromLocation(qint64 locationId)
{
    _s.calls << QStringLiteral("fireheadquarters %1").arg(locationId);
    const int number = _s.fireHeadquartersCount++;
    const Answer answer = AdminServer::next(_s.fireHeadquartersLists);
    RpServer &server = _s;
    co_await fake_detail::laterTurn(server.life);
    if (const auto gate = server.fireHeadquartersGates.find(number); gate != server.fireHeadquartersGates.end()) {
        const std::shared_ptr<Gate> held = gate->second;
        co_await *held;
    }
    QList<QString> names;
    // The suffix shows which location a list was fetched for: "A" for location 5 becomes "A@5".
    for (const QString &name : server.fireHeadquarters) {
        names << name + u'@' + QString::number(locationId);
    }
    co_return fake_detail::settle(answer, FireHeadquarters{.fireHeadquartersList = names});
}

QCoro::Task<Result<FireHeadquarters>> FakeFireHeadquarters::fetchFireHeadquartersFromPrefecture(QString)
{
    // Fails without suspending and leaves no entry in the call log.
    co_return networkFailure();
}
} // namespace hv::test
