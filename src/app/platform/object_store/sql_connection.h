#pragma once

#include <memory>

#include <QByteArray>
#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace hv {

// One prepared statement. `bindText` does not copy, so that text must live until the statement is reset;
// `SqlStatement::Use` resets it (and drops every binding) when the using scope ends.
class SqlStatement final
{
public:
    SqlStatement(sqlite3 *db, const QByteArray &sql, const QString &operation);
    ~SqlStatement();
    Q_DISABLE_COPY_MOVE(SqlStatement)

    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, QStringView text);
    void bindTextCopy(int index, QStringView text);
    void bindUtf8Copy(int index, const QByteArray &text);

    // True while a row is available; a failure throws DbError naming the statement's operation.
    bool step();
    // Makes the statement ready to run again; the bindings stay until the next bind or clearBindings().
    void reset();
    void clearBindings();

    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray utf8(int column) const;

    // Resets the statement when the scope that used it ends, also on an exception.
    class Use final
    {
    public:
        explicit Use(SqlStatement &statement) : _statement(statement) {}
        ~Use()
        {
            _statement.reset();
            _statement.clearBindings();
        }
        Q_DISABLE_COPY_MOVE(Use)

        SqlStatement *operator->() const { return &_statement; }
        SqlStatement &operator*() const { return _statement; }

    private:
        SqlStatement &_statement;
    };

private:
    [[noreturn]] void fail() const;

    sqlite3 *_db;
    sqlite3_stmt *_stmt = nullptr;
    QString _operation;
};

// One SQLite connection with its cache of prepared statements. Both belong to the one thread that uses
// the connection.
class SqlConnection final
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    SqlConnection(const QString &path, Mode mode);
    ~SqlConnection();
    Q_DISABLE_COPY_MOVE(SqlConnection)

    // Runs statements without values (pragmas, DDL).
    void execute(const QByteArray &sql, const QString &operation);
    // Runs one cached statement without values to its end (transaction control).
    void run(const QByteArray &sql, const QString &operation);
    // A prepared statement, cached under its text.
    SqlStatement &statement(const QByteArray &sql, const QString &operation);
    // Finalises the cached statements when the cache has grown large; call only between transactions.
    void trimCache();

    // The first column of the first row, or 0 / an empty text when there is no row.
    qint64 queryInt64(const QByteArray &sql, const QString &operation);
    QString queryText(const QByteArray &sql, const QString &operation);
    bool inTransaction() const;
    qint64 lastInsertId() const;
    qint64 changes() const;
    // Rows inserted, updated or deleted on this connection since it opened.
    qint64 totalChanges() const;

    // Syncs the write-ahead log, then the database file, so that every commit made so far is on disk.
    void syncFiles(const QString &operation);

    // How long a statement waits for a lock another connection holds before it fails.
    void setBusyTimeout(int milliseconds);

    // Bounds the work of the statements run from now on, counted in SQLite's instructions: once it is spent
    // the running statement fails, and so does every later statement() until endWorkLimit(). For reads on a
    // thread that must not wait long.
    void limitWork(qint64 instructions);
    // Lifts the bound; true when it was spent.
    bool endWorkLimit();
    bool workLimited() const { return _workLimited; }
    // Spends the bound at once, for work known to be too long before it starts.
    [[noreturn]] void refuseWork(const QString &operation);

private:
    static int onProgress(void *connection);

    sqlite3 *_db = nullptr;
    QHash<QByteArray, std::shared_ptr<SqlStatement>> _statements;
    bool _workLimited = false;
    bool _workSpent = false;
    qint64 _periodsLeft = 0; // of kWorkPeriod instructions
};

} // namespace hv
