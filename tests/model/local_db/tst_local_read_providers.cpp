/*
 * Runs the local read providers against a real database in a temporary folder and checks what they
 * return, in which order, and when a cached result is read again. Each test stores records
 * straight through the database handle, then reads them back through the container's providers.
 * The database writes announce nothing to the providers, so a test that has already read a value
 * must invalidate it or announce a change before it sees new records. The folder, container and
 * database handle are renewed for every test function and data row, so no records carry over.
 */
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "model/local_db/local_read_providers.h"
#include "state/change_announcements.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"

using namespace Qt::StringLiterals;
using hv::City;
using hv::FireHeadquartersPair;
using hv::LocalDb;
using hv::RendezvousPoint;
using hv::RendezvousPointFilter;
using hv::test::awaitProvider;
using hv::test::awaitTask;

namespace {

using Points = QList<std::shared_ptr<RendezvousPoint>>;
using Cities = QList<std::shared_ptr<City>>;

// Arguments left out stay null in the record, which differs from an empty text: the headquarters
// test needs both cases.
std::shared_ptr<RendezvousPoint> point(qint64 id, std::optional<QString> fireHeadquarters = std::nullopt,
                                       std::optional<qint64> fireHeadquartersId = std::nullopt)
{
    return std::make_shared<RendezvousPoint>(RendezvousPoint{.rendezvousPointId = id,
                                                             .fireHeadquarters = std::move(fireHeadquarters),
                                                             .fireHeadquartersId = fireHeadquartersId});
}

std::shared_ptr<City> city(QString code, QString prefectureCode)
{
    return std::make_shared<City>(City{.cityCode = std::move(code), .prefectureCode = std::move(prefectureCode)});
}

// Keeps the order of the list, so comparing the result also checks the provider's sorting. A
// record without an id shows up as -1 instead of being skipped.
QList<qint64> pointIds(const Points &points)
{
    QList<qint64> ids;
    for (const auto &p : points) {
        ids.append(p->rendezvousPointId.value_or(-1));
    }
    return ids;
}

QStringList cityCodes(const Cities &cities)
{
    QStringList codes;
    for (const auto &c : cities) {
        codes.append(c->cityCode);
    }
    return codes;
}

// Each call creates a new filter object, and the providers tell filters apart by object, not by
// content. To reach the same cached entry twice, keep the returned pointer and pass it again.
RendezvousPointFilter filterOf(hv::Filter filter)
{
    return std::make_shared<const hv::Filter>(std::move(filter));
}

} // namespace

