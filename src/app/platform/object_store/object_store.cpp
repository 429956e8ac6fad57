#include "platform/object_store/object_store.h"

#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/object_store/sql_connection.h"
#include "platform/resume_later.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QByteArray objectStoreQuoted(const QString &name)
{
    return '"' + name.toUtf8() + '"';
}

QByteArray columnType(PropertyType type)
{
    switch (type) {
    case PropertyType::Int64:
    case PropertyType::Bool:
    case PropertyType::DateTime:
        return "INTEGER";
    case PropertyType::Double:
        return "REAL";
    case PropertyType::Text:
    case PropertyType::Object:
    case PropertyType::ObjectList:
        break;
    }
    // Exactly TEXT: another type name could give the column numeric affinity and turn "01" into 1.
    return "TEXT";
}

// The stored type of a property as the meta table keeps it.
QString typeName(const PropertyInfo &property)
{
    switch (property.type) {
    case PropertyType::Text:
        return u"text"_s;
    case PropertyType::Int64:
        return u"int64"_s;
    case PropertyType::Double:
        return u"double"_s;
    case PropertyType::Bool:
        return u"bool"_s;
    case PropertyType::DateTime:
        return u"dateTime"_s;
    case PropertyType::Object:
        return u"object:"_s + property.embedded->name();
    case PropertyType::ObjectList:
        break;
    }
    return u"list:"_s + property.embedded->name();
}

QJsonObject propertyEntry(const QString &name, const QString &type)
{
    return QJsonObject{{u"name"_s, name}, {u"type"_s, type}};
}

// One row of the meta table `_schema`: a collection or an index with its identifier and properties.
struct MetaEntry {
    QString kind;
    qint64 identifier = 0;
    QJsonArray properties;
};

std::optional<MetaEntry> readMeta(SqlConnection &connection, const QString &name)
{
    SqlStatement::Use statement(connection.statement(
        "SELECT \"kind\", \"identifier\", \"properties\" FROM \"_schema\" WHERE \"name\" = ?", u"open"_s));
    statement->bindText(1, name);
    if (!statement->step()) {
        return std::nullopt;
    }
    return MetaEntry{statement->text(0), statement->int64(1), QJsonDocument::fromJson(statement->utf8(2)).array()};
}

void writeMeta(SqlConnection &connection, const QString &name, const MetaEntry &entry)
{
    SqlStatement::Use statement(connection.statement("INSERT OR REPLACE INTO \"_schema\" (\"name\", \"kind\", "
                                                     "\"identifier\", \"properties\") VALUES (?, ?, ?, ?)",
                                                     u"open"_s));
    statement->bindText(1, name);
    statement->bindText(2, entry.kind);
    statement->bindInt64(3, entry.identifier);
    statement->bindUtf8Copy(4, QJsonDocument(entry.properties).toJson(QJsonDocument::Compact));
    statement->step();
}

// Index names are global to the database, and one property name is indexed in several tables.
QString indexName(const SchemaBase &schema, const IndexInfo &index)
{
    return schema.name() + u'_' + index.property;
}

QByteArray createIndexSql(const SchemaBase &schema, const IndexInfo &index)
{
    return "CREATE INDEX IF NOT EXISTS " + objectStoreQuoted(indexName(schema, index)) + " ON " +
           objectStoreQuoted(schema.name()) + " (" + objectStoreQuoted(index.property) + ')';
}

// AUTOINCREMENT: SQLite never hands out the id of a deleted row again, so a stale copy of a deleted record
// written back later cannot replace an unrelated newer one.
constexpr QByteArrayView kIdColumn = "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT";

bool hasAutoIncrement(SqlConnection &connection, const QString &table, const QString &operation)
{
    SqlStatement::Use statement(connection.statement(
        "SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\" = 'table' AND \"name\" = ?", operation));
    statement->bindText(1, table);
    return statement->step() && statement->text(0).contains(u"AUTOINCREMENT", Qt::CaseInsensitive);
}

