#pragma once

#include <memory>
#include <utility>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/local_db/local_db_collections.h"
#include "platform/object_store/object_store.h"

namespace hv {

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
