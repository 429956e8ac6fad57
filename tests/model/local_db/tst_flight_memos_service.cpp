/*
 * Tests the service that pulls flight-memo changes from the server into the local database and
 * lists the memos of one location. Each test gets its own fixture, fake server and provider
 * container, while one temporary folder, and with it the database file, lasts for the whole class
 * and has its memos cleared before each test. A test usually stores rows and a change time, queues
 * replies on the fake, runs the service, and then compares the rows, the stored change time and
 * the requests the fake recorded. Two tests build a container without a database to see what the
 * service does then.
 */
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "common/constant/preference_key.h"
#include "model/local_db/flight_memos_service.h"
#include "model/local_db/isar_provider.h"
#include "state/change_announcements.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/flight_memo_repository_fake.h"
#include "support/printable.h"

using namespace Qt::StringLiterals;
using hv::Destination;
using hv::FlightMemo;
using hv::LocalDb;
using hv::Ref;
using hv::TransportErrorKind;
using hv::test::awaitProvider;
using hv::test::awaitTask;
using hv::test::FakeFlightMemoRepository;
using hv::test::transportFailure;
using DiffReply = FakeFlightMemoRepository::DiffReply;

namespace {

// Take-off is the first moment of the given day in local time, so memos are ordered by day and two
// memos of one day tie. The coordinates are fixed, as no test here compares them.
FlightMemo memo(qint64 id, qint64 locationId, QDate day, hv::ConstList<Destination> destinations = {})
{
    return FlightMemo{.flightMemoId = id,
                      .location = hv::MemoLocation{.locationId = locationId, .latitude = 35.0, .longitude = 139.0},
                      .takeoffDate = day.startOfDay(Qt::LocalTime),
                      .destinations = std::move(destinations)};
}

// Goes to the collection directly, past the service, so the stored change time stays as it was.
// Returns once the write has finished, so a following fetch sees the rows.
void putMemos(const std::shared_ptr<LocalDb> &db, QList<FlightMemo> memos)
{
    awaitTask(
        db->write([](hv::WriteTxn &txn, QList<FlightMemo> all) { txn.collection(hv::flightMemoSchema()).putAll(all); },
                  std::move(memos)));
}

// Writes beside the store, as an older program or another writer could have left the row.
void setStoredDestinations(const QString &path, qint64 memoId, const QByteArray &json)
{
    sqlite3 *file = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &file, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    QCOMPARE(sqlite3_prepare_v2(file, R"(UPDATE "FlightMemo" SET "destinations" = ? WHERE "id" = ?)", -1, &statement,
                                nullptr),
             SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Parameters count from 1, in
    // the order of the question marks.
    sqlite3_bind_text(statement, 1, json.constData(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, memoId);
    const int stepped = sqlite3_step(statement);
    // The statement has to go before the file is closed: sqlite3_close answers SQLITE_BUSY while
    // one is still open.
    sqlite3_finalize(statement);
    // An UPDATE that matches no row also ends with SQLITE_DONE, so the count is what proves that
    // the memo had been stored before.
    QCOMPARE(sqlite3_changes(file), 1);
    sqlite3_close(file);
    QCOMPARE(stepped, SQLITE_DONE);
}

// Makes a successful reply that the fake gives when the service asks. The lambda copies its
// arguments, so it can be queued and run long after this call has returned.
DiffReply diff(QString latestUpdatedAt, QList<FlightMemo> memos, QList<qint64> deletedIds = {})
{
    return [=] {
        return hv::Result<hv::ApiFlightMemosDiff>(hv::Success<hv::ApiFlightMemosDiff>{
            {.latestUpdatedAt = latestUpdatedAt, .flightMemos = memos, .deletedIds = deletedIds}});
    };
}

// The transport failure is a returned value, not an exception. errorsAreRaised queues a reply that
// throws instead, and the service must treat the two differently.
DiffReply failing(TransportErrorKind kind)
{
    return [kind] { return hv::Result<hv::ApiFlightMemosDiff>(transportFailure(kind)); };
}

// The optional keeps a time that was not stored apart from one stored as an empty string;
// syncAsksFromStoredTime depends on that difference.
std::optional<QString> storedTime()
{
    return hv::SharedPreference::getString(hv::PreferenceKey::kFlightMemosUpdatedAt);
}

void storeTime(const QString &time)
{
    awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kFlightMemosUpdatedAt, time));
}

// Keeps the order of the list, so comparing ids checks the sorting as well as which memos are
// there.
QList<qint64> idsOf(const hv::ApiFlightMemos &memos)
{
    QList<qint64> ids;
    for (const FlightMemo &memo : memos.flightMemos) {
        ids.append(memo.flightMemoId);
    }
    return ids;
}

} // namespace