// Files written before ids were kept unique have tables whose ids SQLite reuses, and SQLite cannot add
// AUTOINCREMENT to a table: the table is rebuilt once under its name with every column it has (declared
// or not), its rows and its indexes. Its ids then grow from the highest one it holds.
void rebuildWithAutoIncrement(SqlConnection &connection, const QString &name, const QString &operation)
{
    QByteArray definitions;
    QByteArray columns;
    {
        SqlStatement::Use info(connection.statement("SELECT \"name\", \"type\" FROM pragma_table_info(?)", operation));
        info->bindText(1, name);
        while (info->step()) {
            const QString column = info->text(0);
            if (column != u"id") {
                definitions += ", " + objectStoreQuoted(column) + ' ' + info->utf8(1);
                columns += ", " + objectStoreQuoted(column);
            }
        }
    }
    QList<QByteArray> indexes;
    {
        SqlStatement::Use statement(connection.statement("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\" = "
                                                         "'index' AND \"tbl_name\" = ? AND \"sql\" IS NOT NULL",
                                                         operation));
        statement->bindText(1, name);
        while (statement->step()) {
            indexes.append(statement->utf8(0));
        }
    }
    const QByteArray table = objectStoreQuoted(name);
    const QByteArray rebuilt = objectStoreQuoted(u"_rebuild_"_s + name);
    connection.execute("CREATE TABLE " + rebuilt + " (" + kIdColumn.toByteArray() + definitions + ')', operation);
    connection.execute("INSERT INTO " + rebuilt + " (\"id\"" + columns + ") SELECT \"id\"" + columns + " FROM " + table,
                       operation);
    connection.execute("DROP TABLE " + table, operation);
    connection.execute("ALTER TABLE " + rebuilt + " RENAME TO " + table, operation);
    for (const QByteArray &index : std::as_const(indexes)) {
        connection.execute(index, operation);
    }
}

void migrateCollection(SqlConnection &connection, const SchemaBase &schema)
{
    const QString operation = u"open "_s + schema.name();
    const QByteArray table = objectStoreQuoted(schema.name());
    const QString collectionKind = u"collection"_s;
    std::optional<MetaEntry> entry = readMeta(connection, schema.name());
    if (!entry) {
        QByteArray columns = kIdColumn.toByteArray();
        MetaEntry created{collectionKind, schema.identifier(), {}};
        for (const PropertyInfo &property : schema.properties()) {
            columns += ", " + objectStoreQuoted(property.name) + ' ' + columnType(property.type);
            created.properties.append(propertyEntry(property.name, typeName(property)));
        }
        connection.execute("CREATE TABLE " + table + " (" + columns + ')', operation);
        writeMeta(connection, schema.name(), created);
    } else {
        if (entry->kind != collectionKind || entry->identifier != schema.identifier()) {
            throw DbError(operation, u"the stored collection has another identifier"_s);
        }
        if (!hasAutoIncrement(connection, schema.name(), operation)) {
            rebuildWithAutoIncrement(connection, schema.name(), operation);
        }
        QHash<QString, QString> storedTypes;
        for (const QJsonValue &stored : std::as_const(entry->properties)) {
            const QJsonObject object = stored.toObject();
            storedTypes.insert(object.value(u"name"_s).toString(), object.value(u"type"_s).toString());
        }
        bool added = false;
        for (const PropertyInfo &property : schema.properties()) {
            const auto stored = storedTypes.constFind(property.name);
            if (stored == storedTypes.constEnd()) {
                // Rows written before read the new property's default.
                connection.execute("ALTER TABLE " + table + " ADD COLUMN " + objectStoreQuoted(property.name) + ' ' +
                                       columnType(property.type),
                                   operation);
                entry->properties.append(propertyEntry(property.name, typeName(property)));
                added = true;
            } else if (*stored != typeName(property)) {
                throw DbError(operation, u"the stored property "_s + property.name + u" has another type"_s);
            }
        }
        // Columns no longer declared stay in the table and in the meta table, so that a property of that
        // name declared again with another type is refused.
        if (added) {
            writeMeta(connection, schema.name(), *entry);
        }
    }

    const QString indexKind = u"index"_s;
    for (const IndexInfo &index : schema.indexes()) {
        const QString name = indexName(schema, index);
        const std::optional<MetaEntry> stored = readMeta(connection, name);
        if (stored && (stored->kind != indexKind || stored->identifier != index.identifier)) {
            throw DbError(operation, u"the stored index "_s + index.property + u" has another identifier"_s);
        }
        // Also for a stored one: a bulk load cut short leaves its indexes dropped.
        connection.execute(createIndexSql(schema, index), operation);
        if (!stored) {
            writeMeta(connection, name, {indexKind, index.identifier, {propertyEntry(index.property, u"text"_s)}});
        }
    }
}

