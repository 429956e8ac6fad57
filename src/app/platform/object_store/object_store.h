#pragma once

// The local object store: one SQLite file in WAL mode with one table per collection, one writer thread
// and one reader thread. Writes and long reads never touch SQLite on the calling thread; it waits a moment
// for a short transaction before it goes back to its event loop (store_thread.h):
//
//     const QList<const SchemaBase *> schemas{&town2Schema()}; // GCC 12 cannot co_await a braced list
//     auto store = co_await ObjectStore::open(u"default"_s, directory, 8192, schemas);
//     co_await store->write([](WriteTxn &txn, const QList<std::shared_ptr<Town2>> &towns) {
//         txn.collection(town2Schema()).putAll(towns);
//     }, towns);
//     QList<std::shared_ptr<Town2>> found = co_await store->read(
//         [](ReadTxn &txn, const QString &code) {
//             return txn.collection(town2Schema()).where(Filter::eq(u"town1Code"_s, code)).limit(20).findAll();
//         },
//         code);
//
// `fn(txn, args...)` runs inside one transaction; its value, or the exception it threw (with its own
// type), comes back on the awaiting thread. An exception that leaves `fn` rolls the whole transaction
// back. A read sees only the writes committed before it began, so await a write before reading what it
// wrote. The arguments are copied for the store's thread.
//
// Short reads run on the calling thread: the hop to the reader thread and back cost more than the read.
// A read first runs at once on a read-only connection of the calling thread (opened on its first read,
// closed with the store; WAL, so it sees the last commit) as long as it asks only for records by id and
// for queries whose work an index bounds (an equality on an indexed property, in id order, no offset:
// isIndexedLookup) and stays within some thousand SQLite instructions (well under a millisecond). A read
// that asks for anything else (a sort, a wildcard, a scan, a count) or outgrows that limit is stopped,
// rolled back and runs again from the start on the reader thread, as does one that failed there for any
// reason; its error then comes from the reader thread. So `fn` may run twice and should do nothing but
// read and return its value.
//
// Once the application's end has begun (applicationEnding), every call but close() fails with DbError without
// touching the file: a coroutine resumed at the end stops at its next step.
//
// Hand data over as arguments, not as lambda captures: GCC 12 destroys the captures of a lambda written
// inside a co_await expression twice. A capturing lambda is safe only when the task is created in a
// statement of its own (`auto task = store->write([x](WriteTxn &) {...}); co_await task;`).

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "platform/object_store/collection.h"
#include "platform/object_store/db_error.h"
#include "platform/object_store/filter.h"
#include "platform/object_store/schema.h"
#include "platform/object_store/store_thread.h"
#include "platform/object_store/transaction.h"

namespace hv {

namespace store_detail {

using AfterCommit = std::vector<std::function<void()>>;

// The outcome of one transaction, filled on the store's thread and taken on the awaiting thread.
template <class T>
struct Job {
    Handoff handoff;
    std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>> value;
    std::exception_ptr error;
    AfterCommit afterCommit;

    template <class Fn, class Txn, class... Args>
    void run(Fn &fn, Txn &txn, Args &...args)
    {
        if constexpr (std::is_void_v<T>) {
            fn(txn, args...);
        } else {
            value.emplace(fn(txn, args...));
        }
    }
    void finish(std::exception_ptr failure)
    {
        error = std::move(failure);
        handoff.complete();
    }
    T take()
    {
        if (error) {
            std::rethrow_exception(error);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*value);
        }
    }
    void runAfterCommit()
    {
        for (const auto &action : afterCommit) {
            action();
        }
    }
};

template <class T>
struct JobAwaiter {
    std::shared_ptr<Job<T>> job;

    bool await_ready() const { return job->handoff.ready(); }
    bool await_suspend(std::coroutine_handle<> awaiting) const { return job->handoff.suspend(awaiting); }
    T await_resume() const { return job->take(); }
};

// The awaiting half of a transaction: one coroutine per value type rather than one per call, since GCC
// generates a coroutine's code anew in every unit and for every instantiation. The actions a commit left run
// here, on the awaiting thread (a read leaves none).
template <class T>
QCoro::Task<T> awaitJob(std::shared_ptr<Job<T>> job)
{
    const JobAwaiter<T> awaiter{job};
    T value = co_await awaiter;
    job->runAfterCommit();
    co_return value;
}
// Compiled once, in object_store.cpp.
template <>
QCoro::Task<void> awaitJob(std::shared_ptr<Job<void>> job);

} // namespace store_detail

