#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "platform/object_store/schema.h"

namespace hv {

template <class R>
class ReadCollection;
template <class R>
class WriteCollection;

// The SQL of one declared collection, written once when the store opens.
struct CollectionSql {
    QByteArray columns; // "id" and the stored (not computed) properties, in ordinal order
    QByteArray insert;
    // One statement for `insertManyRows` records with their ids: SQLite then keeps the AUTOINCREMENT counter
    // once per statement, not once per record, which a bulk put spent a fifth of its time on.
    QByteArray insertMany;
    int insertManyRows = 1;
    QByteArray get;
    QByteArray remove;
    QByteArray clear;
    QByteArray count;
    QString putOperation;
    QString getOperation;
    QString deleteOperation;
    QString clearOperation;
    QString countOperation;
    QString queryOperation;
};

// The collections a store was opened with.
class StoreCatalog final
{
public:
    void add(const SchemaBase &schema);
    // Throws DbError for a collection the store was not opened with.
    const CollectionSql &sql(const SchemaBase &schema) const;
    const std::vector<const SchemaBase *> &schemas() const { return _schemas; }

private:
    std::vector<const SchemaBase *> _schemas;
    QHash<const SchemaBase *, CollectionSql> _sql;
};

// A read transaction on the store's reader thread or, for a short read, on the calling thread's own reader
// (ObjectStore::read). It sees the commits made before it began.
class ReadTxn
{
public:
    ReadTxn(SqlConnection &connection, const StoreCatalog &catalog) : _connection(connection), _catalog(catalog) {}
    Q_DISABLE_COPY_MOVE(ReadTxn)

    template <class R>
    ReadCollection<R> collection(const Schema<R> &schema);

protected:
    SqlConnection &_connection;
    const StoreCatalog &_catalog;
};

// A write transaction on the store's writer thread. All of it is committed together, or nothing.
class WriteTxn final : public ReadTxn
{
public:
    using ReadTxn::ReadTxn;
    Q_DISABLE_COPY_MOVE(WriteTxn)

    template <class R>
    WriteCollection<R> collection(const Schema<R> &schema);

    // Empties every collection of the store.
    void clearAll();
    // The size limit in pages of the writer's connection (SQLite keeps it per connection, not in the file).
    qint64 maxPageCount() const;

    // Used by the collections:
    // Fails when SQLite rolled the whole transaction back by itself (a full disk, for example) or an
    // operation's writes could not be undone.
    void ensureActive(const QString &operation) const;
    // Runs on the awaiting thread once the transaction has committed.
    void afterCommit(std::function<void()> action) { _afterCommit.push_back(std::move(action)); }
    std::vector<std::function<void()>> takeAfterCommit() { return std::move(_afterCommit); }

    // Undoes one operation's writes unless it is released, so that an error the caller catches leaves
    // nothing of that operation.
    class Savepoint final
    {
    public:
        Savepoint(WriteTxn &txn, const QString &operation);
        ~Savepoint();
        Q_DISABLE_COPY_MOVE(Savepoint)
        void release();

    private:
        WriteTxn &_txn;
        QString _operation;
        bool _released = false;
    };

private:
    std::vector<std::function<void()>> _afterCommit;
    bool _broken = false; // a savepoint could not be rolled back
};

} // namespace hv