void rollback(SqlConnection &connection)
{
    if (!connection.inTransaction()) {
        return;
    }
    try {
        connection.run("ROLLBACK", u"rollback"_s);
    } catch (const DbError &) {
        // Closing the connection discards the transaction in any case.
    }
}

// Runs `body` between `begin` and COMMIT and returns its result; an error rolls the transaction back.
template <class Body>
auto runInTransaction(SqlConnection &connection, const QByteArray &begin, const QString &operation, const Body &body)
{
    connection.run(begin, operation);
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            connection.run("COMMIT", operation);
        } else {
            auto result = body();
            connection.run("COMMIT", operation);
            return result;
        }
    } catch (...) {
        rollback(connection);
        throw;
    }
}

// Runs `work` on the store's thread; its outcome comes back as a transaction's does (store_detail::Handoff).
QCoro::Task<void> runOn(store_detail::StoreThread &thread, std::function<void()> work)
{
    auto job = std::make_shared<store_detail::Job<void>>();
    thread.post([job, work = std::move(work)] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        job->finish(error);
    });
    return store_detail::awaitJob(std::move(job));
}

// SQLite's default: the log is copied into the database once a commit leaves it this long.
constexpr int kCheckpointPages = 1000;
// The same for bulk writes: 64 MiB of 4 KiB pages.
constexpr int kBulkCheckpointPages = 16384;
// The rows a bulk load writes per transaction: each commit copies the pages it changed into the log again,
// and a load touches the same pages batch after batch.
constexpr qint64 kLoadRowsPerCommit = 250000;

// The work a read may do on the calling thread before it moves to the reader thread, in SQLite's
// instructions: some tens of rows cost a few hundred, and the whole budget well under a millisecond.
constexpr qint64 kCallingThreadInstructions = 10000;

DbError closedError(const QString &operation)
{
    return DbError(operation, u"the store is closed"_s);
}

// Once the application's end has begun the store takes no new work, so that a coroutine resumed there ends at
// its next step instead of writing on inside the application's destructor. Closing is no new work: it runs.
void refuseAtTheEnd(const QString &operation)
{
    if (applicationEnding()) {
        throw DbError(operation, u"the program is ending"_s);
    }
}

} // namespace

// What the store's threads share. `writer` is used only on the writer thread and `reader` only on the
// reader thread; the rest does not change after opening.
struct ObjectStore::Engine {
    QString path;
    StoreCatalog catalog;
    std::unique_ptr<SqlConnection> writer;
    std::unique_ptr<SqlConnection> reader;

    // The running bulk load, used only on the writer thread.
    struct BulkLoad {
        QList<const SchemaBase *> schemas;
        bool open = false;         // a transaction of the load is open
        qint64 changesAtBegin = 0; // the writer's changes when it began
    };
    std::optional<BulkLoad> load;

    // The read-only connections of the threads that asked for reads (ObjectStore::read), opened on first use
    // and closed with the store. Each is used by its own thread only; its mutex is held for a read and by
    // close(), so that close() never takes a connection from under a running read.
    struct CallingThreadReader {
        std::mutex mutex;
        std::unique_ptr<SqlConnection> connection;
        bool closed = false;
    };
    std::mutex callingReadersMutex;
    std::unordered_map<std::thread::id, std::shared_ptr<CallingThreadReader>> callingReaders;
    bool callingReadersClosed = false;