class TestFlightMemosService final : public QObject
{
    Q_OBJECT

private:
    hv::test::FakeClock _clock{QDateTime(QDate(2026, 4, 10), QTime(9, 0))};
    // An optional, so that init can build a new fixture for each test and cleanup can end it
    // before the next one.
    std::optional<hv::test::AppFixture> _app;
    // Shared with the container's repository provider: replies queued here are those the service
    // receives, and its requests can be read here.
    std::shared_ptr<FakeFlightMemoRepository> _server;
    // Lives as long as the test object, so rows of one test would still be in the file for the
    // next one if init did not clear them.
    QTemporaryDir _folder;
    std::unique_ptr<hv::ProviderContainer> _container;
    std::shared_ptr<LocalDb> _db;

    // Reads through the regular container even in tests that build a second one, which lets them
    // check that the real store was left alone.
    hv::ApiFlightMemos fetch(qint64 locationId)
    {
        const auto service = _container->read(hv::flightMemosServiceProvider);
        return awaitTask(service->fetch(locationId));
    }

private slots:
    void initTestCase()
    {
        // An unknown zone runs silently as UTC, and then both entries would test the same thing.
        QVERIFY2(QDate(2026, 1, 15).startOfDay(Qt::LocalTime).offsetFromUtc() != 0, qgetenv("TZ").constData());
    }

    void init()
    {
        QVERIFY(_folder.isValid());
        _app.emplace();
        _server = std::make_shared<FakeFlightMemoRepository>();
        // The overrides put the temporary folder and the fake server in place of the real ones;
        // the database provider itself is not replaced, so the service works on a real SQLite
        // file.
        _container = std::make_unique<hv::ProviderContainer>(
            _clock,
            std::vector{hv::appDirectoryProvider.overrideWithValue(_folder.path()),
                        hv::flightMemoRepositoryProvider.overrideWith(
                            [server = _server](Ref) -> std::shared_ptr<hv::FlightMemoRepository> { return server; })});
        // Waits for the open, so a test can store rows before the service is first read.
        _db = awaitProvider(*_container, hv::isarProvider);
        awaitTask(_db->write([](hv::WriteTxn &txn) { txn.collection(hv::flightMemoSchema()).clear(); }));
    }

    // Releases in the reverse order of init: the database handle before the container that opened
    // it, and the fixture last.
    void cleanup()
    {
        _db.reset();
        _container.reset();
        _server.reset();
        _app.reset();
    }

    // Qt Test runs private slots that return void and take no parameters. This helper and the two
    // after it stand among the slots but return a value, so they are not run as tests.
    bool sync()
    {
        const auto service = _container->read(hv::flightMemosServiceProvider);
        return awaitTask(service->sync());
    }

    // An empty optional means the pull failed, which differs from a list that is present but has
    // no memos.
    std::optional<hv::ApiFlightMemos> syncAndFetch(qint64 locationId)
    {
        const auto service = _container->read(hv::flightMemosServiceProvider);
        return awaitTask(service->syncAndFetch(locationId));
    }

    // Counts the bumps of the memos' announcement while it is watched.
    std::shared_ptr<int> countAnnouncements(hv::ProviderSubscription &subscription)
    {
        // The callback shares ownership of the counter, so it stays valid whichever of the
        // caller's two variables is destroyed first.
        auto bumps = std::make_shared<int>(0);
        subscription = _container->listen(hv::flightMemosChangedProvider, [bumps](quint64, quint64) { ++*bumps; });
        return bumps;
    }

