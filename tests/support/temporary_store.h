#pragma once

#include <memory>
#include <utility>

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "platform/object_store/object_store.h"
#include "support/await_task.h"

namespace hv::test {

// An object store "default" with the given collections in a folder of its own, removed with it. Reads
// and writes wait for their transaction under awaitTask's time limit.
class TemporaryStore final
{
public:
    explicit TemporaryStore(QList<const SchemaBase *> schemas);
    ~TemporaryStore();
    Q_DISABLE_COPY_MOVE(TemporaryStore)

    ObjectStore &store() { return *_store; }
    // The database file, for SQL run beside the store.
    QString path() const { return _store->path(); }

    template <class Fn>
    auto write(Fn fn)
    {
        return awaitTask(_store->write(std::move(fn)));
    }
    template <class Fn>
    auto read(Fn fn)
    {
        return awaitTask(_store->read(std::move(fn)));
    }

    template <class R>
    QList<std::shared_ptr<R>> all(const Schema<R> &schema)
    {
        return read([&schema](ReadTxn &txn) { return txn.collection(schema).query().findAll(); });
    }
    template <class R>
    QList<qint64> ids(const Schema<R> &schema)
    {
        return read([&schema](ReadTxn &txn) { return txn.collection(schema).query().ids(); });
    }
    template <class R>
    qint64 count(const Schema<R> &schema)
    {
        return read([&schema](ReadTxn &txn) { return txn.collection(schema).count(); });
    }
    template <class R>
    auto get(const Schema<R> &schema, qint64 id)
    {
        return read([&schema, id](ReadTxn &txn) { return txn.collection(schema).get(id); });
    }

private:
    QTemporaryDir _dir;
    std::shared_ptr<ObjectStore> _store;
};

} // namespace hv::test
