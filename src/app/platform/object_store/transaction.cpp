/*
 * Writes the SQL of each collection from its schema and keeps a failed operation from leaving part
 * of its writes in a transaction. StoreCatalog::add() builds the texts, and sql() finds them by
 * the schema's address, so that same schema object must outlive the catalog. A WriteTxn::Savepoint
 * first checks the transaction with ensureActive(), then undoes the operation's writes unless
 * release() succeeded.
 */
#include "platform/object_store/transaction.h"

#include <algorithm>

#include "platform/object_store/db_error.h"

using namespace Qt::StringLiterals;

namespace hv {

void StoreCatalog::add(const SchemaBase &schema)
{
    const QByteArray table = '"' + schema.name().toUtf8() + '"';
    QByteArray columns = "\"id\"";
    QByteArray written = "\"id\"";
    QByteArray placeholders = "?";
    for (const PropertyInfo &property : schema.properties()) {
        const QByteArray column = ",\"" + property.name.toUtf8() + '"';
        written += column;
        placeholders += ",?";
        // Computed properties are written but not read back: with a stored a and a computed b, the
        // insert names id, a and b, while get selects id and a.
        if (!property.computed) {
            columns += column;
        }
    }
    // Well under SQLite's least limit on the values of one statement (999).
    constexpr qsizetype kMaxValuesPerInsert = 512;
    constexpr qsizetype kMaxRowsPerInsert = 32;
    const qsizetype valuesPerRow = qsizetype(schema.properties().size()) + 1;
    CollectionSql sql;
    sql.columns = columns;
    sql.insert = "INSERT OR REPLACE INTO " + table + " (" + written + ") VALUES (" + placeholders + ')';
    // Three properties make 4 values a row, and 512 / 4 = 128 is cut to 32 rows; twenty make 21
    // values and 24 rows. Above 511 properties the quotient is 0 and is raised to 1.
    sql.insertManyRows = int(std::clamp<qsizetype>(kMaxValuesPerInsert / valuesPerRow, 1, kMaxRowsPerInsert));
    sql.insertMany = "INSERT OR REPLACE INTO " + table + " (" + written + ") VALUES (" + placeholders + ')';
    for (int row = 1; row < sql.insertManyRows; ++row) {
        sql.insertMany += ",(" + placeholders + ')';
    }
    sql.get = "SELECT " + columns + " FROM " + table + " WHERE \"id\" = ?";
    sql.remove = "DELETE FROM " + table + " WHERE \"id\" = ?";
    sql.clear = "DELETE FROM " + table;
    sql.count = "SELECT count(*) FROM " + table;
    sql.putOperation = u"put "_s + schema.name();
    sql.getOperation = u"get "_s + schema.name();
    sql.deleteOperation = u"delete "_s + schema.name();
    sql.clearOperation = u"clear "_s + schema.name();
    sql.countOperation = u"count "_s + schema.name();
    sql.queryOperation = u"query "_s + schema.name();
    _schemas.push_back(&schema);
    _sql.insert(&schema, std::move(sql));
}

qint64 WriteTxn::maxPageCount() const
{
    return _connection.queryInt64("PRAGMA max_page_count", u"max_page_count"_s);
}

const CollectionSql &StoreCatalog::sql(const SchemaBase &schema) const
{
    const auto it = _sql.constFind(&schema);
    if (it == _sql.constEnd()) {
        throw DbError(u"collection "_s + schema.name(), u"the store was not opened with this collection"_s);
    }
    return *it;
}

void WriteTxn::clearAll()
{
    ensureActive(u"clear all"_s);
    for (const SchemaBase *schema : _catalog.schemas()) {
        const CollectionSql &sql = _catalog.sql(*schema);
        _connection.run(sql.clear, sql.clearOperation);
    }
}

void WriteTxn::ensureActive(const QString &operation) const
{
    // Outside a transaction SQLite would commit each further write by itself, so the operation is
    // refused instead.
    if (_broken || !_connection.inTransaction()) {
        throw DbError(operation, u"the transaction was rolled back by the database"_s);
    }
}

WriteTxn::Savepoint::Savepoint(WriteTxn &txn, const QString &operation) : _txn(txn), _operation(operation)
{
    // The check must precede SAVEPOINT, which would open a transaction of its own if none were
    // active.
    _txn.ensureActive(operation);
    _txn._connection.run("SAVEPOINT operation", _operation);
}

WriteTxn::Savepoint::~Savepoint()
{
    // After SQLITE_FULL and the like, SQLite may have rolled back the whole transaction already.
    if (_released || !_txn._connection.inTransaction()) {
        return;
    }
    try {
        _txn._connection.run("ROLLBACK TO operation", _operation);
        // ROLLBACK TO undoes the writes but leaves the savepoint open, so it is released as well.
        _txn._connection.run("RELEASE operation", _operation);
    } catch (const DbError &) {
        // A destructor must not throw, so the failure is kept for the next ensureActive() to
        // report.
        _txn._broken = true;
    }
}

void WriteTxn::Savepoint::release()
{
    _txn._connection.run("RELEASE operation", _operation);
    // Set only after RELEASE succeeded; if that throws, the destructor still rolls back.
    _released = true;
}

} // namespace hv