    // Put before delete: an id in both lists ends deleted; the change time is stored after the write.
    void syncAppliesChanges()
    {
        putMemos(_db, {memo(1, 7, QDate(2026, 4, 8)), memo(2, 7, QDate(2026, 4, 9))});
        storeTime(u"t0"_s);
        // Traced: the store holds 1 and 2, and the reply puts 7 and 3. Deleting 7, 1 and 42 then
        // removes the memo just put and an old one, and passes over the unknown 42. Left are 2 of
        // 9 April and 3 of 7 April, listed latest first.
        _server->diffReplies.push_back(
            diff(u"t1"_s, {memo(7, 7, QDate(2026, 4, 10)), memo(3, 7, QDate(2026, 4, 7))}, {7, 1, 42}));
        hv::ProviderSubscription watching;
        const auto bumps = countAnnouncements(watching);
        QVERIFY(sync());
        QCOMPARE(_server->diffAsks, (QList<std::optional<QString>>{u"t0"_s}));
        QCOMPARE(idsOf(fetch(7)), (QList<qint64>{2, 3}));
        QCOMPARE(storedTime(), std::optional<QString>(u"t1"_s));
        // One bump for the whole pull, not one for each memo put or deleted.
        QCOMPARE(*bumps, 1);
    }

    // The time moves on even without changes, so the next pull asks from t2. Listeners are not
    // told, since the memos are the same as before.
    void emptyChangeListStoresTimeOnly()
    {
        putMemos(_db, {memo(1, 7, QDate(2026, 4, 8))});
        _server->diffReplies.push_back(diff(u"t2"_s, {}, {}));
        hv::ProviderSubscription watching;
        const auto bumps = countAnnouncements(watching);
        QVERIFY(sync());
        QCOMPARE(storedTime(), std::optional<QString>(u"t2"_s));
        QCOMPARE(idsOf(fetch(7)), QList<qint64>{1});
        QCOMPARE(*bumps, 0);
    }

