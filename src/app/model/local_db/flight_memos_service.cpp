#include "model/local_db/flight_memos_service.h"

#include <utility>

#include "model/entity/operational_schemas.h"
#include "model/local_db/isar_provider.h"

namespace hv {

namespace {

QList<FlightMemo> memosOfBase(ReadTxn &txn, qint64 locationId)
{
    Query<FlightMemo> query = txn.collection(flightMemoSchema())
                                  .where(FlightMemoQuery::location(FlightMemoQuery::locationIdEqualTo(locationId)));
    return FlightMemoQuery::sortByTakeoffDateDesc(query).findAll();
}

} // namespace

QCoro::Task<void> FlightMemosService::init()
{
    if (_db || !_ref || !_ref->mounted()) {
        co_return;
    }
    const auto self = shared_from_this();
    const Ref ref = *_ref;
    std::shared_ptr<LocalDb> db = co_await ref.readFuture(isarProvider);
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

} // namespace hv
