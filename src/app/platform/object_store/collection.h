#pragma once

#include <optional>

#include <QList>
#include <QVariant>

#include "platform/object_store/db_error.h"
#include "platform/object_store/filter.h"
#include "platform/object_store/schema.h"
#include "platform/object_store/transaction.h"

namespace hv {

namespace store_detail {

void bindValue(SqlStatement &statement, int index, const SqlValue &value);
// Runs the query and hands every row to `row`.
void forEachRow(SqlConnection &connection, const SchemaBase &schema, const CollectionSql &sql,
                const QByteArray &columns, const QueryShape &shape,
                const std::function<void(const SqlStatement &)> &row);

template <class R>
const R &record(const Stored<R> &stored)
{
    if constexpr (std::is_same_v<Stored<R>, R>) {
        return stored;
    } else {
        return *stored;
    }
}

// Reads a row selected with CollectionSql::columns.
template <class R>
Stored<R> readRecord(const Schema<R> &schema, const SqlStatement &statement)
{
    if constexpr (std::is_same_v<Stored<R>, R>) {
        R result{};
        schema.readProperties(statement, 1, statement.int64(0), result);
        return result;
    } else {
        auto result = std::make_shared<R>();
        schema.readProperties(statement, 1, statement.int64(0), *result);
        return result;
    }
}

} // namespace store_detail

// A query over one collection inside a transaction. Without a sort the results come in ascending id
// order; a sort is always followed by the id.
template <class R>
class Query final
{
public:
    Query(SqlConnection &connection, const Schema<R> &schema, const CollectionSql &sql, std::optional<Filter> filter)
        : _connection(connection), _schema(schema), _sql(sql), _filter(std::move(filter))
    {}

    Query &sortBy(QString property, bool descending = false)
    {
        _shape.sortProperty = std::move(property);
        _shape.descending = descending;
        return *this;
    }
    Query &offset(qint64 offset)
    {
        _shape.offset = offset;
        return *this;
    }
    Query &limit(qint64 limit)
    {
        _shape.limit = limit;
        return *this;
    }

    QList<Stored<R>> findAll() const;
    QList<qint64> ids() const;
    // The values of one property by its ordinal; a null value is an invalid QVariant.
    QList<QVariant> property(int ordinal) const;

private:
    void run(const QByteArray &columns, const std::function<void(const SqlStatement &)> &row) const;

    SqlConnection &_connection;
    const Schema<R> &_schema;
    const CollectionSql &_sql;
    std::optional<Filter> _filter;
    QueryShape _shape;
};

// The reading operations on one collection.
template <class R>
class ReadCollection
{
public:
    ReadCollection(SqlConnection &connection, const Schema<R> &schema, const CollectionSql &sql)
        : _connection(connection), _schema(schema), _sql(sql)
    {}

    // The record with that id, or null.
    MaybeStored<R> get(qint64 id) const;
    // One entry per id, in the same order; null where the id is absent.
    QList<MaybeStored<R>> getAll(const QList<qint64> &ids) const;
    // SQLite counts in one step that no work limit stops, so a count never runs on the calling thread.
    qint64 count() const
    {
        if (_connection.workLimited()) {
            _connection.refuseWork(_sql.countOperation);
        }
        return _connection.queryInt64(_sql.count, _sql.countOperation);
    }

    Query<R> query() const { return Query<R>(_connection, _schema, _sql, std::nullopt); }
    Query<R> where(Filter filter) const { return Query<R>(_connection, _schema, _sql, std::move(filter)); }

protected:
    SqlConnection &_connection;
    const Schema<R> &_schema;
    const CollectionSql &_sql;
};

// The writing operations on one collection. Each put, putAll and deleteAll is undone as a whole when it
// fails, so that a caller that catches the error keeps a consistent transaction.
template <class R>
class WriteCollection final : public ReadCollection<R>
{
public:
    WriteCollection(WriteTxn &txn, SqlConnection &connection, const Schema<R> &schema, const CollectionSql &sql)
        : ReadCollection<R>(connection, schema, sql), _txn(txn)
    {}

    // A record whose id is stored already replaces it. Returns the stored id.
    qint64 put(const Stored<R> &record) { return putRange(&record, 1).front(); }
    // Returns the stored ids in the order of the records.
    QList<qint64> putAll(const QList<Stored<R>> &records) { return putRange(records.constData(), records.size()); }

    // Deletes the records with these ids, skipping absent ones; returns how many were deleted.
    qint64 deleteAll(const QList<qint64> &ids);
    void clear();

private:
    QList<qint64> putRange(const Stored<R> *records, qsizetype size);