class TestLocalReadProviders final : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the container is given the folder's path, and the database is opened
    // through the container.
    void init()
    {
        _folder = std::make_unique<QTemporaryDir>();
        QVERIFY(_folder->isValid());
        _container = std::make_unique<hv::ProviderContainer>(
            _clock, std::vector{hv::appDirectoryProvider.overrideWithValue(_folder->path())});
        _db = awaitProvider(*_container, hv::isarProvider);
    }

    // The database handle goes before the container that provided it. The folder stays until the
    // next init replaces it, so it is deleted only after the container is gone.
    void cleanup()
    {
        _db.reset();
        _container.reset();
    }

    // A null filter means no filter. On a new database each of these reads must complete with an
    // empty list rather than fail.
    void emptyDatabaseGivesEmptyLists()
    {
        auto &c = *_container;
        QVERIFY(awaitProvider(c, hv::rendezvousPointProvider).isEmpty());
        QVERIFY(awaitProvider(c, hv::rendezvousPointQueryableProvider(nullptr)).isEmpty());
        QVERIFY(awaitProvider(c, hv::fireHeadquartersInRRQueryableProvider(nullptr)).isEmpty());
        QVERIFY(awaitProvider(c, hv::rendezvousPointImageProvider).isEmpty());
        QVERIFY(awaitProvider(c, hv::rendezvousPointFileProvider).isEmpty());
        QVERIFY(awaitProvider(c, hv::cautionsProvider).isEmpty());
        QVERIFY(awaitProvider(c, hv::cautionImageProvider).isEmpty());
        QVERIFY(awaitProvider(c, hv::cautionFileProvider).isEmpty());
        QVERIFY(awaitProvider(c, hv::prefecturesProvider).isEmpty());
        QVERIFY(awaitProvider(c, hv::allCitiesProvider).isEmpty());
        QVERIFY(awaitProvider(c, hv::citiesProvider(u"13"_s)).isEmpty());
        QVERIFY(awaitProvider(c, hv::locationGroupProvider).isEmpty());
        QVERIFY(awaitProvider(c, hv::locationGroupRPDisplayProvider).isEmpty());
    }

    void citiesOfOnePrefecture_data()
    {
        QTest::addColumn<QString>("prefectureCode");
        QTest::addColumn<QStringList>("expected");
        // The two cities are stored as 13102, then 13101, so this row also checks that the result
        // is sorted by code.
        QTest::newRow("13") << u"13"_s << QStringList{u"13101"_s, u"13102"_s};
        QTest::newRow("no cities") << u"47"_s << QStringList();
        // All four stored prefecture codes begin with 1, so a prefix search would return every
        // city here.
        QTest::newRow("no prefix match") << u"1"_s << QStringList();
        // As a number 013 would equal 13; as text it matches nothing.
        QTest::newRow("exact text") << u"013"_s << QStringList();
    }

    void citiesOfOnePrefecture()
    {
        QFETCH(QString, prefectureCode);
        QFETCH(QStringList, expected);
        putCities({city(u"13102"_s, u"13"_s), city(u"14101"_s, u"14"_s), city(u"13101"_s, u"13"_s),
                   city(u"11101"_s, u"11"_s)});
        QCOMPARE(cityCodes(awaitProvider(*_container, hv::citiesProvider(prefectureCode))), expected);
    }

    // Points stored as 3, 1, 2 must come back as 1, 2, 3, with and without a null filter. The
    // filter on A then leaves only point 3.
    void queryableProviderWithoutFilterGivesEveryPoint()
    {
        putPoints({point(3, u"A"_s, 1), point(1), point(2, u"B"_s, 2)});
        const Points all = awaitProvider(*_container, hv::rendezvousPointProvider);
        QCOMPARE(pointIds(all), (QList<qint64>{1, 2, 3}));
        QCOMPARE(pointIds(awaitProvider(*_container, hv::rendezvousPointQueryableProvider(nullptr))), pointIds(all));
        const auto onlyA = filterOf(hv::Filter::eq(u"fireHeadquarters"_s, u"A"_s));
        QCOMPARE(pointIds(awaitProvider(*_container, hv::rendezvousPointQueryableProvider(onlyA))), (QList<qint64>{3}));
    }

    // Seven points reduce to three pairs. Points 1 and 2 are the same pair and merge, while point
    // 3 stays because its id differs. Points 4, 6 and 7 drop out for a null or empty name, even
    // where an id is present. Point 5 has a name but no id and gets 999999999.
    void fireHeadquartersAreReduced()
    {
        putPoints({point(1, u"A"_s, 1), point(2, u"A"_s, 1), point(3, u"A"_s, 2), point(4), point(5, u"B"_s),
                   point(6, u""_s, 7), point(7, std::nullopt, 8)});
        const QList<FireHeadquartersPair> expected{{u"A"_s, 1}, {u"A"_s, 2}, {u"B"_s, 999999999}};
        QCOMPARE(awaitProvider(*_container, hv::fireHeadquartersInRRQueryableProvider(nullptr)), expected);
        // Removes points 1 and 2. Point 5 has a null id, which is not equal to 1, so it passes the
        // negated filter and B remains.
        const auto notOne = filterOf(hv::Filter::negate(hv::Filter::eq(u"fireHeadquartersId"_s, qint64(1))));
        QCOMPARE(awaitProvider(*_container, hv::fireHeadquartersInRRQueryableProvider(notOne)),
                 (QList<FireHeadquartersPair>{{u"A"_s, 2}, {u"B"_s, 999999999}}));
    }

    void invalidationRefreshesOnlyWhatItNames()
    {
        putCities({city(u"13101"_s, u"13"_s)});
        // These first reads fill the cache; without them the later counts would not show which
        // entries were refreshed.
        QCOMPARE(awaitProvider(*_container, hv::citiesProvider(u"13"_s)).size(), 1);
        QCOMPARE(awaitProvider(*_container, hv::allCitiesProvider).size(), 1);
        QCOMPARE(awaitProvider(*_container, hv::cautionsProvider).size(), 0);

        putCities({city(u"13102"_s, u"13"_s)});
        // Named without an argument, the provider is invalidated for its entries as a whole,
        // including the one for 13. The list of all cities is not named, so it still reports 1
        // although two cities are stored.
        _container->invalidate(hv::citiesProvider);
        QCOMPARE(awaitProvider(*_container, hv::citiesProvider(u"13"_s)).size(), 2);
        QCOMPARE(awaitProvider(*_container, hv::allCitiesProvider).size(), 1);

        putPoints({point(1, u"A"_s, 1)});
        // The announcement reaches the list of all cities, which the earlier invalidation left
        // stale, so its count goes from 1 to 2.
        hv::announceChange(*_container, hv::localDbChangedProvider);
        QCOMPARE(awaitProvider(*_container, hv::allCitiesProvider).size(), 2);
        QCOMPARE(awaitProvider(*_container, hv::rendezvousPointProvider).size(), 1);
        QCOMPARE(awaitProvider(*_container, hv::fireHeadquartersInRRQueryableProvider(nullptr)).size(), 1);
    }

    void filterEntriesBelongToOneFilterObjectAndAreDisposed()
    {
        const auto first = filterOf(hv::Filter::eq(u"fireHeadquarters"_s, u"A"_s));
        const auto equal = filterOf(hv::Filter::eq(u"fireHeadquarters"_s, u"A"_s));
        const auto entry = hv::rendezvousPointQueryableProvider(first);
        const auto equalEntry = hv::rendezvousPointQueryableProvider(equal);

        // Watched entries live; equal filters are two entries with a query each.
        auto keepFirst = _container->listen(entry, [](const auto &, const auto &) {});
        auto keepEqual = _container->listen(equalEntry, [](const auto &, const auto &) {});
        awaitProvider(*_container, entry);
        awaitProvider(*_container, equalEntry);
        // Gives the event loop the turn in which unwatched entries are removed; both survive
        // because they are being listened to.
        QCoreApplication::processEvents();
        QVERIFY(_container->exists(entry));
        QVERIFY(_container->exists(equalEntry));
        putPoints({point(1, u"A"_s, 1)});
        // Only the first entry runs its query again and finds the new point. The second has an
        // equal filter but keeps its earlier empty result, which shows that the two share nothing.
        _container->invalidate(entry);
        QCOMPARE(awaitProvider(*_container, entry).size(), 1);
        QCOMPARE(awaitProvider(*_container, equalEntry).size(), 0);

        // An entry nobody watches goes one turn after its last use.
        keepFirst.close();
        QCoreApplication::processEvents();
        QVERIFY(!_container->exists(entry));
        QVERIFY(_container->exists(equalEntry));

        // This entry is never listened to, so the single await is its last use and one turn of the
        // event loop removes it.
        const auto unwatched = hv::fireHeadquartersInRRQueryableProvider(filterOf(hv::Filter::eq(u"owner"_s, u"x"_s)));
        QVERIFY(awaitProvider(*_container, unwatched).isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(!_container->exists(unwatched));
    }

private:
    // Waits until the write has ended, so a read started afterwards sees the records. Records
    // already stored under other ids stay.
    void putPoints(Points points)
    {
        awaitTask(_db->write([](hv::WriteTxn &txn,
                                const Points &records) { txn.collection(hv::rendezvousPointSchema()).putAll(records); },
                             std::move(points)));
    }

    void putCities(Cities cities)
    {
        awaitTask(_db->write(
            [](hv::WriteTxn &txn, const Cities &records) { txn.collection(hv::citySchema()).putAll(records); },
            std::move(cities)));
    }

    // Members are destroyed in reverse order, so the database handle and the container go before
    // the clock and the folder they were set up with.
    std::unique_ptr<QTemporaryDir> _folder;
    hv::test::FakeClock _clock;
    std::unique_ptr<hv::ProviderContainer> _container;
    std::shared_ptr<LocalDb> _db;
};

// Provides the application object and event loop that the processEvents calls need, without a GUI.
QTEST_GUILESS_MAIN(TestLocalReadProviders)
#include "tst_local_read_providers.moc"
