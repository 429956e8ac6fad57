/*
 * Tests the object store's reads, writes and bulk loads: what is committed or undone, which
 * commits a read sees and on which thread its function runs. A read is first tried on the calling
 * thread and, if it is not short, started again on the store's reader thread, so its function may
 * run twice; several functions here log their thread in a shared list to make that visible.
 * Results and exceptions come back through awaited tasks. Each test gets an open store in a new
 * folder, and afterwards the store is closed before the folder is deleted.
 */
#include <atomic>
#include <stdexcept>

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "state/detach.h"
#include "support/await_task.h"
#include "support/toy_schema.h"

using namespace Qt::StringLiterals;
using namespace hv;
using namespace hv::test;

namespace {

// Known to this file alone, so catching it proves that the store passed on the function's own
// exception and did not replace it with one of its own.
struct Refused final : std::runtime_error {
    Refused() : std::runtime_error("refused") {}
};

// Counting is not a short read, so called through the store this gives its answer from the reader
// thread.
qint64 countToys(ReadTxn &txn)
{
    return txn.collection(toySchema()).count();
}

// Shared by the test and the thread that awaits. Once the test sees a thread that is not null, the
// count written before it is visible too; storing them the other way round would let the test read
// a count not yet set. The -1 cannot be mistaken for a real count.
struct Resumed {
    qint64 count = -1;
    std::atomic<QThread *> thread = nullptr; // set last
};

// Both pointers are taken by value, so the coroutine keeps the store and the result alive after
// the lambda that started it has returned.
QCoro::Task<void> countOnThisThread(std::shared_ptr<ObjectStore> store, std::shared_ptr<Resumed> resumed)
{
    resumed->count = co_await store->read(countToys);
    // Runs after the resumption, so this is the thread the coroutine came back on, not the one
    // that did the read.
    resumed->thread = QThread::currentThread();
}

// The threads a read's function ran on, in order.
using Threads = std::shared_ptr<QList<QThread *>>;

// The first four are expected to finish on the calling thread, the others to be run again on the
// reader thread.
enum class Shape {
    keyLookup,
    indexedEquality,
    indexedEqualityWithLimit,
    equalitiesBesideAnIndexedOne,
    equalityNotIndexed,
    wildcard,
    sorted,
    offset,
    count,
    outgrowsTheLimit,
    catchesTheRefusal,
};

// Keeps the order of the result, so comparing the lists also checks the order of the rows.
QStringList names(const QList<std::shared_ptr<Toy>> &toys)
{
    QStringList result;
    for (const auto &toy : toys) {
        result.append(toy->name);
    }
    return result;
}

QStringList readShape(ReadTxn &txn, Shape shape, const QList<qint64> &ids, const Threads &threads)
{
    // Comes before any access to the store, so that a run that is refused later still leaves its
    // entry. One entry means the read finished where it began, two that it was started again.
    threads->append(QThread::currentThread());
    auto toys = txn.collection(toySchema());
    const Filter b = Filter::eq(u"name"_s, u"b"_s);
    switch (shape) {
    case Shape::keyLookup:
        return {toys.get(ids[2])->name};
    case Shape::indexedEquality:
        return names(toys.where(b).findAll());
    case Shape::indexedEqualityWithLimit:
        return names(toys.where(b).limit(1).findAll());
    case Shape::equalitiesBesideAnIndexedOne:
        // The index on name finds both toys called b, and the status is then checked on those two
        // rows, which leaves one.
        return names(toys.where(Filter::allOf({b, Filter::eq(u"status"_s, 1)})).findAll());
    case Shape::equalityNotIndexed:
        return names(toys.where(Filter::eq(u"status"_s, 1)).findAll());
    case Shape::wildcard:
        return names(toys.where(Filter::wildcard(u"name"_s, u"*"_s)).findAll());
    case Shape::sorted:
        return names(toys.where(b).sortBy(u"name"_s).findAll());
    case Shape::offset:
        return names(toys.where(b).offset(1).findAll());
    case Shape::count:
        return {QString::number(toys.count())};
    case Shape::outgrowsTheLimit:
        // One lookup by key is short, but 5000 in one read go past the work limit. The run is then
        // dropped and the loop starts from zero on the reader thread, where it can finish.
        for (int i = 0; i < 5000; ++i) {
            toys.get(ids[0]);
        }
        return {toys.get(ids[0])->name};
    case Shape::catchesTheRefusal:
        // The function swallows the refusal and goes on with a query that would be allowed by
        // itself. The store must still not accept this run's result: the read has to start again
        // on the reader thread, where the wildcard succeeds.
        try {
            toys.where(Filter::wildcard(u"name"_s, u"*"_s)).findAll();
        } catch (const DbError &) {
        }
        return names(toys.where(b).limit(1).findAll());
    }
    return {};
}

// The connections of this process open on the store's files.
int openFilesOf(const QString &path)
{
    // Linux lists each open descriptor of the process here as a link to its file. Comparing the
    // start of the path also counts the files SQLite keeps beside the database under longer names.
    // One connection can hold several descriptors, so callers compare with an earlier number or
    // with 0.
    int count = 0;
    const QDir descriptors(u"/proc/self/fd"_s);
    for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::Files | QDir::System)) {
        count += descriptor.symLinkTarget().startsWith(path) ? 1 : 0;
    }
    return count;
}

