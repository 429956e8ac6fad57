// The destination search's logic: the result order, a tapped result written into today's memo, and the
// coordinate page's checks, filling and registration.
#include <memory>
#include <optional>

#include <QTest>

#include "common/extension/deg_min_sec_extension.h"
#include "flight_memo_fakes.h"
#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/flight_memo_repository_fake.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/destination_search_notifier.h"
#include "ui/flight_memo/flight_memo_edit_coordinate_notifier.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"

using namespace Qt::StringLiterals;
using hv::CoordinateField;
using hv::Destination;
using hv::FlightMemo;
using hv::FlightMemoPanelNotifier;
using hv::RendezvousPoint;

namespace {

// Runs the destination search's logic without any widget, in a real provider container whose memo
// store and server repository are fakes. A test calls start() to build the container, log a user
// in and wait for the memos; it then picks an index through the panel notifier and acts through
// that or the coordinate notifier. The outcome is read back from state these notifiers share:
// today's memo, the picked index, the visible sub page and the map's pin. The subscriptions in
// _held keep that state alive between steps, so they are dropped before the container. The sort
// order alone is checked on plain lists with no container.
std::shared_ptr<RendezvousPoint> point(qint64 id, std::optional<QString> major, std::optional<QString> sub,
                                       std::optional<QString> gps)
{
    auto made = std::make_shared<RendezvousPoint>();
    made->rendezvousPointId = id;
    made->managementCodeMajor = std::move(major);
    made->managementCodeSub = std::move(sub);
    made->gpsNumber = std::move(gps);
    return made;
}

// A point without an id shows as 0, which no point in the sort test carries, so a lost id would
// fail the comparison.
QList<qint64> ids(const QList<std::shared_ptr<RendezvousPoint>> &list)
{
    QList<qint64> shown;
    for (const auto &each : list) {
        shown << each->rendezvousPointId.value_or(0);
    }
    return shown;
}

// Either coordinate may be left out on its own, which lets a test offer a point that has a
// longitude but no latitude.
RendezvousPoint placed(const std::optional<QString> &name, std::optional<double> latitude,
                       std::optional<double> longitude)
{
    RendezvousPoint made;
    made.rendezvousPointId = 77;
    made.rendezvousPointName = name;
    made.latitude = latitude;
    made.longitude = longitude;
    return made;
}

} // namespace