    WriteTxn &_txn;
};

// Member bodies stay out of the class bodies: a body written in the class is inline, and an inline member is
// compiled in every unit that calls it even where an `extern template` names the class (local_db.h does so for
// the local database's collections, compiled once in local_db_collections_*.cpp).

template <class R>
QList<Stored<R>> Query<R>::findAll() const
{
    QList<Stored<R>> result;
    run(_sql.columns, [&](const SqlStatement &row) { result.append(store_detail::readRecord(_schema, row)); });
    return result;
}

template <class R>
QList<qint64> Query<R>::ids() const
{
    QList<qint64> result;
    run("\"id\"", [&](const SqlStatement &row) { result.append(row.int64(0)); });
    return result;
}

template <class R>
QList<QVariant> Query<R>::property(int ordinal) const
{
    const auto &properties = _schema.properties();
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= properties.size()) {
        throw DbError(_sql.queryOperation, u"Unknown property with id " + QString::number(ordinal));
    }
    QList<QVariant> result;
    const QByteArray column = '"' + properties[static_cast<std::size_t>(ordinal)].name.toUtf8() + '"';
    run(column, [&](const SqlStatement &row) { result.append(_schema.columnValue(ordinal, row, 0)); });
    return result;
}

template <class R>
void Query<R>::run(const QByteArray &columns, const std::function<void(const SqlStatement &)> &row) const
{
    QueryShape shape = _shape;
    shape.filter = _filter ? &*_filter : nullptr;
    store_detail::forEachRow(_connection, _schema, _sql, columns, shape, row);
}

template <class R>
MaybeStored<R> ReadCollection<R>::get(qint64 id) const
{
    SqlStatement::Use statement(_connection.statement(_sql.get, _sql.getOperation));
    statement->bindInt64(1, id);
    if (!statement->step()) {
        return {};
    }
    return store_detail::readRecord(_schema, *statement);
}

template <class R>
QList<MaybeStored<R>> ReadCollection<R>::getAll(const QList<qint64> &ids) const
{
    QList<MaybeStored<R>> result;
    result.reserve(ids.size());
    for (const qint64 id : ids) {
        result.append(get(id));
    }
    return result;
}

template <class R>
qint64 WriteCollection<R>::deleteAll(const QList<qint64> &ids)
{
    WriteTxn::Savepoint savepoint(_txn, this->_sql.deleteOperation);
    qint64 deleted = 0;
    {
        SqlStatement::Use statement(this->_connection.statement(this->_sql.remove, this->_sql.deleteOperation));
        for (const qint64 id : ids) {
            statement->bindInt64(1, id);
            statement->step();
            statement->reset();
            deleted += this->_connection.changes();
        }
    }
    savepoint.release();
    return deleted;
}
template <class R>
void WriteCollection<R>::clear()
{
    _txn.ensureActive(this->_sql.clearOperation);
    this->_connection.run(this->_sql.clear, this->_sql.clearOperation);
}
template <class R>
QList<qint64> WriteCollection<R>::putRange(const Stored<R> *records, qsizetype size)
{
    const Schema<R> &schema = this->_schema;
    // Every id first: an id function that throws leaves nothing of this call.
    QList<qint64> ids(size);
    for (qsizetype i = 0; i < size; ++i) {
        ids[i] = schema.idOf(store_detail::record<R>(records[i]));
    }

    WriteTxn::Savepoint savepoint(_txn, this->_sql.putOperation);
    std::vector<qsizetype> chosen; // records whose id the store chose
    {
        SqlStatement::Use single(this->_connection.statement(this->_sql.insert, this->_sql.putOperation));
        SqlStatement *many = nullptr;
        const int rowsPerMany = this->_sql.insertManyRows;
        const int valuesPerRow = int(schema.properties().size()) + 1;
        qsizetype i = 0;
        while (i < size) {
            // Records with their own ids go in groups; the order of the rows stays, so a later record with
            // the same id still replaces an earlier one.
            qsizetype group = 0;
            while (group < rowsPerMany && i + group < size && ids[i + group] != kAutoIncrement) {
                ++group;
            }
            if (rowsPerMany > 1 && group == rowsPerMany) {
                if (many == nullptr) {
                    many = &this->_connection.statement(this->_sql.insertMany, this->_sql.putOperation);
                }
                SqlStatement::Use use(*many);
                for (int row = 0; row < rowsPerMany; ++row) {
                    use->bindInt64(row * valuesPerRow + 1, ids[i + row]);
                    schema.bindProperties(*use, row * valuesPerRow + 2, store_detail::record<R>(records[i + row]));
                }
                use->step();
                i += rowsPerMany;
                continue;
            }
            if (ids[i] == kAutoIncrement) {
                single->bindNull(1);
            } else {
                single->bindInt64(1, ids[i]);
            }
            schema.bindProperties(*single, 2, store_detail::record<R>(records[i]));
            single->step();
            single->reset();
            if (ids[i] == kAutoIncrement) {
                ids[i] = this->_connection.lastInsertId();
                chosen.push_back(i);
            }
            ++i;
        }
    }
    savepoint.release();

    // The caller's record is changed only on its own thread, after the commit.
    if constexpr (!std::is_same_v<Stored<R>, R>) {
        if (schema.attaches()) {
            for (const qsizetype i : chosen) {
                _txn.afterCommit([&schema, record = records[i], id = ids[i]] { schema.attach(*record, id); });
            }
        }
    }
    return ids;
}
template <class R>
ReadCollection<R> ReadTxn::collection(const Schema<R> &schema)
{
    return ReadCollection<R>(_connection, schema, _catalog.sql(schema));
}

template <class R>
WriteCollection<R> WriteTxn::collection(const Schema<R> &schema)
{
    return WriteCollection<R>(*this, _connection, schema, _catalog.sql(schema));
}

} // namespace hv
