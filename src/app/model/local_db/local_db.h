#pragma once

#include <memory>
#include <utility>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/block1_part.h"
#include "model/entity/city.h"
#include "model/entity/emergency_user.h"
#include "model/entity/operational_schemas.h"
#include "model/entity/prefecture.h"
#include "model/entity/town1.h"
#include "model/entity/town2.h"
#include "platform/object_store/object_store.h"

namespace hv {

// The collections' code is compiled once, in local_db_collections_address.cpp and
// local_db_collections_operational.cpp, not in every unit that reads or writes records.
extern template class Query<Prefecture>;
extern template class ReadCollection<Prefecture>;
extern template class WriteCollection<Prefecture>;
extern template class Query<City>;
extern template class ReadCollection<City>;
extern template class WriteCollection<City>;
extern template class Query<Town1>;
extern template class ReadCollection<Town1>;
extern template class WriteCollection<Town1>;
extern template class Query<Town2>;
extern template class ReadCollection<Town2>;
extern template class WriteCollection<Town2>;
extern template class Query<Block1Part1>;
extern template class ReadCollection<Block1Part1>;
extern template class WriteCollection<Block1Part1>;
extern template class Query<Block1Part2>;
extern template class ReadCollection<Block1Part2>;
extern template class WriteCollection<Block1Part2>;
extern template class Query<Block1Part3>;
extern template class ReadCollection<Block1Part3>;
extern template class WriteCollection<Block1Part3>;
extern template class Query<Block1Part4>;
extern template class ReadCollection<Block1Part4>;
extern template class WriteCollection<Block1Part4>;
extern template class Query<Block1Part5>;
extern template class ReadCollection<Block1Part5>;
extern template class WriteCollection<Block1Part5>;
extern template class Query<RendezvousPoint>;
extern template class ReadCollection<RendezvousPoint>;
extern template class WriteCollection<RendezvousPoint>;
extern template class Query<RendezvousPointImage>;
extern template class ReadCollection<RendezvousPointImage>;
extern template class WriteCollection<RendezvousPointImage>;
extern template class Query<RendezvousPointFile>;
extern template class ReadCollection<RendezvousPointFile>;
extern template class WriteCollection<RendezvousPointFile>;
extern template class Query<Location>;
extern template class ReadCollection<Location>;
extern template class WriteCollection<Location>;
extern template class Query<LocationGroup>;
extern template class ReadCollection<LocationGroup>;
extern template class WriteCollection<LocationGroup>;
extern template class Query<Caution>;
extern template class ReadCollection<Caution>;
extern template class WriteCollection<Caution>;
extern template class Query<CautionImage>;
extern template class ReadCollection<CautionImage>;
extern template class WriteCollection<CautionImage>;
extern template class Query<CautionFile>;
extern template class ReadCollection<CautionFile>;
extern template class WriteCollection<CautionFile>;
extern template class Query<EmergencyUser>;
extern template class ReadCollection<EmergencyUser>;
extern template class WriteCollection<EmergencyUser>;
extern template class Query<FlightMemo>;
extern template class ReadCollection<FlightMemo>;
extern template class WriteCollection<FlightMemo>;

// The one open local database "default" with its nineteen collections. Transactions run on the store's
// threads as ObjectStore describes; each collection is named by its schema function (citySchema(), ...):
//
//     QList<std::shared_ptr<City>> cities = co_await db->read(
//         [](ReadTxn &txn, const QString &code) {
//             return txn.collection(citySchema()).where(City::prefectureCodeEqualTo(code)).findAll();
//         },
//         code);
class LocalDb final
{
public:
    static constexpr QStringView kName = u"default";
    static constexpr qint64 kMaxSizeMiB = 8192;

    // Opens (or creates) the database in the folder. A failed open leaves no connection or thread behind.
    static QCoro::Task<std::shared_ptr<LocalDb>> open(QString directory);

    explicit LocalDb(std::shared_ptr<ObjectStore> store) : _store(std::move(store)) {}
    Q_DISABLE_COPY_MOVE(LocalDb)
    ~LocalDb() = default;

    // The collection schemas in declaration order.
    static QList<const SchemaBase *> schemas();

    // A read transaction: on the calling thread's own reader when it is short, else on the reader thread
    // (ObjectStore::read).
    template <class Fn, class... Args>
    auto read(Fn fn, Args... args)
    {
        return _store->read(std::move(fn), std::move(args)...);
    }
    // A write transaction on the writer connection.
    template <class Fn, class... Args>
    auto write(Fn fn, Args... args)
    {
        return _store->write(std::move(fn), std::move(args)...);
    }

    // A write whose commit reaches the disk only with a later flush() or write(); ObjectStore::bulkWrite.
    template <class Fn, class... Args>
    auto bulkWrite(Fn fn, Args... args)
    {
        return _store->bulkWrite(std::move(fn), std::move(args)...);
    }
    // Returns once every commit before it is on disk.
    QCoro::Task<void> flush() { return _store->flush(); }
    // A load of many bulk writes with the collections' indexes built at its end; ObjectStore::beginBulkLoad.
    QCoro::Task<void> beginBulkLoad(QList<const SchemaBase *> schemas)
    {
        return _store->beginBulkLoad(std::move(schemas));
    }
    QCoro::Task<void> endBulkLoad() { return _store->endBulkLoad(); }

    // Releases the connections after the pending transactions; the files stay.
    QCoro::Task<void> close() { return _store->close(); }

    const QString &path() const { return _store->path(); }

private:
    std::shared_ptr<ObjectStore> _store;
};

} // namespace hv
