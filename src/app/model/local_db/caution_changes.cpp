/*
 * Writes one list of changed and deleted cautions to the database, both parts in the same
 * transaction.
 */
#include "model/local_db/caution_changes.h"

#include <utility>

#include "model/entity/operational_schemas.h"
#include "model/local_db/local_db.h"

namespace hv {

namespace {

void applyCautionChanges(WriteTxn &txn, QList<std::shared_ptr<Caution>> cautions, QList<qint64> deletedIds)
{
    WriteCollection<Caution> collection = txn.collection(cautionSchema());
    // The put comes first, so an id found in both lists ends up deleted.
    collection.putAll(cautions);
    collection.deleteAll(deletedIds);
}

} // namespace

QCoro::Task<> writeCautionChanges(std::shared_ptr<LocalDb> database, QList<std::shared_ptr<Caution>> cautions,
                                  QList<qint64> deletedIds)
{
    co_await database->write(&applyCautionChanges, std::move(cautions), std::move(deletedIds));
}

} // namespace hv