    void openWriter(const QString &directory, qint64 maxSizeMiB)
    {
        const QString operation = u"open"_s;
        if (!QDir().mkpath(directory)) {
            throw DbError(operation, u"the directory cannot be created"_s);
        }
        auto connection = std::make_unique<SqlConnection>(path, SqlConnection::Mode::ReadWrite);
        // SQLite answers with the mode in force, which stays the rollback journal where WAL cannot be used
        // (no shared memory, for one). There every reader would block the writer's commits.
        const QString journalMode = connection->queryText("PRAGMA journal_mode=WAL", operation);
        if (journalMode.compare(u"wal", Qt::CaseInsensitive) != 0) {
            throw DbError(operation, u"write-ahead logging is not available (journal mode "_s + journalMode + u")"_s);
        }
        // Neither the synchronous mode nor the size limit is kept in the file. A commit returns only once it is
        // on disk: a change time or the filled flag written to the preferences after it must never outlive the
        // rows it stands for, also across a power cut.
        connection->execute("PRAGMA synchronous=FULL", operation);
        const qint64 pageSize = connection->queryInt64("PRAGMA page_size", operation);
        const qint64 maxPages = std::max<qint64>(1, maxSizeMiB * 1024 * 1024 / std::max<qint64>(pageSize, 512));
        // A pragma takes no parameter; the number is the store's own setting.
        connection->execute("PRAGMA max_page_count=" + QByteArray::number(maxPages), operation);

        runInTransaction(*connection, "BEGIN IMMEDIATE", operation, [&] {
            connection->execute("CREATE TABLE IF NOT EXISTS \"_schema\" (\"name\" TEXT PRIMARY KEY, \"kind\" TEXT "
                                "NOT NULL, \"identifier\" INTEGER NOT NULL, \"properties\" TEXT NOT NULL)",
                                operation);
            for (const SchemaBase *schema : catalog.schemas()) {
                migrateCollection(*connection, *schema);
            }
        });
        writer = std::move(connection);
    }

    // Runs `body` on a transaction of `connection`; an error rolls it back.
    template <class Txn, class Body>
    auto inTransaction(const std::unique_ptr<SqlConnection> &connection, const QByteArray &begin,
                       const QString &operation, const Body &body)
    {
        if (!connection) {
            throw closedError(operation);
        }
        connection->trimCache();
        return runInTransaction(*connection, begin, operation, [&] {
            Txn txn(*connection, catalog);
            return body(txn);
        });
    }

    void runRead(const std::function<void(ReadTxn &)> &body)
    {
        inTransaction<ReadTxn>(reader, "BEGIN", u"read"_s, [&body](ReadTxn &txn) {
            body(txn);
            return 0;
        });
    }

    // Runs `body` as a read on the calling thread's own connection when it stays within
    // kCallingThreadInstructions and asks only for short queries (isIndexedLookup). False when it did not
    // finish there, for whatever reason: it then runs again on the reader thread, which answers as before.
    bool readOnCallingThread(const std::function<void(ReadTxn &)> &body)
    {
        std::shared_ptr<CallingThreadReader> reader;
        {
            const std::lock_guard lock(callingReadersMutex);
            if (callingReadersClosed) {
                return false;
            }
            std::shared_ptr<CallingThreadReader> &slot = callingReaders[std::this_thread::get_id()];
            if (!slot) {
                slot = std::make_shared<CallingThreadReader>();
            }
            reader = slot;
        }
        // Busy: the store is closing, or a read's function reads again on the same thread.
        const std::unique_lock lock(reader->mutex, std::try_to_lock);
        if (!lock.owns_lock() || reader->closed) {
            return false;
        }
        const QString operation = u"read"_s;
        try {
            if (!reader->connection) {
                auto connection = std::make_unique<SqlConnection>(path, SqlConnection::Mode::ReadOnly);
                // A lock held elsewhere (a log being recovered) is waited for on the reader thread.
                connection->setBusyTimeout(0);
                reader->connection = std::move(connection);
            }
            SqlConnection &connection = *reader->connection;
            connection.limitWork(kCallingThreadInstructions);
            bool finished = false;
            try {
                inTransaction<ReadTxn>(reader->connection, "BEGIN", operation, [&body](ReadTxn &txn) {
                    body(txn);
                    return 0;
                });
                finished = true;
            } catch (...) {
                // Answered by the reader thread.
            }
            // A body that caught the refusal still went past the limit.
            const bool spent = connection.endWorkLimit();
            if (connection.inTransaction()) {
                connection.run("ROLLBACK", operation);
            }
            return finished && !spent;
        } catch (const DbError &) {
            // Opened again by the next read.
            reader->connection.reset();
            return false;
        }
    }

