/*
 * Brings the stored flight memos up to date from the server and reads them back by base. sync,
 * syncInTurn and syncAndFetch all end in pullInTurn, which works inside a turn of the change-list
 * gate: it asks for the changes since the stored time, writes them in one transaction, reads one
 * base if asked to, and only then advances the time. fetch uses the database alone. The handle is
 * taken by init on first need, while the pull counts live in a provider of their own and so
 * outlast a disposed service.
 */
#include "model/local_db/flight_memos_service.h"

#include <utility>

#include "common/constant/preference_key.h"
#include "model/entity/operational_schemas.h"
#include "model/local_db/isar_provider.h"
#include "model/repository/flight_memo_repository.h"
#include "platform/http/transport_error.h"
#include "state/change_announcements.h"

namespace hv {

namespace {

QList<FlightMemo> memosOfBase(ReadTxn &txn, qint64 locationId)
{
    Query<FlightMemo> query = txn.collection(flightMemoSchema())
                                  .where(FlightMemoQuery::location(FlightMemoQuery::locationIdEqualTo(locationId)));
    return FlightMemoQuery::sortByTakeoffDateDesc(query).findAll();
}

// Put first, then delete: an id in both lists ends deleted.
void flightMemosServiceApplyChanges(WriteTxn &txn, QList<FlightMemo> memos, QList<qint64> deletedIds)
{
    WriteCollection<FlightMemo> collection = txn.collection(flightMemoSchema());
    collection.putAll(memos);
    collection.deleteAll(deletedIds);
}

} // namespace

QCoro::Task<void> FlightMemosService::init()
{
    // A service built without a reference leaves here each time and so never has a database.
    if (_db || !_ref || !_ref->mounted()) {
        co_return;
    }
    // Keeps the object alive across the wait, since the last outside owner may let go of it while
    // the database opens.
    const auto self = shared_from_this();
    const Ref ref = *_ref;
    std::shared_ptr<LocalDb> db = co_await ref.readFuture(isarProvider);
    // Another init may have finished during the wait; the handle set first stays.
    if (!_db) {
        _db = std::move(db);
    }
}

QCoro::Task<ApiFlightMemos> FlightMemosService::fetch(qint64 locationId)
{
    const auto self = shared_from_this();
    co_await init();
    if (!_db) {
        co_return ApiFlightMemos{};
    }
    const std::shared_ptr<LocalDb> db = _db;
    QList<FlightMemo> memos = co_await db->read(&memosOfBase, locationId);
    co_return ApiFlightMemos{.flightMemos = std::move(memos)};
}

QCoro::Task<bool> FlightMemosService::sync()
{
    const auto self = shared_from_this();
    if (!_ref || !_ref->mounted()) {
        co_return false;
    }
    // Another pull of the memo changes may be on its way; its reply and change time come first. The service
    // is disposed with its last user; the pull holds it until the end.
    const KeepAliveLink hold = _ref->keepAlive();
    const std::shared_ptr<ChangeListGate> gate = _ref->read(changeListGateProvider);
    ChangeListPull turn = co_await gate->acquire(PreferenceKey::kFlightMemosUpdatedAt);
    const bool synced = co_await syncInTurn(std::move(turn));
    co_return synced;
}

QCoro::Task<std::optional<ApiFlightMemos>> FlightMemosService::syncAndFetch(qint64 locationId, SessionBearer bearer)
{
    const auto self = shared_from_this();
    if (!_ref || !_ref->mounted()) {
        co_return std::nullopt;
    }
    const KeepAliveLink hold = _ref->keepAlive();
    const std::shared_ptr<ChangeListGate> gate = _ref->read(changeListGateProvider);
    ChangeListPull turn = co_await gate->acquire(PreferenceKey::kFlightMemosUpdatedAt);
    QCoro::Task<Pulled> pulling = pullInTurn(std::move(turn), locationId, std::move(bearer));
    Pulled pulled = co_await std::move(pulling);
    if (!pulled.synced) {
        co_return std::nullopt;
    }
    // Also reached when the pull found no database: fetch then tries init once more and gives an
    // empty list if there is still none.
    if (!pulled.memos) {
        // A cancelled pull applied nothing: the store as it stands.
        QCoro::Task<ApiFlightMemos> fetching = fetch(locationId);
        pulled.memos = co_await std::move(fetching);
    }
    co_return std::move(pulled.memos);
}

QCoro::Task<bool> FlightMemosService::syncInTurn(ChangeListPull turn)
{
    QCoro::Task<Pulled> pulling = pullInTurn(std::move(turn), std::nullopt, std::nullopt);
    const Pulled pulled = co_await std::move(pulling);
    co_return pulled.synced;
}

QCoro::Task<FlightMemosService::Pulled>
FlightMemosService::pullInTurn(ChangeListPull turn, std::optional<qint64> readBase, SessionBearer bearer)
{
    const auto self = shared_from_this();
    if (!_ref) {
        co_return Pulled{};
    }
    const Ref ref = *_ref;
    if (!ref.mounted()) {
        co_return Pulled{};
    }
    // The service is disposed with its last user; the pull holds it until the end.
    const KeepAliveLink hold = ref.keepAlive();
    co_await init();
    // Checked again because the reference may have gone while the database was opening.
    if (!ref.mounted()) {
        co_return Pulled{};
    }
    // Read inside the turn, so it is the time the previous pull left behind.
    const std::optional<QString> updatedAt = turn.storedChangeTime();
    const std::shared_ptr<FlightMemoRepository> repository = ref.read(flightMemoRepositoryProvider);
    const std::shared_ptr<FlightMemoPulls> pulls = ref.read(flightMemoPullsProvider);
    // Numbered before the request goes out: with begun at 4 this pull is 5, and landed becomes 5
    // only after its write. If it fails, landed keeps its old value and the next pull is 6.
    const quint64 number = ++pulls->begun;
    const Result<ApiFlightMemosDiff> result = co_await repository->fetchFlightMemosDiff(updatedAt, std::move(bearer));
    if (result.isFailure()) {
        co_return Pulled{.synced = result.exception()->kind() == TransportErrorKind::cancelled, .memos = std::nullopt};
    }
    if (!_db) {
        // The reply is dropped without advancing the change time, so a later pull asks for the
        // same changes again.
        co_return Pulled{.synced = true, .memos = std::nullopt};
    }
    const ApiFlightMemosDiff &reply = result.value();
    const QList<FlightMemo> memos = reply.flightMemos.list();
    const QList<qint64> deletedIds = reply.deletedIds.list();
    const std::shared_ptr<LocalDb> db = _db;
    co_await db->write(&flightMemosServiceApplyChanges, memos, deletedIds);
    pulls->landed = number;
    Pulled pulled{.synced = true, .memos = std::nullopt};
    if (readBase) {
        QList<FlightMemo> ofBase = co_await db->read(&memosOfBase, *readBase);
        pulled.memos = ApiFlightMemos{.flightMemos = std::move(ofBase)};
    }
    // Comes after the write: had that thrown, the old change time would stand and the next pull
    // would ask for these changes again.
    co_await turn.advance(reply.latestUpdatedAt);
    if ((!memos.isEmpty() || !deletedIds.isEmpty()) && ref.mounted()) {
        announceChange(ref.container(), flightMemosChangedProvider);
    }
    co_return pulled;
}

} // namespace hv
