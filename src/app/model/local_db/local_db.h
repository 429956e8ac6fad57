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

// The one open local database "default" with its nineteen collections. Transactions run on the store's
// threads as ObjectStore describes; the accessors name each collection's schema:
//
//     QList<std::shared_ptr<City>> cities = co_await db->read(
//         [](ReadTxn &txn, const QString &code) {
//             return txn.collection(LocalDb::citys()).where(City::prefectureCodeEqualTo(code)).findAll();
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

    static const Schema<Prefecture> &prefectures() { return prefectureSchema(); }
    static const Schema<City> &citys() { return citySchema(); }
    static const Schema<Town1> &town1s() { return town1Schema(); }
    static const Schema<Town2> &town2s() { return town2Schema(); }
    static const Schema<RendezvousPoint> &rendezvousPoints() { return rendezvousPointSchema(); }
    static const Schema<RendezvousPointImage> &rendezvousPointImages() { return rendezvousPointImageSchema(); }
    static const Schema<RendezvousPointFile> &rendezvousPointFiles() { return rendezvousPointFileSchema(); }
    static const Schema<Location> &locations() { return locationSchema(); }
    static const Schema<LocationGroup> &locationGroups() { return locationGroupSchema(); }
    static const Schema<Caution> &cautions() { return cautionSchema(); }
    static const Schema<CautionImage> &cautionImages() { return cautionImageSchema(); }
    static const Schema<CautionFile> &cautionFiles() { return cautionFileSchema(); }
    static const Schema<EmergencyUser> &emergencyUsers() { return emergencyUserSchema(); }
    static const Schema<FlightMemo> &flightMemos() { return flightMemoSchema(); }
    static const Schema<Block1Part1> &block1Part1s() { return block1PartSchema<Block1Partition::part1>(); }
    static const Schema<Block1Part2> &block1Part2s() { return block1PartSchema<Block1Partition::part2>(); }
    static const Schema<Block1Part3> &block1Part3s() { return block1PartSchema<Block1Partition::part3>(); }
    static const Schema<Block1Part4> &block1Part4s() { return block1PartSchema<Block1Partition::part4>(); }
    static const Schema<Block1Part5> &block1Part5s() { return block1PartSchema<Block1Partition::part5>(); }

    // A read transaction on the reader connection.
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

    // Releases the connections after the pending transactions; the files stay.
    QCoro::Task<void> close() { return _store->close(); }

    const QString &path() const { return _store->path(); }

private:
    std::shared_ptr<ObjectStore> _store;
};

} // namespace hv
