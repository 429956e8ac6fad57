#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "model/local_db/flight_memos_service.h"
#include "model/local_db/isar_provider.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/printable.h"

using namespace Qt::StringLiterals;
using hv::Destination;
using hv::FlightMemo;
using hv::LocalDb;
using hv::Ref;
using hv::test::awaitProvider;
using hv::test::awaitTask;

namespace {

FlightMemo memo(qint64 id, qint64 locationId, QDate day, hv::ConstList<Destination> destinations = {})
{
    return FlightMemo{.flightMemoId = id,
                      .location = hv::MemoLocation{.locationId = locationId, .latitude = 35.0, .longitude = 139.0},
                      .takeoffDate = day.startOfDay(Qt::LocalTime),
                      .destinations = std::move(destinations)};
}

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
    sqlite3_bind_text(statement, 1, json.constData(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, memoId);
    const int stepped = sqlite3_step(statement);
    sqlite3_finalize(statement);
    QCOMPARE(sqlite3_changes(file), 1);
    sqlite3_close(file);
    QCOMPARE(stepped, SQLITE_DONE);
}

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
    QTemporaryDir _folder;
    std::unique_ptr<hv::ProviderContainer> _container;
    std::shared_ptr<LocalDb> _db;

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
        _container = std::make_unique<hv::ProviderContainer>(
            _clock, std::vector{hv::appDirectoryProvider.overrideWithValue(_folder.path())});
        _db = awaitProvider(*_container, hv::isarProvider);
        awaitTask(_db->write([](hv::WriteTxn &txn) { txn.collection(hv::flightMemoSchema()).clear(); }));
    }

    void cleanup()
    {
        _db.reset();
        _container.reset();
    }

    void fetchListsOneBaseLatestDayFirst()
    {
        putMemos(_db, {memo(1, 7, QDate(2026, 4, 8)), memo(2, 7, QDate(2026, 4, 10)), memo(3, 8, QDate(2026, 4, 11)),
                       memo(4, 7, QDate(2026, 4, 9)), memo(5, 7, QDate(2026, 4, 10))});
        QCOMPARE(idsOf(fetch(7)), (QList<qint64>{2, 5, 4, 1}));
        QCOMPARE(idsOf(fetch(8)), QList<qint64>{3});
        QCOMPARE(idsOf(fetch(9)), QList<qint64>());
    }

    void fetchWithoutDatabaseIsEmpty()
    {
        hv::ProviderContainer noDatabase(
            _clock, std::vector{hv::isarProvider.overrideWith(
                        [](Ref) -> QCoro::Task<std::shared_ptr<LocalDb>> { co_return std::shared_ptr<LocalDb>(); })});
        putMemos(_db, {memo(1, 7, QDate(2026, 4, 10))});
        const auto service = noDatabase.read(hv::flightMemosServiceProvider);
        QCOMPARE(idsOf(awaitTask(service->fetch(7))), QList<qint64>());
    }

    void storedDestinationReadsDefaults_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QList<Destination>>("expected");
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
        putMemos(_db, {memo(1, 7, QDate(2026, 4, 10), {Destination{u"written"_s, 1, 1}})});
        setStoredDestinations(_db->path(), 1, stored);
        const hv::ApiFlightMemos memos = fetch(7);
        QCOMPARE(memos.flightMemos.size(), 1);
        QCOMPARE(memos.flightMemos.at(0).destinations.list(), expected);
    }
};

QTEST_GUILESS_MAIN(TestFlightMemosService)
#include "tst_flight_memos_service.moc"