    void closeCallingThreadReaders()
    {
        const std::lock_guard lock(callingReadersMutex);
        callingReadersClosed = true;
        for (const auto &[thread, reader] : callingReaders) {
            const std::lock_guard readerLock(reader->mutex);
            reader->closed = true;
            reader->connection.reset();
        }
        callingReaders.clear();
    }

    // NORMAL in WAL mode: a commit is written to the log but not synced; checkpoints still sync. Bulk writes
    // let the log grow to kBulkCheckpointPages before it is copied into the database: with SQLite's default of
    // 1,000 pages a two-million-row load waited on some hundred checkpoints, each syncing both files, and
    // copied the pages it touches again and again.
    void setBulkPragmas(bool bulk, const QString &operation)
    {
        if (bulk) {
            writer->run("PRAGMA synchronous=NORMAL", operation);
            writer->run("PRAGMA wal_autocheckpoint=" + QByteArray::number(kBulkCheckpointPages), operation);
        } else {
            writer->run("PRAGMA wal_autocheckpoint=" + QByteArray::number(kCheckpointPages), operation);
            writer->run("PRAGMA synchronous=FULL", operation);
        }
    }

    // Back to durable commits. The pragma touches no file; should it fail all the same, no later write may
    // commit in the wrong mode: the writer closes.
    void restoreDurability(const QString &operation)
    {
        try {
            setBulkPragmas(false, operation);
        } catch (const DbError &) {
            writer.reset();
            throw;
        }
    }

    store_detail::AfterCommit runWrite(const std::function<void(WriteTxn &)> &body, bool onDisk)
    {
        const QString operation = u"write"_s;
        const auto commit = [&] {
            return inTransaction<WriteTxn>(writer, "BEGIN IMMEDIATE", operation, [&body](WriteTxn &txn) {
                body(txn);
                // An error that `body` caught may have ended the transaction inside SQLite.
                txn.ensureActive(u"commit"_s);
                return txn.takeAfterCommit();
            });
        };
        if (load && writer) {
            if (!onDisk) {
                return runLoadWrite(body, operation);
            }
            // The load's writes so far commit first; the load's pragmas leave the commit unsynced, so the sync
            // follows it.
            commitLoad(operation);
            store_detail::AfterCommit afterCommit = commit();
            writer->syncFiles(operation);
            return afterCommit;
        }
        if (onDisk || !writer) {
            return commit();
        }
        setBulkPragmas(true, operation);
        try {
            store_detail::AfterCommit afterCommit = commit();
            restoreDurability(operation);
            return afterCommit;
        } catch (...) {
            try {
                restoreDurability(operation);
            } catch (const DbError &) {
                // Closed: the body's error is the one to report.
            }
            throw;
        }
    }

    // A bulk write of a load: inside the load's open transaction, undone alone when it fails.
    store_detail::AfterCommit runLoadWrite(const std::function<void(WriteTxn &)> &body, const QString &operation)
    {
        if (!load->open) {
            writer->trimCache();
            writer->run("BEGIN IMMEDIATE", operation);
            load->open = true;
            load->changesAtBegin = writer->totalChanges();
        }
        WriteTxn txn(*writer, catalog);
        try {
            writer->run("SAVEPOINT bulk", operation);
            body(txn);
            txn.ensureActive(u"commit"_s);
            writer->run("RELEASE bulk", operation);
        } catch (...) {
            if (!writer->inTransaction()) {
                // SQLite rolled the whole transaction back by itself (a full disk, for one).
                load->open = false;
            } else {
                try {
                    writer->run("ROLLBACK TO bulk", operation);
                    writer->run("RELEASE bulk", operation);
                } catch (const DbError &) {
                    rollback(*writer);
                    load->open = false;
                }
            }
            throw;
        }
        store_detail::AfterCommit afterCommit = txn.takeAfterCommit();
        if (writer->totalChanges() - load->changesAtBegin >= kLoadRowsPerCommit) {
            commitLoad(operation);
        }
        return afterCommit;
    }

