/*
 * Lists the nineteen collection schemas and opens the object store with them, handing it back
 * wrapped in a shared LocalDb.
 */
#include "model/local_db/local_db.h"

namespace hv {

QList<const SchemaBase *> LocalDb::schemas()
{
    // The store is opened with these schemas alone, so a new record type needs its schema here as
    // well as its template lines in local_db_collections.h. Block 1 takes five entries, one for
    // each partition.
    return {&prefectureSchema(),
            &citySchema(),
            &town1Schema(),
            &town2Schema(),
            &rendezvousPointSchema(),
            &rendezvousPointImageSchema(),
            &rendezvousPointFileSchema(),
            &locationSchema(),
            &locationGroupSchema(),
            &cautionSchema(),
            &cautionImageSchema(),
            &cautionFileSchema(),
            &emergencyUserSchema(),
            &flightMemoSchema(),
            &block1PartSchema<Block1Partition::part1>(),
            &block1PartSchema<Block1Partition::part2>(),
            &block1PartSchema<Block1Partition::part3>(),
            &block1PartSchema<Block1Partition::part4>(),
            &block1PartSchema<Block1Partition::part5>()};
}

QCoro::Task<std::shared_ptr<LocalDb>> LocalDb::open(QString directory)
{
    // Named first: a braced list cannot be an argument inside a co_await expression.
    const QList<const SchemaBase *> declared = schemas();
    // A failed open throws here, before any LocalDb exists.
    std::shared_ptr<ObjectStore> store =
        co_await ObjectStore::open(kName.toString(), std::move(directory), kMaxSizeMiB, declared);
    co_return std::make_shared<LocalDb>(std::move(store));
}

} // namespace hv
