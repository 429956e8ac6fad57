/*
 * Hands a change list, with the function that applies it, to the database's write and finishes
 * once that write has.
 */
#include "model/local_db/rendezvous_point_changes.h"

#include <utility>

#include "model/entity/operational_schemas.h"
#include "model/local_db/local_db.h"

namespace hv {

namespace {

void applyRendezvousPointChanges(WriteTxn &txn, QList<std::shared_ptr<RendezvousPoint>> rendezvousPoints,
                                 QList<qint64> deletedIds)
{
    WriteCollection<RendezvousPoint> collection = txn.collection(rendezvousPointSchema());
    collection.putAll(rendezvousPoints);
    // Must follow the puts so that a deletion wins: point 7 in both lists is put, then removed.
    collection.deleteAll(deletedIds);
}

} // namespace

QCoro::Task<> writeRendezvousPointChanges(std::shared_ptr<LocalDb> database,
                                          QList<std::shared_ptr<RendezvousPoint>> rendezvousPoints,
                                          QList<qint64> deletedIds)
{
    // The lists are this coroutine's own by-value parameters, so they can be moved on.
    co_await database->write(&applyRendezvousPointChanges, std::move(rendezvousPoints), std::move(deletedIds));
}

} // namespace hv
