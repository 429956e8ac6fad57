/*
 * Tests how the local database is opened through its provider and closed by its keeper. Each test
 * builds a provider container over a new temporary folder; where timing matters, a gate holds the
 * folder back so that the open stays pending until the test lets it go on. Some tests also read
 * the file through a separate SQLite connection, to check it without the store's own code. The
 * keeper tests read a small root provider that starts the keeper, and then watch which instance it
 * holds before and after it is disposed.
 */
#include <chrono>
#include <memory>
#include <optional>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db_keeper.h"
#include "platform/object_store/db_error.h"
#include "state/provider.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/gate.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::LocalDb;
using hv::Ref;
using hv::test::awaitProvider;
using hv::test::awaitTask;

namespace {

using Db = std::shared_ptr<LocalDb>;

// An empty delay means that no further attempt follows, so a failed open stays failed while a test
// looks at it.
hv::ProviderContainer::RetryPolicy noRetry()
{
    return [](int, const std::exception_ptr &) -> std::optional<std::chrono::milliseconds> { return std::nullopt; };
}

// The application-support folder, held back until the test opens the gate.
struct HeldFolder {
    QString path;
    hv::test::Gate gate;

    hv::ProviderOverride on()
    {
        // The lambda keeps a pointer to this object, so a HeldFolder must be declared before the
        // container that uses it and must not be moved.
        return hv::appDirectoryProvider.overrideWith([this](Ref) -> QCoro::Task<QString> {
            co_await gate;
            co_return path;
        });
    }
};

// Filled by awaitInto: done is set last, after either the database or the error, so a test that
// sees it may read both.
struct Awaited {
    bool done = false;
    Db db;
    std::exception_ptr error;
};

// The tests drop the returned task: QCoro runs it at once up to the first wait and lets it finish
// by itself. Both arguments are references and have to live until done is set.
QCoro::Task<> awaitInto(hv::ProviderContainer &container, Awaited &into)
{
    try {
        into.db = co_await container.future(hv::isarProvider);
    } catch (...) {
        into.error = std::current_exception();
    }
    into.done = true;
}

// Gives -1 on an SQL error, so a missing table does not pass for an empty one. The name is part of
// the SQL text because SQLite cannot bind table names.
qint64 rowCount(sqlite3 *db, const QString &table)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = "SELECT count(*) FROM \"" + table.toUtf8() + '"';
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        return -1;
    }
    const qint64 count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
}

// Also serves to see whether the database is still open: on a closed one the read throws DbError.
qint64 prefectureCount(LocalDb &db)
{
    return awaitTask(db.read([](hv::ReadTxn &txn) { return txn.collection(hv::prefectureSchema()).count(); }));
}

// The root state's part in these tests: a provider whose build starts the keeper.
hv::LocalDbKeeper *keeperUnderTest = nullptr;
// The lambda captures nothing, so the keeper reaches it through the pointer above. A test has to
// set that pointer before it reads this provider.
constexpr hv::Provider<int> rootStateProvider{[](Ref ref) {
    keeperUnderTest->start(ref);
    return 0;
}};

} // namespace

