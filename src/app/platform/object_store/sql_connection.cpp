/*
 * Wraps one SQLite connection and its prepared statements, and reports failures as DbError. A
 * caller asks statement() for an SQL text, which is compiled on first use and cached, holds it in
 * a SqlStatement::Use, binds values, steps, and reads the columns before the scope ends.
 * limitWork() adds a bound: onProgress() counts the work while a statement runs, interrupts it
 * when the bound is spent, and sets a flag that makes statement() refuse until endWorkLimit().
 */
#include "platform/object_store/sql_connection.h"

#include <algorithm>
#include <limits>

#include <sqlite3.h>

#include "platform/object_store/db_error.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kBusyTimeoutMs = 5000;
// How often SQLite reports the work of a connection whose work is bounded, in instructions.
constexpr int kWorkPeriod = 256;
constexpr qsizetype kMaxCachedStatements = 256;

// SQLite takes these lengths as int, and a negative one would make it read up to a terminator. A
// text of 1,200,000,000 UTF-16 units is 2,400,000,000 bytes, above 2,147,483,647, and throws here
// instead of wrapping to a negative length.
int byteCount(qsizetype size)
{
    if (size > std::numeric_limits<int>::max()) {
        throw DbError(u"bind"_s, u"value too large"_s);
    }
    return static_cast<int>(size);
}

} // namespace

SqlStatement::SqlStatement(sqlite3 *db, const QByteArray &sql, const QString &operation)
    : _db(db), _operation(operation)
{
    if (sqlite3_prepare_v3(db, sql.constData(), byteCount(sql.size()), SQLITE_PREPARE_PERSISTENT, &_stmt, nullptr) !=
        SQLITE_OK) {
        // The destructor does not run for a constructor that throws, so the handle is dealt with
        // here. Finalizing null does nothing, so fail() still finds the message of the prepare.
        sqlite3_finalize(_stmt);
        _stmt = nullptr;
        fail();
    }
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(_stmt);
}

void SqlStatement::fail() const
{
    throw DbError(_operation, QString::fromUtf8(sqlite3_errmsg(_db)));
}

// Parameter indexes start at 1, the column indexes of the readers below at 0. A statement that has
// been stepped must be reset before it takes new values, or SQLite refuses the bind.
void SqlStatement::bindNull(int index)
{
    if (sqlite3_bind_null(_stmt, index) != SQLITE_OK) {
        fail();
    }
}

void SqlStatement::bindInt64(int index, qint64 value)
{
    if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK) {
        fail();
    }
}

void SqlStatement::bindDouble(int index, double value)
{
    if (sqlite3_bind_double(_stmt, index, value) != SQLITE_OK) {
        fail();
    }
}

void SqlStatement::bindText(int index, QStringView text)
{
    // A null QString has no data pointer; SQLite would store NULL for it, but a non-null text is meant.
    static const char16_t kEmpty = 0;
    const void *data = text.isNull() ? &kEmpty : text.utf16();
    if (sqlite3_bind_text16(_stmt, index, data, byteCount(text.size() * 2), SQLITE_STATIC) != SQLITE_OK) {
        fail();
    }
}

void SqlStatement::bindTextCopy(int index, QStringView text)
{
    static const char16_t kEmpty = 0;
    const void *data = text.isNull() ? &kEmpty : text.utf16();
    if (sqlite3_bind_text16(_stmt, index, data, byteCount(text.size() * 2), SQLITE_TRANSIENT) != SQLITE_OK) {
        fail();
    }
}