class ObjectStore final
{
public:
    // Opens `<directory>/<name>.sqlite`, creating it and any missing table, index or column. A stored
    // collection whose identifier or property types differ from its schema is refused with DbError, and so
    // is a file that cannot be put in WAL mode. Automatic ids are never reused, not even after a delete;
    // tables of older files are rebuilt once to guarantee that.
    static QCoro::Task<std::shared_ptr<ObjectStore>> open(QString name, QString directory, qint64 maxSizeMiB,
                                                          QList<const SchemaBase *> schemas);
    ~ObjectStore();
    Q_DISABLE_COPY_MOVE(ObjectStore)

    // Releases the connections after the pending transactions (the calling threads' readers at once); the
    // files stay. Later transactions fail with DbError.
    QCoro::Task<void> close();

    const QString &path() const;

    template <class Fn, class... Args>
    auto read(Fn fn, Args... args) -> QCoro::Task<std::invoke_result_t<Fn &, ReadTxn &, Args &...>>
    {
        using T = std::invoke_result_t<Fn &, ReadTxn &, Args &...>;
        auto job = std::make_shared<store_detail::Job<T>>();
        std::function<void(ReadTxn &)> body =
            [job, fn = std::move(fn), ... args = std::move(args)](ReadTxn &txn) mutable { job->run(fn, txn, args...); };
        if (readOnCallingThread(body)) {
            job->finish(nullptr);
        } else {
            postRead(std::move(body), [job](std::exception_ptr error) { job->finish(error); });
        }
        return store_detail::awaitJob(std::move(job));
    }

    template <class Fn, class... Args>
    auto write(Fn fn, Args... args) -> QCoro::Task<std::invoke_result_t<Fn &, WriteTxn &, Args &...>>
    {
        return writeWith(Durability::onDisk, std::move(fn), std::move(args)...);
    }

    // A write whose commit is not waited onto the disk: it outlives the program (a crash or a kill), but a
    // power cut may undo it, and the bulk writes after it, until flush() returns or a write() commits. For
    // loads that start again from scratch when they did not finish.
    template <class Fn, class... Args>
    auto bulkWrite(Fn fn, Args... args) -> QCoro::Task<std::invoke_result_t<Fn &, WriteTxn &, Args &...>>
    {
        return writeWith(Durability::deferred, std::move(fn), std::move(args)...);
    }

    // Returns once every commit before it is on disk.
    QCoro::Task<void> flush();

    // A load of many bulk writes into these collections, for loads that start again from scratch when they
    // did not finish. Until endBulkLoad() the collections' indexes are dropped (building an index once at the
    // end costs a fraction of keeping it current row by row; queries meanwhile scan the table), and the bulk
    // writes share transactions: one commits once the load has written some hundred thousand rows, or when a
    // write(), flush(), endBulkLoad() or close() comes. Until then reads do not see them, but what a write does
    // after its commit (a record taking its new id) happens when the bulk write returns; a bulk write that
    // fails undoes only itself. A program killed during a load keeps the load's commits so far, and the next
    // open builds the missing indexes. One load at a time: a second one fails with DbError.
    QCoro::Task<void> beginBulkLoad(QList<const SchemaBase *> schemas);
    // Commits the load's last writes, builds the indexes and returns once all of it is on disk. Does nothing
    // when no load runs.
    QCoro::Task<void> endBulkLoad();

private:
    struct Engine;
    explicit ObjectStore(std::shared_ptr<Engine> engine);

    enum class Durability { onDisk, deferred };

    template <class Fn, class... Args>
    auto writeWith(Durability durability, Fn fn, Args... args)
        -> QCoro::Task<std::invoke_result_t<Fn &, WriteTxn &, Args &...>>
    {
        using T = std::invoke_result_t<Fn &, WriteTxn &, Args &...>;
        auto job = std::make_shared<store_detail::Job<T>>();
        postWrite(
            durability,
            [job, fn = std::move(fn), ... args = std::move(args)](WriteTxn &txn) mutable {
                job->run(fn, txn, args...);
            },
            [job](std::exception_ptr error, store_detail::AfterCommit afterCommit) {
                job->afterCommit = std::move(afterCommit);
                job->finish(error);
            });
        return store_detail::awaitJob(std::move(job));
    }

    bool readOnCallingThread(const std::function<void(ReadTxn &)> &body);
    void postRead(std::function<void(ReadTxn &)> body, std::function<void(std::exception_ptr)> done);
    void postWrite(Durability durability, std::function<void(WriteTxn &)> body,
                   std::function<void(std::exception_ptr, store_detail::AfterCommit)> done);

    std::shared_ptr<Engine> _engine;
    std::unique_ptr<store_detail::StoreThread> _writer;
    std::unique_ptr<store_detail::StoreThread> _reader;
};

} // namespace hv