    // Absent asks for everything without a parameter, "" (after a fill reset it) sends it empty; the
    // repository puts it on the wire.
    void syncAsksFromStoredTime_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(u""_s);
        QTest::newRow("with offset") << std::optional<QString>(u"2026-04-10T09:00:00+09:00"_s);
    }
    void syncAsksFromStoredTime()
    {
        QFETCH(std::optional<QString>, stored);
        // The absent row depends on the change time being unset when a test starts, so it must not
        // be written here, not even as an empty string.
        if (stored) {
            storeTime(*stored);
        }
        // No reply is queued: the fake's own answer is enough, because what counts here is the
        // time the service asked from.
        QVERIFY(sync());
        QCOMPARE(_server->diffAsks, QList<std::optional<QString>>{stored});
    }

    // A cancelled pull is no failure; nothing is written either way.
    void failedPullWritesNothing_data()
    {
        QTest::addColumn<TransportErrorKind>("kind");
        QTest::addColumn<bool>("result");
        QTest::newRow("cancelled") << TransportErrorKind::cancelled << true;
        QTest::newRow("server error") << TransportErrorKind::badResponse << false;
        QTest::newRow("time-out") << TransportErrorKind::receiveTimeout << false;
    }
    void failedPullWritesNothing()
    {
        QFETCH(TransportErrorKind, kind);
        QFETCH(bool, result);
        // A memo and a time are stored first, so that a pull which cleared or replaced either of
        // them would show.
        putMemos(_db, {memo(1, 7, QDate(2026, 4, 8))});
        storeTime(u"t0"_s);
        _server->diffReplies.push_back(failing(kind));
        QCOMPARE(sync(), result);
        QCOMPARE(storedTime(), std::optional<QString>(u"t0"_s));
        QCOMPARE(idsOf(fetch(7)), QList<qint64>{1});
    }

    // A reply that does not decode and a failing write reach the caller; the change time stays.
    void errorsAreRaised_data()
    {
        QTest::addColumn<bool>("decodeFails");
        QTest::newRow("malformed reply") << true;
        QTest::newRow("failing write") << false;
    }
    void errorsAreRaised()
    {
        QFETCH(bool, decodeFails);
        storeTime(u"t0"_s);
        if (decodeFails) {
            // Throwing stands for a body that cannot be decoded. Unlike the transport failures of
            // failedPullWritesNothing, which make sync return false, it must come out of sync as
            // an exception.
            _server->diffReplies.push_back(
                []() -> hv::Result<hv::ApiFlightMemosDiff> { throw std::runtime_error("malformed JSON"); });
        } else {
            // The database is closed under the service, so its write fails.
            _server->diffReplies.push_back(diff(u"t1"_s, {memo(1, 7, QDate(2026, 4, 8))}));
            // init is awaited before the close so that the service is set up while the database is
            // still open. The queued reply holds a memo, so there is something to write.
            const auto service = _container->read(hv::flightMemosServiceProvider);
            awaitTask(service->init());
            awaitTask(_db->close());
        }
        // The base class is caught because the two rows raise different errors. The flag is
        // checked after the block, as a sync that returns normally must fail the test.
        bool raised = false;
        try {
            (void)sync();
        } catch (const std::exception &) {
            raised = true;
        }
        QVERIFY(raised);
        QCOMPARE(storedTime(), std::optional<QString>(u"t0"_s));
    }

    // A second pull waits for the first and asks from the time the first stored.
    void pullsRunOneAtATime()
    {
        storeTime(u"t0"_s);
        // While the gate is shut the fake holds back its reply, which keeps the first pull under
        // way for as long as the test needs.
        _server->hold = hv::test::Gate();
        _server->diffReplies.push_back(diff(u"t1"_s, {memo(1, 7, QDate(2026, 4, 8))}));
        _server->diffReplies.push_back(diff(u"t2"_s, {}));
        const auto service = _container->read(hv::flightMemosServiceProvider);
        // QCoro tasks start when they are called, so both pulls are under way before either is
        // awaited.
        QCoro::Task<bool> first = service->sync();
        QCoro::Task<bool> second = service->sync();
        QTRY_COMPARE(_server->diffAsks.size(), 1);
        // The event loop runs for 20 ms more, which gives a second request the chance to appear if
        // the pulls were not kept apart.
        QTest::qWait(20);
        QCOMPARE(_server->diffAsks.size(), 1);
        _server->hold.open();
        QVERIFY(awaitTask(std::move(first)));
        QVERIFY(awaitTask(std::move(second)));
        // The second request carries t1, which was stored while that pull was waiting; had it read
        // the time when it was called, it would have sent t0.
        QCOMPARE(_server->diffAsks, (QList<std::optional<QString>>{u"t0"_s, u"t1"_s}));
        QCOMPARE(storedTime(), std::optional<QString>(u"t2"_s));
    }

    // The memos read are what the pull left, not what a pull asked for meanwhile brings. A failed pull reads
    // nothing; a cancelled one reads the store as it stands.
    void syncAndFetchReadsInThePullsTurn()
    {
        putMemos(_db, {memo(1, 7, QDate(2026, 4, 8))});
        storeTime(u"t0"_s);
        _server->diffReplies.push_back(diff(u"t1"_s, {memo(2, 7, QDate(2026, 4, 10))}));
        _server->diffReplies.push_back(diff(u"t2"_s, {memo(3, 7, QDate(2026, 4, 10))}));
        const auto service = _container->read(hv::flightMemosServiceProvider);
        QCoro::Task<std::optional<hv::ApiFlightMemos>> reading = service->syncAndFetch(7);
        // Asked for before the read is awaited, so its memo 3 could slip into the result if
        // reading were not part of the first pull's turn.
        QCoro::Task<bool> next = service->sync();
        const std::optional<hv::ApiFlightMemos> read = awaitTask(std::move(reading));
        QVERIFY(awaitTask(std::move(next)));
        QVERIFY(read);
        // Memo 3 is missing here but present in the fetch below. There 2 and 3 share 10 April and
        // are listed by id, and 1 of 8 April comes last.
        QCOMPARE(idsOf(*read), (QList<qint64>{2, 1}));
        QCOMPARE(idsOf(fetch(7)), (QList<qint64>{2, 3, 1}));

        _server->diffReplies.push_back(failing(TransportErrorKind::badResponse));
        QCOMPARE(syncAndFetch(7), std::nullopt);
        _server->diffReplies.push_back(failing(TransportErrorKind::cancelled));
        const std::optional<hv::ApiFlightMemos> standing = syncAndFetch(7);
        QVERIFY(standing);
        QCOMPARE(idsOf(*standing), (QList<qint64>{2, 3, 1}));
    }

    // The pull counts as successful, yet t1 must not be stored: the next request would then start
    // after memo 1, which no database ever received.
    void syncWithoutDatabaseWritesNothing()
    {
        hv::ProviderContainer noDatabase(
            _clock,
            std::vector{hv::isarProvider.overrideWith(
                            [](Ref) -> QCoro::Task<std::shared_ptr<LocalDb>> { co_return std::shared_ptr<LocalDb>(); }),
                        hv::flightMemoRepositoryProvider.overrideWith(
                            [server = _server](Ref) -> std::shared_ptr<hv::FlightMemoRepository> { return server; })});
        storeTime(u"t0"_s);
        _server->diffReplies.push_back(diff(u"t1"_s, {memo(1, 7, QDate(2026, 4, 8))}));
        const auto service = noDatabase.read(hv::flightMemosServiceProvider);
        QVERIFY(awaitTask(service->sync()));
        QCOMPARE(storedTime(), std::optional<QString>(u"t0"_s));
        // This fetch uses the regular container, so it shows that the memo did not end up in the
        // real store either.
        QCOMPARE(idsOf(fetch(7)), QList<qint64>());
    }

    void fetchListsOneBaseLatestDayFirst()
    {
        putMemos(_db, {memo(1, 7, QDate(2026, 4, 8)), memo(2, 7, QDate(2026, 4, 10)), memo(3, 8, QDate(2026, 4, 11)),
                       memo(4, 7, QDate(2026, 4, 9)), memo(5, 7, QDate(2026, 4, 10))});
        // Memos 2 and 5 share 10 April and follow their ids, then come 4 of 9 April and 1 of 8
        // April. Memo 3 has the latest day of all but belongs to location 8.
        QCOMPARE(idsOf(fetch(7)), (QList<qint64>{2, 5, 4, 1}));
        QCOMPARE(idsOf(fetch(8)), QList<qint64>{3});
        QCOMPARE(idsOf(fetch(9)), QList<qint64>());
    }

    void fetchWithoutDatabaseIsEmpty()
    {
        hv::ProviderContainer noDatabase(
            _clock, std::vector{hv::isarProvider.overrideWith(
                        [](Ref) -> QCoro::Task<std::shared_ptr<LocalDb>> { co_return std::shared_ptr<LocalDb>(); })});
        // The memo goes into the real store, so a fetch that reached it by mistake would not be
        // empty.
        putMemos(_db, {memo(1, 7, QDate(2026, 4, 10))});
        const auto service = noDatabase.read(hv::flightMemosServiceProvider);
        QCOMPARE(idsOf(awaitTask(service->fetch(7))), QList<qint64>());
    }

    void storedDestinationReadsDefaults_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QList<Destination>>("expected");
        // A missing or null name reads as "-" and a missing coordinate as 0, while a name stored
        // as "" stays empty, as the last row shows.
        QTest::newRow("empty element") << QByteArray(R"([{}])") << QList<Destination>{Destination{u"-"_s, 0, 0}};
        QTest::newRow("null name") << QByteArray(R"([{"rendezvousPointName": null, "latitude": 35.1}])")
                                   << QList<Destination>{Destination{u"-"_s, 35.1, 0}};
        QTest::newRow("named, empty name")
            << QByteArray(
                   R"([{"rendezvousPointName": "P", "latitude": 1, "longitude": 2}, {"rendezvousPointName": ""}])")
            << QList<Destination>{Destination{u"P"_s, 1, 2}, Destination{u""_s, 0, 0}};
    }
    void storedDestinationReadsDefaults()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QList<Destination>, expected);
        // The row has to exist for the raw update to find it. Its destination differs from each
        // expected one, so a value kept from before the update would fail the comparison.
        putMemos(_db, {memo(1, 7, QDate(2026, 4, 10), {Destination{u"written"_s, 1, 1}})});
        setStoredDestinations(_db->path(), 1, stored);
        const hv::ApiFlightMemos memos = fetch(7);
        QCOMPARE(memos.flightMemos.size(), 1);
        QCOMPARE(memos.flightMemos.at(0).destinations.list(), expected);
    }
};

// Runs the tests with an event loop but without a GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFlightMemosService)
#include "tst_flight_memos_service.moc"