void SqlStatement::bindUtf8Copy(int index, const QByteArray &text)
{
    if (sqlite3_bind_text(_stmt, index, text.isNull() ? "" : text.constData(), byteCount(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        fail();
    }
}

bool SqlStatement::step()
{
    switch (sqlite3_step(_stmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        fail();
    }
}

void SqlStatement::reset()
{
    // The result repeats the last step's failure, which step() has reported already.
    sqlite3_reset(_stmt);
}

void SqlStatement::clearBindings()
{
    sqlite3_clear_bindings(_stmt);
}

bool SqlStatement::isNull(int column) const
{
    // Ask this before text() or utf8() on the same column, because a conversion they cause leaves
    // the reported type undefined.
    return sqlite3_column_type(_stmt, column) == SQLITE_NULL;
}

qint64 SqlStatement::int64(int column) const
{
    return sqlite3_column_int64(_stmt, column);
}

double SqlStatement::real(int column) const
{
    return sqlite3_column_double(_stmt, column);
}

QString SqlStatement::text(int column) const
{
    // The text call comes first because it may convert the value to UTF-8, and the byte count then
    // belongs to that form. A NULL column gives a null pointer and 0 bytes, hence a null QString.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(_stmt, column));
}

QByteArray SqlStatement::utf8(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(_stmt, column));
}

SqlConnection::SqlConnection(const QString &path, Mode mode)
{
    const int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE |
                      (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, so the message is copied from
        // it before it is closed; without a handle only the code can be described.
        const QString message = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(_db);
        throw DbError(u"open"_s, message);
    }
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
}

SqlConnection::~SqlConnection()
{
    // The statements go first, since sqlite3_close_v2 would keep the connection open until the
    // last of them is finalized.
    _statements.clear();
    sqlite3_close_v2(_db);
}

void SqlConnection::execute(const QByteArray &sql, const QString &operation)
{
    char *error = nullptr;
    if (sqlite3_exec(_db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(_db));
        sqlite3_free(error);
        throw DbError(operation, message);
    }
}

void SqlConnection::run(const QByteArray &sql, const QString &operation)
{
    SqlStatement::Use use(statement(sql, operation));
    while (use->step()) {
    }
}

// The cache keeps pointers, so a returned reference survives later inserts but not trimCache().
// Two callers with the same text get the same statement, so one use must end before the next
// begins.
SqlStatement &SqlConnection::statement(const QByteArray &sql, const QString &operation)
{
    if (_workSpent) {
        refuseWork(operation);
    }
    auto it = _statements.constFind(sql);
    if (it != _statements.constEnd()) {
        return **it;
    }
    auto created = std::make_shared<SqlStatement>(_db, sql, operation);
    _statements.insert(sql, created);
    return *created;
}

void SqlConnection::trimCache()
{
    if (_statements.size() > kMaxCachedStatements) {
        _statements.clear();
    }
}

qint64 SqlConnection::queryInt64(const QByteArray &sql, const QString &operation)
{
    SqlStatement::Use use(statement(sql, operation));
    return use->step() ? use->int64(0) : 0;
}

QString SqlConnection::queryText(const QByteArray &sql, const QString &operation)
{
    SqlStatement::Use use(statement(sql, operation));
    return use->step() ? use->text(0) : QString();
}

bool SqlConnection::inTransaction() const
{
    // SQLite returns to autocommit when it rolls a transaction back by itself, so this turns false
    // then too.
    return sqlite3_get_autocommit(_db) == 0;
}

qint64 SqlConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(_db);
}

qint64 SqlConnection::changes() const
{
    return sqlite3_changes64(_db);
}

qint64 SqlConnection::totalChanges() const
{
    return sqlite3_total_changes64(_db);
}

void SqlConnection::syncFiles(const QString &operation)
{
    // The log holds every commit not yet copied into the database; the database file those that were, which
    // a checkpoint syncs only after it copied the whole log.
    for (const int pointer : {SQLITE_FCNTL_JOURNAL_POINTER, SQLITE_FCNTL_FILE_POINTER}) {
        sqlite3_file *file = nullptr;
        if (sqlite3_file_control(_db, "main", pointer, &file) != SQLITE_OK) {
            throw DbError(operation, QString::fromUtf8(sqlite3_errmsg(_db)));
        }
        // A log that was never opened has no methods.
        if (file != nullptr && file->pMethods != nullptr &&
            file->pMethods->xSync(file, SQLITE_SYNC_FULL) != SQLITE_OK) {
            throw DbError(operation, u"the file cannot be synced"_s);
        }
    }
}

void SqlConnection::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(_db, milliseconds);
}

void SqlConnection::limitWork(qint64 instructions)
{
    _workLimited = true;
    _workSpent = false;
    // Whole periods are counted, at least one: 1000 instructions give 1000 / 256 = 3. onProgress()
    // lets three reports pass and interrupts at the fourth, after about 1024 instructions.
    _periodsLeft = std::max<qint64>(1, instructions / kWorkPeriod);
    sqlite3_progress_handler(_db, kWorkPeriod, &SqlConnection::onProgress, this);
}

bool SqlConnection::endWorkLimit()
{
    sqlite3_progress_handler(_db, 0, nullptr, nullptr);
    const bool spent = _workSpent;
    _workLimited = false;
    _workSpent = false;
    return spent;
}

void SqlConnection::refuseWork(const QString &operation)
{
    // Set here too, so that endWorkLimit() reports the bound as spent although no statement was
    // interrupted.
    _workSpent = true;
    throw DbError(operation, u"the work limit is spent"_s);
}

int SqlConnection::onProgress(void *connection)
{
    auto *self = static_cast<SqlConnection *>(connection);
    if (--self->_periodsLeft >= 0) {
        return 0;
    }
    // Non-zero interrupts the running statement.
    self->_workSpent = true;
    return 1;
}

} // namespace hv