class TestDestinationSearchNotifier final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::ProviderContainer> _container;
    std::shared_ptr<hv::test::StoredFlightMemos> _stored;
    // Order matters here: filling() drops the last entry and counts on it being the coordinate
    // page's listener.
    std::vector<hv::ProviderSubscription> _held;
    std::shared_ptr<hv::Location> _base;

    // Builds the container, sets the user, attaches the listeners and waits for the load, in that
    // order. The base is the login user's, and it is what an empty memo gets as its first entry.
    void start(QList<FlightMemo> stored, std::shared_ptr<hv::Location> base)
    {
        _base = std::move(base);
        _stored = std::make_shared<hv::test::StoredFlightMemos>(std::move(stored));
        auto server = std::make_shared<hv::test::FakeFlightMemoRepository>();
        // Both overrides capture their fake by shared pointer and hand out the same object on each
        // build, so a rebuilt provider still sees the memos stored so far.
        _container.emplace(
            *_clock, std::vector<hv::ProviderOverride>{
                         hv::flightMemosServiceProvider.overrideWith(
                             [memos = _stored](hv::Ref) -> std::shared_ptr<hv::FlightMemosService> { return memos; }),
                         hv::flightMemoRepositoryProvider.overrideWith(
                             [server](hv::Ref) -> std::shared_ptr<hv::FlightMemoRepository> { return server; })});
        // Set ahead of the listeners below, so that the providers they build find a user with a
        // base.
        _container->set(hv::loginUserProvider, hv::test::userAt(u"heli_cs"_s, _base));
        hold(hv::currentFlightMemoNotifierProvider);
        hold(hv::flightMemoPanelNotifierProvider);
        hold(hv::editingDestinationIndexProvider);
        hold(hv::visibleWidgetProvider);
        hold(hv::flightMemoLatitudeProvider);
        hold(hv::flightMemoLongitudeProvider);
        // The memos arrive asynchronously. memo() takes the value straight out, and the picks need
        // to know how many entries there are, so no step may run before this.
        QTRY_VERIFY(_container->read(hv::flightMemosNotifierProvider).hasValue());
    }
    // The callback does nothing; the subscription is what counts. A provider may be disposed once
    // its last listener is gone, as filling() shows for the coordinate page.
    template <class P>
    void hold(const P &provider)
    {
        _held.push_back(_container->listen(provider, [](const auto &, const auto &) {}));
    }
    hv::ApiFlightMemo memo() { return _container->read(hv::currentFlightMemoNotifierProvider).value(); }
    QStringList names()
    {
        QStringList shown;
        // The loop's range binds to a member of the returned temporary, which keeps that whole
        // copy alive until the loop ends.
        for (const Destination &entry : memo().destinations) {
            shown << entry.rendezvousPointName;
        }
        return shown;
    }
    // Listens on first use and again after the provider has been disposed, so a test gets a fresh
    // page state by dropping the listener. The exists() test keeps it to one subscription; with a
    // second one, the single pop_back() in filling() would not end the provider.
    hv::FlightMemoEditCoordinateNotifier &coordinate()
    {
        if (!_container->exists(hv::flightMemoEditCoordinateProvider)) {
            hold(hv::flightMemoEditCoordinateProvider);
        }
        return _container->notifier(hv::flightMemoEditCoordinateProvider);
    }
    // The order is that of kCoordinateFields: degree, minute and second of the latitude, then the
    // same of the longitude. The expected lists in the tests rely on it.
    QStringList texts()
    {
        QStringList shown;
        for (const CoordinateField field : hv::kCoordinateFields) {
            shown << coordinate().text(field);
        }
        return shown;
    }