// An equality on the indexed name keeps this a short read, so the thread it logs should be the
// caller's.
qint64 countNamed(ReadTxn &txn, const QString &name, const Threads &threads)
{
    threads->append(QThread::currentThread());
    return txn.collection(toySchema()).where(Filter::eq(u"name"_s, name)).ids().size();
}

enum class Visibility { afterAWrite, onASecondThread, duringABulkLoad };

} // namespace

class StoreTransactionTest final : public QObject
{
    Q_OBJECT

private:
    // Declared before the store, so it is destroyed after it should cleanup not have run.
    std::unique_ptr<QTemporaryDir> _dir;
    std::shared_ptr<ObjectStore> _store;

private slots:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        _store = openToyStore(_dir->path());
    }

    void cleanup()
    {
        // There is no store if init failed before opening it. Some tests have closed theirs
        // already, so this relies on a second close being accepted.
        if (_store) {
            awaitTask(_store->close());
        }
        _store.reset();
        // Deleted last, when the store no longer has files open in it.
        _dir.reset();
    }

    void exceptionRollsBackEverythingAndKeepsItsType()
    {
        // Puts into two collections before throwing, to show that the rollback covers the whole
        // transaction and not just the last collection used.
        QVERIFY_THROWS_EXCEPTION(Refused, awaitTask(_store->write([](WriteTxn &txn) {
                                     txn.collection(toySchema()).put(makeToy(u"a"_s));
                                     txn.collection(memoSchema()).put(Memo{.memoId = 1});
                                     throw Refused();
                                 })));
        // The return type is spelled out because a lambda that does nothing but throw would
        // otherwise return void.
        QVERIFY_THROWS_EXCEPTION(Refused, awaitTask(_store->read([](ReadTxn &) -> int { throw Refused(); })));

        const auto counts = awaitTask(
            _store->read([](ReadTxn &txn) { return std::pair(countToys(txn), txn.collection(memoSchema()).count()); }));
        QCOMPARE(counts, (std::pair<qint64, qint64>(0, 0)));
    }

    void readCompletesWhileAWriteIsOpen()
    {
        // The semaphores are shared with the write's function, which may still be running if a
        // failed check leaves the test early.
        auto writing = std::make_shared<QSemaphore>();
        auto finish = std::make_shared<QSemaphore>();
        auto write = _store->write([writing, finish](WriteTxn &txn) {
            txn.collection(toySchema()).put(makeToy(u"a"_s));
            writing->release();
            // Bounded, so that a broken test cannot keep the writer thread forever.
            return finish->tryAcquire(1, 30000);
        });
        // Reading before this point could come ahead of the put and prove nothing. The release
        // tells that the transaction is open and holds a row that is not committed.
        QVERIFY(QTest::qWaitFor([&] { return writing->available() > 0; }, 30000));

        QCOMPARE(awaitTask(_store->read(countToys)), 0); // the write has not committed
        finish->release();
        // True means the function got its permit; false would mean that it gave up after the 30
        // seconds.
        QVERIFY(awaitTask(std::move(write)));
        QCOMPARE(awaitTask(_store->read(countToys)), 1);
    }

    void manyReadsInFlightEachTakeTheirOwnOutcome()
    {
        awaitTask(_store->write([](WriteTxn &txn) { txn.collection(toySchema()).put(makeToy(u"a"_s)); }));
        const auto read = [](std::shared_ptr<ObjectStore> store, int n) -> QCoro::Task<qint64> {
            co_return co_await store->read(
                [](ReadTxn &txn, int value) {
                    // Hits the multiples of 7, which are 28 of the 200 reads, so failures lie
                    // scattered among successes.
                    if (value % 7 == 0) {
                        throw Refused();
                    }
                    // With one toy stored, read 10 gives 1 * 1000 + 10 = 1010. The number
                    // identifies the read, so an outcome handed to the wrong task would show.
                    return countToys(txn) * 1000 + value;
                },
                n);
        };
        // All the tasks are created before the first is awaited, so that many reads are under way
        // together. Read n is at index n - 1.
        std::vector<QCoro::Task<qint64>> reads;
        for (int n = 1; n <= 200; ++n) {
            reads.push_back(read(_store, n));
        }
        for (int n = 1; n <= 200; ++n) {
            if (n % 7 == 0) {
                QVERIFY_THROWS_EXCEPTION(Refused, awaitTask(std::move(reads[n - 1])));
            } else {
                QCOMPARE(awaitTask(std::move(reads[n - 1])), 1000 + n);
            }
        }
    }

    void aReadResumesOnTheThreadThatAwaitsIt()
    {
        awaitTask(_store->write([](WriteTxn &txn) { txn.collection(toySchema()).put(makeToy(u"a"_s)); }));
        QThread thread;
        QObject onThread;
        // The object does nothing but give the call below a thread to be queued on. QThread's
        // default run() has the event loop that takes the call.
        onThread.moveToThread(&thread);
        thread.start();
        auto resumed = std::make_shared<Resumed>();
        QMetaObject::invokeMethod(&onThread, [store = _store, resumed] { detach(countOnThisThread(store, resumed)); });
        QVERIFY(QTest::qWaitFor([&] { return resumed->thread != nullptr; }, 30000));
        // The thread may stop only now: until the coroutine has resumed, it needs that event loop.
        thread.quit();
        thread.wait();
        QCOMPARE(resumed->count, 1);
        QCOMPARE(resumed->thread.load(), &thread);
    }

    void sizeLimitFailsTheWriteAndKeepsEarlierData()
    {
        awaitTask(_store->close());
        // Opened again with a limit of 1, small enough for the large toys below to exceed.
        _store = openToyStore(_dir->path(), 1);
        awaitTask(_store->write([](WriteTxn &txn) { txn.collection(toySchema()).put(makeToy(u"kept"_s)); }));

        QList<std::shared_ptr<Toy>> large;
        for (int i = 0; i < 200; ++i) {
            // 200 names of a little over 10000 characters each make about two million characters.
            // The number at the end keeps the names distinct.
            large.append(makeToy(QString(10000, u'x') + QString::number(i)));
        }
        try {
            awaitTask(_store->write([large](WriteTxn &txn) { txn.collection(toySchema()).putAll(large); }));
            QFAIL("no error");
        } catch (const DbError &error) {
            // The error comes from the put itself and not from the commit, and it names the
            // collection.
            QCOMPARE(error.operation(), u"put Toy"_s);
        }
        // An error caught inside the transaction leaves nothing of that put. SQLite decides whether a full
        // database also ends the whole transaction; then the commit fails instead of writing half of it.
        QStringList expected{u"kept"_s};
        // Both endings are accepted. If the transaction survives the failed put, before and after
        // are stored; if the commit throws, kept stays the only row. In neither case may one of
        // the large toys appear, not even the first few that would have fitted.
        try {
            awaitTask(_store->write([large](WriteTxn &txn) {
                auto toys = txn.collection(toySchema());
                toys.put(makeToy(u"before"_s));
                try {
                    toys.putAll(large);
                } catch (const DbError &) {
                }
                toys.put(makeToy(u"after"_s));
            }));
            // Reached only when the commit went through, so the expectation grows just in that
            // case.
            expected << u"before"_s << u"after"_s;
        } catch (const DbError &) {
        }

        const auto names = awaitTask(_store->read([](ReadTxn &txn) {
            QStringList result;
            for (const auto &toy : txn.collection(toySchema()).query().findAll()) {
                result.append(toy->name);
            }
            return result;
        }));
        QCOMPARE(names, expected);
    }

    void argumentsReachTheFunctionInsideACoroutine()
    {
        // Captures would be destroyed twice by GCC 12 in this co_await expression; arguments are copied.
        const auto run = [](std::shared_ptr<ObjectStore> store,
                            QList<std::shared_ptr<Toy>> toys) -> QCoro::Task<qsizetype> {
            // Values given after the function are passed to it as its further parameters, here the
            // list of toys and in the read below the name.
            co_await store->write(
                [](WriteTxn &txn, const QList<std::shared_ptr<Toy>> &all) { txn.collection(toySchema()).putAll(all); },
                toys);
            co_return co_await store->read(
                [](ReadTxn &txn, const QString &name) {
                    return txn.collection(toySchema()).where(Filter::eq(u"name"_s, name)).ids().size();
                },
                u"b"_s);
        };
        // Two toys are stored and one of them is called b.
        QCOMPARE(awaitTask(run(_store, {makeToy(u"a"_s), makeToy(u"b"_s)})), 1);
    }

    void bulkWritesCommitLikeWritesAndAFlushKeepsThem()
    {
        awaitTask(_store->bulkWrite([](WriteTxn &txn) { txn.collection(toySchema()).put(makeToy(u"a"_s)); }));
        QVERIFY_THROWS_EXCEPTION(Refused, awaitTask(_store->bulkWrite([](WriteTxn &txn) {
                                     txn.collection(toySchema()).put(makeToy(u"lost"_s));
                                     throw Refused();
                                 })));
        // No load has begun, so the first bulk write is committed and visible at once. The count
        // of 1 also shows that the toy called lost was undone.
        QCOMPARE(awaitTask(_store->read(countToys)), 1);
        awaitTask(_store->write([](WriteTxn &txn) { txn.collection(toySchema()).put(makeToy(u"b"_s)); }));
        awaitTask(_store->bulkWrite([](WriteTxn &txn) { txn.collection(toySchema()).put(makeToy(u"c"_s)); }));
        awaitTask(_store->flush());

        awaitTask(_store->close());
        // A flush after the close must fail instead of reporting success.
        QVERIFY_THROWS_EXCEPTION(DbError, awaitTask(_store->flush()));
        _store = openToyStore(_dir->path());
        // The toys a, b and c, two of them from bulk writes, read back from the file.
        QCOMPARE(awaitTask(_store->read(countToys)), 3);
    }

    // The bulk writes of a load commit together: reads see them after a write(), flush() or endBulkLoad(). One
    // that fails undoes only itself.
    void bulkLoadWritesCommitTogetherAndAFailedOneUndoesOnlyItself()
    {
        const auto putToy = [](WriteTxn &txn, const QString &name) { txn.collection(toySchema()).put(makeToy(name)); };
        awaitTask(_store->beginBulkLoad({&toySchema()}));
        // A second load cannot begin while one is running, and the refused attempt leaves the
        // first one usable.
        QVERIFY_THROWS_EXCEPTION(DbError, awaitTask(_store->beginBulkLoad({&toySchema()})));
        awaitTask(_store->bulkWrite(putToy, u"a"_s));
        QVERIFY_THROWS_EXCEPTION(Refused, awaitTask(_store->bulkWrite([](WriteTxn &txn) {
                                     txn.collection(toySchema()).put(makeToy(u"lost"_s));
                                     throw Refused();
                                 })));
        awaitTask(_store->bulkWrite(putToy, u"b"_s));
        // The toys a and b are written but not yet committed, so the read still sees the empty
        // collection.
        QCOMPARE(awaitTask(_store->read(countToys)), 0);
        awaitTask(_store->write(putToy, u"c"_s));
        // The write commits the pending a and b together with its own c. The toy called lost is
        // missing from the 3, though it was written between them.
        QCOMPARE(awaitTask(_store->read(countToys)), 3);
        awaitTask(_store->bulkWrite(putToy, u"d"_s));
        awaitTask(_store->flush());
        QCOMPARE(awaitTask(_store->read(countToys)), 4);
        awaitTask(_store->bulkWrite(putToy, u"e"_s));
        awaitTask(_store->endBulkLoad());
        QCOMPARE(awaitTask(_store->read(countToys)), 5);
        // Ending a load when none is running is accepted and changes nothing.
        awaitTask(_store->endBulkLoad());

        // After the load, bulk writes commit one by one again.
        awaitTask(_store->bulkWrite(putToy, u"f"_s));
        QCOMPARE(awaitTask(_store->read(countToys)), 6);
    }

    // A short read runs at once on a connection of the calling thread; any other read, or one that goes past
    // the work limit, runs again from the start on the reader thread, with the same outcome.
    void readsRunOnTheCallingThreadOnlyWhenShort_data()
    {
        // The expected names refer to the four toys the test puts: a, b, c and b with the statuses
        // 1, 2, 1 and 1.
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("onCallingThread");
        QTest::newRow("key lookup") << Shape::keyLookup << QStringList{u"c"_s} << true;
        QTest::newRow("indexed equality") << Shape::indexedEquality << QStringList{u"b"_s, u"b"_s} << true;
        QTest::newRow("with a limit") << Shape::indexedEqualityWithLimit << QStringList{u"b"_s} << true;
        QTest::newRow("beside an indexed one") << Shape::equalitiesBesideAnIndexedOne << QStringList{u"b"_s} << true;
        // The status is 1 for the first, third and fourth toy, and without a sort they come in the
        // order they were put.
        QTest::newRow("not indexed") << Shape::equalityNotIndexed << QStringList{u"a"_s, u"c"_s, u"b"_s} << false;
        QTest::newRow("wildcard") << Shape::wildcard << QStringList{u"a"_s, u"b"_s, u"c"_s, u"b"_s} << false;
        QTest::newRow("sorted") << Shape::sorted << QStringList{u"b"_s, u"b"_s} << false;
        // Two toys are called b; skipping one leaves one.
        QTest::newRow("offset") << Shape::offset << QStringList{u"b"_s} << false;
        QTest::newRow("count") << Shape::count << QStringList{u"4"_s} << false;
        QTest::newRow("outgrows the limit") << Shape::outgrowsTheLimit << QStringList{u"a"_s} << false;
        QTest::newRow("catches the refusal") << Shape::catchesTheRefusal << QStringList{u"b"_s} << false;
    }

    void readsRunOnTheCallingThreadOnlyWhenShort()
    {
        QFETCH(Shape, shape);
        QFETCH(QStringList, expected);
        QFETCH(bool, onCallingThread);
        // The ids come back in the order of the toys, so ids[2] belongs to c and ids[0] to a.
        const QList<qint64> ids = awaitTask(_store->write([](WriteTxn &txn) {
            return txn.collection(toySchema())
                .putAll({makeToy(u"a"_s, 1), makeToy(u"b"_s, 2), makeToy(u"c"_s, 1), makeToy(u"b"_s, 1)});
        }));
        const auto threads = std::make_shared<QList<QThread *>>();

        QCOMPARE(awaitTask(_store->read(readShape, shape, ids, threads)), expected);
        QThread *const calling = QThread::currentThread();
        // The calling thread is tried first for every shape, also for those it cannot finish.
        QCOMPARE(threads->front(), calling);
        if (onCallingThread) {
            QCOMPARE(threads->size(), 1);
        } else {
            // Exactly one more run, on another thread. The result compared above is therefore that
            // of the second run.
            QCOMPARE(threads->size(), 2);
            QVERIFY(threads->back() != calling);
        }
    }

    // A read on the calling thread sees the last commit, whichever thread asks.
    void aReadOnTheCallingThreadSeesTheLastCommit_data()
    {
        QTest::addColumn<Visibility>("visibility");
        QTest::newRow("after a write") << Visibility::afterAWrite;
        QTest::newRow("on a second thread") << Visibility::onASecondThread;
        QTest::newRow("during a bulk load") << Visibility::duringABulkLoad;
    }

    void aReadOnTheCallingThreadSeesTheLastCommit()
    {
        QFETCH(Visibility, visibility);
        const auto putToy = [](WriteTxn &txn, const QString &name) { txn.collection(toySchema()).put(makeToy(name)); };
        const auto threads = std::make_shared<QList<QThread *>>();
        awaitTask(_store->write(putToy, u"a"_s));
        // This first read gives the calling thread its reader, so the later ones test whether a
        // reader already in use picks up newer commits.
        QCOMPARE(awaitTask(_store->read(countNamed, u"a"_s, threads)), 1);

        switch (visibility) {
        case Visibility::afterAWrite:
            awaitTask(_store->write(putToy, u"a"_s));
            QCOMPARE(awaitTask(_store->read(countNamed, u"a"_s, threads)), 2);
            break;
        case Visibility::onASecondThread: {
            qint64 seen = -1;
            // The lambda refers to local variables, which is sound only because the test waits for
            // the thread before going on.
            std::unique_ptr<QThread> thread(QThread::create([&] {
                awaitTask(_store->write(putToy, u"a"_s));
                seen = awaitTask(_store->read(countNamed, u"a"_s, threads));
            }));
            thread->start();
            QVERIFY(thread->wait(30000));
            QCOMPARE(seen, 2);
            // The read ran directly on the second thread and was not sent to the store's reader
            // thread.
            QCOMPARE(threads->back(), thread.get());
            // The first thread's reader sees the second thread's commit too.
            QCOMPARE(awaitTask(_store->read(countNamed, u"a"_s, threads)), 2);
            break;
        }
        case Visibility::duringABulkLoad:
            awaitTask(_store->beginBulkLoad({&toySchema()}));
            awaitTask(_store->bulkWrite(putToy, u"a"_s));
            // The bulk write is still pending, so the count stays at 1 until the flush commits it.
            QCOMPARE(awaitTask(_store->read(countNamed, u"a"_s, threads)), 1);
            awaitTask(_store->flush());
            QCOMPARE(awaitTask(_store->read(countNamed, u"a"_s, threads)), 2);
            awaitTask(_store->endBulkLoad());
            break;
        }
        // What is left are runs on other threads. Only the second thread's own read may remain;
        // any further entry would mean that a read had been moved to the reader thread.
        threads->removeAll(QThread::currentThread());
        threads->removeAll(nullptr);
        QCOMPARE(threads->size(), visibility == Visibility::onASecondThread ? 1 : 0);
    }

    // Closing the store closes the readers of every thread that read, also of one that has ended.
    void closeClosesTheReadersOfEveryThread()
    {
        awaitTask(_store->write([](WriteTxn &txn) { txn.collection(toySchema()).put(makeToy(u"a"_s)); }));
        const QString path = _store->path();
        // What the store holds before any short read has run; the readers of the two threads come
        // on top of it.
        const int storeThreads = openFilesOf(path);
        const auto threads = std::make_shared<QList<QThread *>>();
        QCOMPARE(awaitTask(_store->read(countNamed, u"a"_s, threads)), 1);
        // This thread has ended by the time the store is closed, so it cannot close its reader
        // itself.
        std::unique_ptr<QThread> thread(QThread::create([&] { awaitTask(_store->read(countNamed, u"a"_s, threads)); }));
        thread->start();
        QVERIFY(thread->wait(30000));
        QCOMPARE(threads->size(), 2);
        QVERIFY(openFilesOf(path) > storeThreads);

        awaitTask(_store->close());
        QCOMPARE(openFilesOf(path), 0);
        QVERIFY_THROWS_EXCEPTION(DbError, awaitTask(_store->read(countNamed, u"a"_s, threads)));
        // Still 2: the read on the closed store failed before its function was called.
        QCOMPARE(threads->size(), 2);
    }

    void closeKeepsTheFilesAndAReopenSeesTheData()
    {
        awaitTask(_store->write([](WriteTxn &txn) { txn.collection(toySchema()).put(makeToy(u"a"_s)); }));
        const QString path = _store->path();
        awaitTask(_store->close());
        // Closing ends the access but leaves the database file where it was.
        QVERIFY(QFileInfo::exists(path));
        try {
            awaitTask(_store->read(countToys));
            QFAIL("no error");
        } catch (const DbError &error) {
            // The message tells a closed store apart from a read that failed for another reason.
            QCOMPARE(error.message(), u"the store is closed"_s);
        }

        _store = openToyStore(_dir->path());
        QCOMPARE(awaitTask(_store->read(countToys)), 1);
    }
};

// Awaiting tasks and waiting for conditions needs an event loop, but no display.
QTEST_GUILESS_MAIN(StoreTransactionTest)
#include "tst_store_transaction.moc"