    // Commits the load's open transaction, if there is one.
    void commitLoad(const QString &operation)
    {
        if (!load || !load->open || !writer) {
            return;
        }
        load->open = false;
        try {
            writer->run("COMMIT", operation);
        } catch (...) {
            rollback(*writer);
            throw;
        }
    }

    void beginLoad(const QList<const SchemaBase *> &schemas)
    {
        const QString operation = u"bulk load"_s;
        if (!writer) {
            throw closedError(operation);
        }
        if (load) {
            throw DbError(operation, u"a bulk load is running"_s);
        }
        for (const SchemaBase *schema : schemas) {
            catalog.sql(*schema); // refuses a collection the store was not opened with
        }
        runInTransaction(*writer, "BEGIN IMMEDIATE", operation, [&] {
            for (const SchemaBase *schema : schemas) {
                for (const IndexInfo &index : schema->indexes()) {
                    writer->execute("DROP INDEX IF EXISTS " + objectStoreQuoted(indexName(*schema, index)), operation);
                }
            }
        });
        try {
            setBulkPragmas(true, operation);
        } catch (const DbError &) {
            restoreDurability(operation);
            throw;
        }
        load.emplace(BulkLoad{schemas});
    }

    void endLoad()
    {
        const QString operation = u"bulk load"_s;
        if (!load) {
            return;
        }
        if (!writer) {
            load.reset();
            throw closedError(operation);
        }
        std::exception_ptr failure;
        try {
            commitLoad(operation);
        } catch (...) {
            failure = std::current_exception();
        }
        const QList<const SchemaBase *> schemas = std::move(load->schemas);
        load.reset();
        try {
            runInTransaction(*writer, "BEGIN IMMEDIATE", operation, [&] {
                for (const SchemaBase *schema : schemas) {
                    for (const IndexInfo &index : schema->indexes()) {
                        writer->execute(createIndexSql(*schema, index), operation);
                    }
                }
            });
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
        try {
            restoreDurability(operation);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        writer->syncFiles(operation);
    }
};

QCoro::Task<std::shared_ptr<ObjectStore>> ObjectStore::open(QString name, QString directory, qint64 maxSizeMiB,
                                                            QList<const SchemaBase *> schemas)
{
    refuseAtTheEnd(u"open"_s);
    auto engine = std::make_shared<Engine>();
    engine->path = QDir(directory).filePath(name + u".sqlite"_s);
    for (const SchemaBase *schema : std::as_const(schemas)) {
        if (schema->kind() != SchemaBase::Kind::Collection) {
            throw DbError(u"open"_s, schema->name() + u" is not a collection"_s);
        }
        engine->catalog.add(*schema);
    }
    std::shared_ptr<ObjectStore> store(new ObjectStore(engine));
    // The futures are named: GCC 12 destroys a capturing lambda twice when it becomes a std::function
    // inside a co_await expression.
    const QCoro::Task<void> writerOpened =
        runOn(*store->_writer, [engine, directory, maxSizeMiB] { engine->openWriter(directory, maxSizeMiB); });
    co_await writerOpened;
    const QCoro::Task<void> readerOpened = runOn(*store->_reader, [engine] {
        engine->reader = std::make_unique<SqlConnection>(engine->path, SqlConnection::Mode::ReadOnly);
    });
    co_await readerOpened;
    co_return store;
}

ObjectStore::ObjectStore(std::shared_ptr<Engine> engine)
    : _engine(std::move(engine)), _writer(std::make_unique<store_detail::StoreThread>()),
      _reader(std::make_unique<store_detail::StoreThread>())
{}

// The threads run what is queued before they end.
ObjectStore::~ObjectStore() = default;

QCoro::Task<void> ObjectStore::close()
{
    // Both are queued before the first suspension: the store may be gone when this resumes.
    const QCoro::Task<void> writerClosed = runOn(*_writer, [engine = _engine] {
        // A load's open transaction is kept: closing the connection would roll it back.
        try {
            engine->commitLoad(u"close"_s);
        } catch (const DbError &) {
            // Closing goes on; the load starts again from scratch.
        }
        engine->load.reset();
        engine->writer.reset();
    });
    const QCoro::Task<void> readerClosed = runOn(*_reader, [engine = _engine] { engine->reader.reset(); });
    _engine->closeCallingThreadReaders();
    co_await writerClosed;
    co_await readerClosed;
}

QCoro::Task<void> ObjectStore::flush()
{
    refuseAtTheEnd(u"flush"_s);
    const QCoro::Task<void> flushed = runOn(*_writer, [engine = _engine] {
        const QString operation = u"flush"_s;
        if (!engine->writer) {
            throw closedError(operation);
        }
        engine->commitLoad(operation);
        engine->writer->syncFiles(operation);
    });
    co_await flushed;
}

QCoro::Task<void> ObjectStore::beginBulkLoad(QList<const SchemaBase *> schemas)
{
    refuseAtTheEnd(u"bulk load"_s);
    const QCoro::Task<void> begun = runOn(*_writer, [engine = _engine, schemas] { engine->beginLoad(schemas); });
    co_await begun;
}

QCoro::Task<void> ObjectStore::endBulkLoad()
{
    // Its indexes are built by the next open: close() commits the load's rows.
    refuseAtTheEnd(u"bulk load"_s);
    const QCoro::Task<void> ended = runOn(*_writer, [engine = _engine] { engine->endLoad(); });
    co_await ended;
}

const QString &ObjectStore::path() const
{
    return _engine->path;
}

bool ObjectStore::readOnCallingThread(const std::function<void(ReadTxn &)> &body)
{
    // A refused read is answered by postRead.
    return !applicationEnding() && _engine->readOnCallingThread(body);
}

void ObjectStore::postRead(std::function<void(ReadTxn &)> body, std::function<void(std::exception_ptr)> done)
{
    try {
        refuseAtTheEnd(u"read"_s);
    } catch (const DbError &) {
        done(std::current_exception());
        return;
    }
    _reader->post([engine = _engine, body = std::move(body), done = std::move(done)] {
        std::exception_ptr error;
        try {
            engine->runRead(body);
        } catch (...) {
            error = std::current_exception();
        }
        done(error);
    });
}

void ObjectStore::postWrite(Durability durability, std::function<void(WriteTxn &)> body,
                            std::function<void(std::exception_ptr, store_detail::AfterCommit)> done)
{
    try {
        refuseAtTheEnd(u"write"_s);
    } catch (const DbError &) {
        done(std::current_exception(), {});
        return;
    }
    _writer->post(
        [engine = _engine, onDisk = durability == Durability::onDisk, body = std::move(body), done = std::move(done)] {
            std::exception_ptr error;
            store_detail::AfterCommit afterCommit;
            try {
                afterCommit = engine->runWrite(body, onDisk);
            } catch (...) {
                error = std::current_exception();
            }
            done(error, std::move(afterCommit));
        });
}

namespace store_detail {

template <>
QCoro::Task<void> awaitJob(std::shared_ptr<Job<void>> job)
{
    const JobAwaiter<void> awaiter{job};
    co_await awaiter;
    job->runAfterCommit();
}

void bindValue(SqlStatement &statement, int index, const SqlValue &value)
{
    std::visit(
        [&](const auto &v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>) {
                statement.bindNull(index);
            } else if constexpr (std::is_same_v<V, QString>) {
                statement.bindText(index, v);
            } else if constexpr (std::is_same_v<V, qint64>) {
                statement.bindInt64(index, v);
            } else {
                statement.bindDouble(index, v);
            }
        },
        value);
}

void forEachRow(SqlConnection &connection, const SchemaBase &schema, const CollectionSql &sql,
                const QByteArray &columns, const QueryShape &shape,
                const std::function<void(const SqlStatement &)> &row)
{
    if (connection.workLimited() && !isIndexedLookup(schema, shape)) {
        connection.refuseWork(sql.queryOperation);
    }
    const SqlQuery query = compileQuery(schema, columns, shape);
    SqlStatement::Use statement(connection.statement(query.sql, sql.queryOperation));
    for (std::size_t i = 0; i < query.values.size(); ++i) {
        bindValue(*statement, static_cast<int>(i + 1), query.values[i]);
    }
    while (statement->step()) {
        row(*statement);
    }
}

} // namespace store_detail

} // namespace hv