private slots:
    // The clock has to exist before start(), which hands it to the container. filling() also calls
    // this by hand to begin a second scenario.
    void init()
    {
        _app.emplace();
        _clock.emplace();
    }

    // Takes things down against the order of their making: listeners before the container they
    // listen to, the container before the clock it was given, and the application fixture last.
    void cleanup()
    {
        _held.clear();
        _container.reset();
        _stored.reset();
        _clock.reset();
        _app.reset();
    }

    // Codes in their case, a missing one as a blank, then the id: the same order on every read.
    void sortOrder()
    {
        const QList<std::shared_ptr<RendezvousPoint>> list{
            point(9, u"B"_s, u"s"_s, u"1"_s),      point(3, std::nullopt, u"s"_s, u"1"_s),
            point(5, u"a"_s, u"s"_s, u"1"_s),      point(4, u"B"_s, u"s"_s, u"1"_s),
            point(8, u"B"_s, u"s"_s, u"10"_s),     point(7, u"B"_s, u"s"_s, u"1"_s),
            point(6, u"B"_s, std::nullopt, u"2"_s)};
        // 3 leads as its missing major code counts as blank. Among the B codes, 6 is first for its
        // blank sub code although its GPS number is 2; 4, 7 and 9 are equal in all codes and fall
        // back to the id; 8 follows with 10. 5 is last because a lower-case a sorts after B.
        const QList<qint64> expected{3, 6, 4, 7, 9, 8, 5};
        QCOMPARE(ids(hv::sortedByDestinationSortKey(list)), expected);
        // Reversing swaps the three equal points. A stable sort without the id would give 9, 4, 7
        // for the first list and 7, 4, 9 for this one.
        QList<std::shared_ptr<RendezvousPoint>> reversed(list.crbegin(), list.crend());
        QCOMPARE(ids(hv::sortedByDestinationSortKey(reversed)), expected);
    }

    void picks_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("index");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<bool>("located");
        QTest::addColumn<QStringList>("expected");
        // The base takes index 0 first, so the picked index 1 is then the end of a one-entry list
        // and the point is appended.
        QTest::newRow("empty slot of an empty memo")
            << 0 << 1 << std::optional<QString>(u"地点X"_s) << true << QStringList{u"基地病院1"_s, u"地点X"_s};
        // The memo already has entries, so no base is put in front; the departure itself is
        // replaced and the count stays 2.
        QTest::newRow("departure entry") << 2 << 0 << std::optional<QString>(u"地点X"_s) << true
                                         << QStringList{u"地点X"_s, u"地点1"_s};
        QTest::newRow("existing entry") << 2 << 1 << std::optional<QString>(u"地点X"_s) << true
                                        << QStringList{u"地点0"_s, u"地点X"_s};
        // Index 2 equals the number of entries, which means append rather than replace.
        QTest::newRow("empty slot") << 2 << 2 << std::optional<QString>(u"地点X"_s) << true
                                    << QStringList{u"地点0"_s, u"地点1"_s, u"地点X"_s};
        QTest::newRow("nameless") << 2 << 2 << std::optional<QString>() << true
                                  << QStringList{u"地点0"_s, u"地点1"_s, u"-"_s};
        // Only the latitude is missing, as picks() passes 139.5 for the longitude in each row; one
        // absent value is enough to refuse the point.
        QTest::newRow("no coordinates") << 2 << 1 << std::optional<QString>(u"地点X"_s) << false
                                        << QStringList{u"地点0"_s, u"地点1"_s};
    }
    // A tapped result: the base first on an empty memo, then the point at the picked index; a point
    // without coordinates changes nothing and leaves the pick open.
    void picks()
    {
        QFETCH(int, entries);
        QFETCH(int, index);
        QFETCH(std::optional<QString>, name);
        QFETCH(bool, located);
        QFETCH(QStringList, expected);
        start({hv::test::memoOn(*_clock, 1, *hv::test::baseOne(), 0, entries)}, hv::test::baseOne());
        const std::shared_ptr<FlightMemoPanelNotifier> panel = _container->read(hv::flightMemoPanelNotifierProvider);
        panel->pickDestination(index);
        // Brings the results page up, so that the last check can tell a page closed by the pick
        // from one left open.
        hv::openDestinationSearchResults(*_container);
        panel->pickResult(placed(name, located ? std::optional(35.5) : std::nullopt, 139.5));
        QCOMPARE(names(), expected);
        QCOMPARE(_container->read(hv::editingDestinationIndexProvider).has_value(), !located);
        QCOMPARE(_container->read(hv::visibleWidgetProvider).kind,
                 located ? hv::FlightMemoSubPage::Kind::none : hv::FlightMemoSubPage::Kind::destinationResults);
    }

    void check_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("5 pads") << QStringList{u"35"_s, u"5"_s, u""_s, u"139"_s, u""_s, u""_s}
                                << QStringList{u"35"_s, u"05"_s, u""_s, u"139"_s, u""_s, u""_s} << true;
        // One check strips 007 to 7 and empties 000; the single digit is padded only when a check
        // sees it again.
        QTest::newRow("007 and 000") << QStringList{u"35"_s, u"007"_s, u"000"_s, u"139"_s, u""_s, u""_s}
                                     << QStringList{u"35"_s, u"7"_s, u""_s, u"139"_s, u""_s, u""_s} << true;
        // Minutes and seconds of 60 are emptied, yet the search stays enabled: only the degrees
        // are required.
        QTest::newRow("60 emptied") << QStringList{u"35"_s, u"60"_s, u"60"_s, u"139"_s, u"1"_s, u"2"_s}
                                    << QStringList{u"35"_s, u""_s, u""_s, u"139"_s, u"01"_s, u"02"_s} << true;
        // A degree out of range is emptied, and the missing degree turns the flag off. The rows
        // from here on do this at both ends of the latitude and the longitude.
        QTest::newRow("latitude 19") << QStringList{u"19"_s, u""_s, u""_s, u"139"_s, u""_s, u""_s}
                                     << QStringList{u""_s, u""_s, u""_s, u"139"_s, u""_s, u""_s} << false;
        QTest::newRow("latitude 47") << QStringList{u"47"_s, u""_s, u""_s, u"139"_s, u""_s, u""_s}
                                     << QStringList{u""_s, u""_s, u""_s, u"139"_s, u""_s, u""_s} << false;
        QTest::newRow("longitude 121") << QStringList{u"35"_s, u""_s, u""_s, u"121"_s, u""_s, u""_s}
                                       << QStringList{u"35"_s, u""_s, u""_s, u""_s, u""_s, u""_s} << false;
        QTest::newRow("longitude 155") << QStringList{u"35"_s, u""_s, u""_s, u"155"_s, u""_s, u""_s}
                                       << QStringList{u"35"_s, u""_s, u""_s, u""_s, u""_s, u""_s} << false;
    }
    // The side panel's check on this page's fields and flag; 007 comes to 07 at the next check.
    void check()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, checked);
        QFETCH(bool, enabled);
        start({}, hv::test::baseOne());
        for (const CoordinateField field : hv::kCoordinateFields) {
            coordinate().editField(field, typed.at(static_cast<qsizetype>(hv::fieldIndex(field))));
        }
        // The one check that the expected texts count on. If editField() checked as well, 007
        // would have passed through 7 to 07 by now.
        coordinate().touch();
        QCOMPARE(texts(), checked);
        QCOMPARE(coordinate().state().enableSearchInCoordinateForFlight, enabled);
        QVERIFY(coordinate().state().isEditedD);
        coordinate().check();
        if (typed.at(1) == u"007"_s) {
            QCOMPARE(coordinate().text(CoordinateField::latitudeMinute), u"07"_s);
        }
    }

    // The empty slot shows the base's degrees, or 37 and 139; an existing entry its point rounded to the
    // second with the carry, and its name.
    void filling()
    {
        auto base = hv::test::baseOne();
        base->latitudeDms = hv::DegMinSec{.degree = 35, .minute = 39, .second = 36};
        base->longitudeDms = hv::DegMinSec{.degree = 139, .minute = 19, .second = 12};
        FlightMemo stored = hv::test::memoOn(*_clock, 1, *base, 0, 2);
        QList<Destination> entries = stored.destinations.list();
        // 35 degrees 59 minutes 59.7 seconds rounds to 60 seconds, which carries into the minute
        // and then the degree: 36, 00, 00. The longitude needs no carry and gives 140, 05, 03.
        entries[1] = {.rendezvousPointName = u"出動先"_s,
                      .latitude = 35 + 59.0 / 60 + 59.7 / 3600,
                      .longitude = 140 + 5.0 / 60 + 3.0 / 3600};
        stored.destinations = entries;
        start({stored}, base);
        const std::shared_ptr<FlightMemoPanelNotifier> panel = _container->read(hv::flightMemoPanelNotifierProvider);

        // With two entries stored, 2 is the empty slot. Only the base's degrees are taken over;
        // its 39 minutes and 36 seconds stay out of the fields.
        panel->pickDestination(2);
        coordinate().fill();
        QCOMPARE(texts(), (QStringList{u"35"_s, u""_s, u""_s, u"139"_s, u""_s, u""_s}));
        QCOMPARE(coordinate().initialName(), QString());
        // coordinate() was the last to add a listener, so this drops just that one. Disposal is
        // not immediate, hence the wait; a page state left over would carry the first filling into
        // the next pick.
        _held.pop_back();
        QTRY_VERIFY(!_container->exists(hv::flightMemoEditCoordinateProvider));

        panel->pickDestination(1);
        coordinate().fill();
        QCOMPARE(texts(), (QStringList{u"36"_s, u"00"_s, u"00"_s, u"140"_s, u"05"_s, u"03"_s}));
        QCOMPARE(coordinate().initialName(), u"出動先"_s);
        // Touched: the filling leaves the fields alone until the reset.
        coordinate().choose(CoordinateField::latitudeMinute, u"10"_s);
        coordinate().fill();
        QCOMPARE(coordinate().text(CoordinateField::latitudeMinute), u"10"_s);
        coordinate().reset();
        QVERIFY(_container->read(hv::shouldClearPointName));
        // The reset has cleared the touched mark but not the pick, so the filling runs again for
        // the same entry 1.
        coordinate().fill();
        QCOMPARE(texts(), (QStringList{u"36"_s, u"00"_s, u"00"_s, u"140"_s, u"05"_s, u"03"_s}));

        // Without the base's degrees: 37 and 139.
        cleanup();
        init();
        start({}, hv::test::baseOne());
        // Read anew from the container, since the panel held above belongs to the one just torn
        // down.
        _container->read(hv::flightMemoPanelNotifierProvider)->pickDestination(0);
        coordinate().fill();
        QCOMPARE(texts(), (QStringList{u"37"_s, u""_s, u""_s, u"139"_s, u""_s, u""_s}));
    }

    // "登録" into an empty memo: the base, then the point under "(座標指定)"; the map and the pin stay.
    // "検索" only pins; "リセット" removes the pin and offers the buttons.
    void registerAndSearch()
    {
        start({}, hv::test::baseOne());
        auto map = std::make_shared<hv::MapPainterInformation>();
        map->setDeviceSize(800, 600);
        // A centre away from the coordinates typed later, so that a move made by the search shows.
        map->forceMove(35.0, 139.0, 12);
        _container->set(hv::mapPainterInformationProvider, map);
        const std::shared_ptr<FlightMemoPanelNotifier> panel = _container->read(hv::flightMemoPanelNotifierProvider);
        // The empty slot of an empty memo follows the base's row.
        panel->pickDestination(1);
        coordinate().fill();
        // 37 degrees from the filling and 30 minutes make 37 + 30/60 = 37.5, the value expected
        // for both the pin and the map's centre.
        coordinate().choose(CoordinateField::latitudeMinute, u"30"_s);
        coordinate().search();
        QCOMPARE(_container->read(hv::flightMemoLatitudeProvider), std::optional<double>(37.5));
        QCOMPARE(map->centerLat(), 37.5);
        QVERIFY(memo().destinations.isEmpty());

        coordinate().choose(CoordinateField::longitudeDegree, u"121"_s);
        QVERIFY(!coordinate().state().enableSearchInCoordinateForFlight);
        // A refused registration returns false and writes nothing at all, not even the base that
        // an empty memo would get first.
        QVERIFY(!coordinate().registerEntry(QString()));
        QVERIFY(memo().destinations.isEmpty());
        coordinate().editField(CoordinateField::longitudeDegree, u"x"_s);
        coordinate().pointNameEditingComplete();
        QVERIFY(coordinate().state().enableSearchInCoordinateForFlight);
        coordinate().reset();
        QCOMPARE(_container->read(hv::flightMemoLatitudeProvider), std::optional<double>());
        QVERIFY(coordinate().state().enableSearchInCoordinateForFlight);
        QVERIFY(!coordinate().state().isEditedD);

        // The reset left the page untouched again, so this brings back 37 and 139; 45 minutes then
        // make the longitude 139.75.
        coordinate().fill();
        coordinate().choose(CoordinateField::longitudeMinute, u"45"_s);
        // Moved away from 37, so that a registration which centred the map on its point would be
        // noticed.
        map->forceMove(34.0, 138.0, 12);
        QVERIFY(coordinate().registerEntry(QString()));
        QCOMPARE(names(), (QStringList{u"基地病院1"_s, u"(座標指定)"_s}));
        QCOMPARE(memo().destinations.at(1).latitude, 37.0);
        QCOMPARE(memo().destinations.at(1).longitude, 139.75);
        QCOMPARE(map->centerLat(), 34.0);
        QCOMPARE(_container->read(hv::flightMemoLatitudeProvider), std::optional<double>());
        QCOMPARE(_container->read(hv::visibleWidgetProvider).kind, hv::FlightMemoSubPage::Kind::none);
    }
};

// Supplies main(). The .moc include that follows is needed because the Q_OBJECT class is declared
// in a source file.
QTEST_MAIN(TestDestinationSearchNotifier)
#include "tst_destination_search_notifier.moc"