class TestLocalDb final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        _folder = std::make_unique<QTemporaryDir>();
        QVERIFY(_folder->isValid());
    }
    void cleanup() { keeperUnderTest = nullptr; }

    void opensNineteenEmptyCollectionsInOrder()
    {
        const QStringList expected{u"Prefecture"_s,
                                   u"City"_s,
                                   u"Town1"_s,
                                   u"Town2"_s,
                                   u"RendezvousPoint"_s,
                                   u"RendezvousPointImage"_s,
                                   u"RendezvousPointFile"_s,
                                   u"Location"_s,
                                   u"LocationGroup"_s,
                                   u"Caution"_s,
                                   u"CautionImage"_s,
                                   u"CautionFile"_s,
                                   u"EmergencyUser"_s,
                                   u"FlightMemo"_s,
                                   u"Block1Part1"_s,
                                   u"Block1Part2"_s,
                                   u"Block1Part3"_s,
                                   u"Block1Part4"_s,
                                   u"Block1Part5"_s};
        // Compares the declared order, not just the set of names.
        QStringList declared;
        for (const hv::SchemaBase *schema : LocalDb::schemas()) {
            declared.append(schema->name());
        }
        QCOMPARE(declared, expected);

        // Kept outside the block, as the file is read after the container and its handle are gone.
        QString path;
        {
            hv::ProviderContainer container(_clock, {hv::appDirectoryProvider.overrideWithValue(_folder->path())});
            const Db db = awaitProvider(container, hv::isarProvider);
            path = db->path();
            QCOMPARE(path, _folder->filePath(u"default.sqlite"_s));
            awaitTask(db->close());
        }
        sqlite3 *file = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        // A table that is missing counts as -1 and fails here too, so this proves that each
        // collection was created.
        for (const QString &name : expected) {
            QVERIFY2(rowCount(file, name) == 0, qPrintable(name));
        }
        sqlite3_close(file);

        // The same folder opens again.
        hv::ProviderContainer reopened(_clock, {hv::appDirectoryProvider.overrideWithValue(_folder->path())});
        QCOMPARE(prefectureCount(*awaitProvider(reopened, hv::isarProvider)), 0);
    }

    void twoAwaitersShareOneOpen()
    {
        HeldFolder folder{_folder->path(), {}};
        hv::ProviderContainer container(_clock, {folder.on()});
        Awaited first;
        Awaited second;
        awaitInto(container, first);
        awaitInto(container, second);
        // The folder is still held back, so neither can have finished; both are waiting for the
        // same open.
        QVERIFY(!first.done && !second.done);
        folder.gate.open();
        QVERIFY(QTest::qWaitFor([&] { return first.done && second.done; }));
        QVERIFY(first.db);
        // Equal pointers mean one shared instance. The third request below comes after the open
        // and gets that instance as well.
        QCOMPARE(first.db, second.db);
        QCOMPARE(awaitProvider(container, hv::isarProvider), first.db);
    }

    void maxPageCountIsTheSizeLimit()
    {
        hv::ProviderContainer container(_clock, {hv::appDirectoryProvider.overrideWithValue(_folder->path())});
        const Db db = awaitProvider(container, hv::isarProvider);
        // SQLite keeps this limit per connection and not in the file, so it has to be asked
        // through the store. The page size belongs to the file and can be read by another
        // connection.
        const qint64 pages = awaitTask(db->write([](hv::WriteTxn &txn) { return txn.maxPageCount(); }));

        sqlite3 *file = nullptr;
        QCOMPARE(sqlite3_open_v2(db->path().toUtf8().constData(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        QCOMPARE(sqlite3_prepare_v2(file, "PRAGMA page_size", -1, &statement, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
        const qint64 pageSize = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(file);
        // 8192 MiB are 8589934592 bytes; with pages of 4096 bytes that makes 2097152 pages.
        QCOMPARE(pages, qint64(8192) * 1024 * 1024 / pageSize);
    }

    void failedOpenReachesEveryAwaiterAndIsRetried()
    {
        // A folder below a file cannot be made, also for root.
        const QString blocker = _folder->filePath(u"blocker"_s);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        hv::ProviderContainer container(_clock, {hv::appDirectoryProvider.overrideWithValue(blocker + u"/db"_s)});
        Awaited first;
        Awaited second;
        awaitInto(container, first);
        awaitInto(container, second);
        QVERIFY(QTest::qWaitFor([&] { return first.done && second.done; }));
        // Each awaiter gets the error itself, not an empty database.
        for (const Awaited *awaited : {&first, &second}) {
            QVERIFY(!awaited->db);
            QVERIFY_THROWS_EXCEPTION(hv::DbError, std::rethrow_exception(awaited->error));
        }
        QVERIFY(container.read(hv::isarProvider).hasError());

        // The provider layer retries; once the folder can be made the open succeeds.
        QVERIFY(QFile::remove(blocker));
        // The container takes its time from the fake clock, so the retry falls due without 200 ms
        // of real waiting.
        _clock.advance(200ms);
        const Db db = awaitProvider(container, hv::isarProvider);
        QCOMPARE(prefectureCount(*db), 0);
    }

    void keeperClosesTheOpenInstance()
    {
        hv::LocalDbKeeper keeper;
        // Set before the root provider is read, since its build uses the pointer straight away.
        keeperUnderTest = &keeper;
        hv::ProviderContainer container(_clock, {hv::appDirectoryProvider.overrideWithValue(_folder->path())});
        container.read(rootStateProvider);
        const Db db = awaitProvider(container, hv::isarProvider);
        QCOMPARE(keeper.instance(), db);

        keeper.dispose();
        // The keeper lets go of its instance, but the test still holds the database and can check
        // that it was closed.
        QVERIFY(!keeper.instance());
        // The close is queued before any later transaction.
        QVERIFY_THROWS_EXCEPTION(hv::DbError, prefectureCount(*db));
    }

    void keeperDisposedDuringTheOpenClosesNothing()
    {
        HeldFolder folder{_folder->path(), {}};
        hv::LocalDbKeeper keeper;
        keeperUnderTest = &keeper;
        hv::ProviderContainer container(_clock, {folder.on()}, noRetry());
        container.read(rootStateProvider);
        // Started, but with nothing to hold yet, because the open waits for the folder.
        QVERIFY(!keeper.instance());
        keeper.dispose();

        folder.gate.open();
        const Db db = awaitProvider(container, hv::isarProvider);
        QVERIFY(!keeper.instance());
        // Lets queued events run first, so that a close arriving late would show in the read that
        // follows.
        QCoreApplication::processEvents();
        QCOMPARE(prefectureCount(*db), 0);
    }

    void keeperOfAFailedOpenHoldsNothing()
    {
        hv::LocalDbKeeper keeper;
        keeperUnderTest = &keeper;
        hv::ProviderContainer container(_clock, {hv::appDirectoryProvider.overrideWith([](Ref) -> QCoro::Task<QString> {
                                            throw hv::DirectoryError("no application-support folder");
                                            // Not reached, but the keyword makes the lambda a
                                            // coroutine, so the exception travels through its task
                                            // instead of leaving the call directly.
                                            co_return QString();
                                        })},
                                        noRetry());
        container.read(rootStateProvider);
        // The failure arrives through the event loop, so the state is polled until it shows the
        // error.
        QVERIFY(QTest::qWaitFor([&] { return container.read(hv::isarProvider).hasError(); }));
        QVERIFY(!keeper.instance());
        // Disposing must also work when there is no instance to close.
        keeper.dispose();
    }

private:
    std::unique_ptr<QTemporaryDir> _folder;
    // Shared by all tests of the class and not set back, so the 200 ms added by one test remain
    // for those after it.
    hv::test::FakeClock _clock;
};

QTEST_GUILESS_MAIN(TestLocalDb)
#include "tst_local_db.moc"
