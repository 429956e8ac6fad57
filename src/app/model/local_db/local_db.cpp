#include "model/local_db/local_db.h"

namespace hv {

QList<const SchemaBase *> LocalDb::schemas()
{
    return {&prefectures(),
            &citys(),
            &town1s(),
            &town2s(),
            &rendezvousPoints(),
            &rendezvousPointImages(),
            &rendezvousPointFiles(),
            &locations(),
            &locationGroups(),
            &cautions(),
            &cautionImages(),
            &cautionFiles(),
            &emergencyUsers(),
            &flightMemos(),
            &block1Part1s(),
            &block1Part2s(),
            &block1Part3s(),
            &block1Part4s(),
            &block1Part5s()};
}

QCoro::Task<std::shared_ptr<LocalDb>> LocalDb::open(QString directory)
{
    // Named first: a braced list cannot be an argument inside a co_await expression.
    const QList<const SchemaBase *> declared = schemas();
    std::shared_ptr<ObjectStore> store =
        co_await ObjectStore::open(kName.toString(), std::move(directory), kMaxSizeMiB, declared);
    co_return std::make_shared<LocalDb>(std::move(store));
}

} // namespace hv
