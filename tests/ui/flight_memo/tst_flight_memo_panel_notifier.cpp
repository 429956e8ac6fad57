// The flight memo panel's actions over today's memo and its providers, the leg texts, the map pin, and the
// history's paging, selection and deletion.
#include <memory>
#include <optional>

#include <QTest>

#include "flight_memo_fakes.h"
#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/flight_memo_repository_fake.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"
#include "ui/flight_memo/flight_memo_list_notifier.h"
#include "ui/map/lat_lon_pin_notifier.h"

using namespace Qt::StringLiterals;
using hv::Destination;
using hv::FlightMemo;
using hv::FlightMemoListNotifier;
using hv::FlightMemoPanelNotifier;
using hv::test::awaitTask;
using hv::test::memoOn;

// Runs panel, list and map actions against a provider container built on fakes, then reads the
// providers back to see what each action left behind. Qt Test calls init before and cleanup after
// each test row, so the clock and the container are rebuilt every time. A test that needs
// providers calls start, which fills the container and waits for the stored memos to load; after
// that it acts through panel(), list() or a notifier. The stored memos and the fake server are
// shared with the container, so a test can change them midway and inspect what was sent. The legs,
// paging and selection tests call free functions and need no container.
class TestFlightMemoPanelNotifier final : public QObject
{
    Q_OBJECT

private:
    // Optionals let init build these afresh for each row and let cleanup choose the order in which
    // they go, since one test object serves all the rows.
    std::optional<hv::test::AppFixture> _app;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::ProviderContainer> _container;
    // Shared with the fakes inside the container, so a list replaced here in mid-test is the one
    // the repositories hold.
    std::shared_ptr<hv::test::StoredFlightMemos> _stored;
    // Records what was posted and deleted; setting its deleteFailure makes a deletion fail.
    std::shared_ptr<hv::test::FakeFlightMemoRepository> _server;
    std::vector<hv::ProviderSubscription> _held;
    std::shared_ptr<hv::Location> _base;

    // Takes the list by value, so a caller such as historyDeletion can go on using its own copy
    // after the move below.
    void start(QList<FlightMemo> stored, const QString &role = u"heli_cs"_s)
    {
        _base = hv::test::baseOne();
        _stored = std::make_shared<hv::test::StoredFlightMemos>(std::move(stored));
        _server = std::make_shared<hv::test::FakeFlightMemoRepository>();
        _container.emplace(*_clock, hv::test::memoFakes(_stored, _server));
        // The user's base is the same object as _base, which lets the tests compare a memo's
        // departure with _base directly. It is set before the first listener, so no held provider
        // is first read without a user.
        _container->set(hv::loginUserProvider, hv::test::userAt(role, _base));
        hold(hv::currentFlightMemoNotifierProvider);
        hold(hv::flightMemoEditingStateProvider);
        hold(hv::editingDestinationIndexProvider);
        hold(hv::visibleWidgetProvider);
        hold(hv::_flightMemoMenuStateProvider);
        hold(hv::pagedFlightMemosProvider);
        hold(hv::flightMemoPanelNotifierProvider);
        hold(hv::flightMemoDeletionProvider);
        // Loading finishes in the event loop, so this spins it until the list has a value; the
        // tests can then read today's memo without waiting.
        QTRY_VERIFY(_container->read(hv::flightMemosNotifierProvider).hasValue());
    }
    template <class P>
    void hold(const P &provider)
    {
        // The callback does nothing: values are checked by reading, and the subscription just
        // keeps a listener on the provider until cleanup.
        _held.push_back(_container->listen(provider, [](const auto &, const auto &) {}));
    }
    // Returns a copy as of now, so call it again after each action rather than keeping the result.
    hv::ApiFlightMemo memo() { return _container->read(hv::currentFlightMemoNotifierProvider).value(); }
    std::shared_ptr<FlightMemoPanelNotifier> panel() { return _container->read(hv::flightMemoPanelNotifierProvider); }
    std::shared_ptr<FlightMemoListNotifier> list() { return _container->read(hv::flightMemoListNotifierProvider); }
    QStringList names()
    {
        QStringList shown;
        // The loop keeps the temporary memo alive because destinations is a data member of it; a
        // getter returning a reference would not extend its life in the same way before C++23.
        for (const Destination &entry : memo().destinations) {
            shown << entry.rendezvousPointName;
        }
        return shown;
    }
    // One memo a day going back from yesterday, with falling ids: i = 0 gives id 1000 at day -1,
    // and i = 249 gives id 751 at day -250. No memo falls on today.
    QList<FlightMemo> pastMemos(int count)
    {
        QList<FlightMemo> memos;
        for (int i = 0; i < count; ++i) {
            memos.append(memoOn(*_clock, 1000 - i, *_base, -1 - i));
        }
        return memos;
    }

private slots:
    void init()
    {
        _app.emplace();
        _clock.emplace();
        // Needed here as well as in start, because a test may call pastMemos, which dereferences
        // _base, before start has run.
        _base = hv::test::baseOne();
    }

    void cleanup()
    {
        // Order matters: the subscriptions came from the container, and the container was built on
        // the clock and the two fakes, so each goes before what it depends on.
        _held.clear();
        _container.reset();
        _stored.reset();
        _server.reset();
        _clock.reset();
        _app.reset();
    }

    void legs_data()
    {
        QTest::addColumn<double>("metres");
        QTest::addColumn<std::optional<qint64>>("speed");
        QTest::addColumn<QString>("text");
        // 10000 / 1852 is 5.40 nm, and at 100 kt that takes 3.24 minutes, shown as 3.
        QTest::newRow("10 km at 100 kt") << 10000.0 << std::optional<qint64>(100) << u"3分（5.4nm / 10.0km）"_s;
        // Exactly half a minute shows as 1 while 3.24 shows as 3, so minutes go to the nearest
        // whole number with the half going up.
        QTest::newRow("1 nm at 120 kt") << 1852.0 << std::optional<qint64>(120) << u"1分（1.0nm / 1.9km）"_s;
        QTest::newRow("same point") << 0.0 << std::optional<qint64>(120) << u"0分（0.0nm / 0.0km）"_s;
        // A missing speed blanks just the minutes, whereas a speed of 0 gives 0 minutes instead of
        // a division by zero; the distances are shown in both cases.
        QTest::newRow("no speed") << 10000.0 << std::optional<qint64>() << u"-分（5.4nm / 10.0km）"_s;
        QTest::newRow("speed 0") << 10000.0 << std::optional<qint64>(0) << u"0分（5.4nm / 10.0km）"_s;
    }
    void legs()
    {
        QFETCH(double, metres);
        QFETCH(std::optional<qint64>, speed);
        QFETCH(QString, text);
        // Along a meridian on the equator a degree of latitude is 110,574 m on the ellipsoid.
        const Destination from{.rendezvousPointName = u"A"_s, .latitude = 0, .longitude = 0};
        // For 10 km this is 10000 / 110574, about 0.0904 degrees.
        const Destination to{.rendezvousPointName = u"B"_s, .latitude = metres / 110574.0, .longitude = 0};
        QCOMPARE(hv::legText(from, to, speed), text);
        QCOMPARE(hv::emptyLegText(), u"-分（-nm / -km）"_s);
    }

    // "基地を追加" on an empty memo adds the base twice; "戻す" only when the departure differs; a tab change
    // drops the edits, ends edit mode and the pick.
    void panelActions()
    {
        start({});
        panel()->startEditing();
        panel()->addBase();
        QCOMPARE(names(), (QStringList{u"基地病院1"_s, u"基地病院1"_s}));
        QVERIFY(!hv::departureDiffersFromBase(memo(), *_base));
        panel()->editDeparture();
        QCOMPARE(_container->read(hv::editingDestinationIndexProvider), std::optional<qsizetype>(0));
        QCOMPARE(_container->read(hv::visibleWidgetProvider).kind, hv::FlightMemoSubPage::Kind::destinationSearch);
        // Writes entry 0 through the notifier instead of finishing the search, so the departure
        // now differs from the base and there is something to restore.
        _container->notifier(hv::currentFlightMemoNotifierProvider).updateDestinationCommon(0, u"出発地"_s, 35, 139);
        QVERIFY(hv::departureDiffersFromBase(memo(), *_base));
        panel()->restoreDeparture();
        QCOMPARE(names().at(0), u"基地病院1"_s);
        // The memo has entries 0 and 1, so index 2 is one past the end: a pick for a new entry,
        // not a replacement.
        panel()->pickDestination(2);
        panel()->closeSubPage();
        QCOMPARE(_container->read(hv::editingDestinationIndexProvider), std::optional<qsizetype>());
        QCOMPARE(_container->read(hv::visibleWidgetProvider).kind, hv::FlightMemoSubPage::Kind::none);

        panel()->pickDestination(2);
        panel()->changeTab(hv::FlightMemoMenu::history);
        QCOMPARE(_container->read(hv::_flightMemoMenuStateProvider), hv::FlightMemoMenu::history);
        QCOMPARE(_container->read(hv::editingDestinationIndexProvider), std::optional<qsizetype>());
        QCOMPARE(_container->read(hv::visibleWidgetProvider).kind, hv::FlightMemoSubPage::Kind::none);
        // The stored list was empty, so the two base entries were unsaved edits, and an empty memo
        // shows that they were dropped.
        QVERIFY(memo().destinations.isEmpty());
    }

    // The remark written then "保存" is in the body; edit mode ends at once.
    void saveSendsRemark()
    {
        start({});
        panel()->startEditing();
        panel()->addBase();
        panel()->updateRemark(u"天候注意"_s);
        panel()->save();
        // Checked without waiting, because edit mode must end before the post completes; the post
        // itself arrives through the event loop and is waited for below.
        QVERIFY(!_container->read(hv::flightMemoEditingStateProvider));
        QTRY_COMPARE(_server->posted.size(), 1);
        QCOMPARE(_server->posted.at(0).remarks, u"天候注意"_s);
        QCOMPARE(_server->posted.at(0).destinations.size(), 2);
    }

    // The map moves to the point keeping its zoom, the lat/lon pin goes, the flight-memo pin shows.
    void pinOnMap()
    {
        start({});
        auto map = std::make_shared<hv::MapPainterInformation>();
        map->setDeviceSize(800, 600);
        map->forceMove(35.0, 139.0, 12);
        _container->set(hv::mapPainterInformationProvider, map);
        hold(hv::latLonPinProvider);
        hold(hv::flightMemoLatitudeProvider);
        hold(hv::flightMemoLongitudeProvider);
        // Puts one marker in first, so that the empty list checked below proves a removal.
        _container->notifier(hv::latLonPinProvider).set({hv::LatLonMapMarker{}});
        hv::displayFlightMemoMarkerOnMap(*_container, 35.5, 139.5);
        QCOMPARE(map->zoomLevel(), 12);
        QVERIFY(std::abs(map->centerLat() - 35.5) < 1e-6);
        QVERIFY(_container->read(hv::latLonPinProvider).isEmpty());
        QCOMPARE(_container->read(hv::flightMemoLatitudeProvider), std::optional<double>(35.5));
        QCOMPARE(_container->read(hv::flightMemoLongitudeProvider), std::optional<double>(139.5));
    }

    void paging_data()
    {
        QTest::addColumn<int>("memos");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("shown");
        QTest::newRow("250, page 3") << 250 << 3 << 3 << 50;
        QTest::newRow("250, page 1") << 250 << 1 << 3 << 100;
        // Pages hold 100 memos, so 250 make 3 pages with 50 on the last; page 5 is brought back to
        // 3 and shows the same 50.
        QTest::newRow("250, beyond") << 250 << 5 << 3 << 50;
        // An empty history has 0 pages, not 1.
        QTest::newRow("empty") << 0 << 1 << 0 << 0;
    }
    void paging()
    {
        QFETCH(int, memos);
        QFETCH(int, page);
        QFETCH(int, pages);
        QFETCH(int, shown);
        const QList<FlightMemo> history = pastMemos(memos);
        QCOMPARE(hv::flightMemoPageCount(history.size()), pages);
        QCOMPARE(hv::flightMemoPage(history, page).size(), shown);
        // With no pages there is no upper bound to clamp to, so page 1 of 0 stays 1. Otherwise 5
        // of 3 becomes 3, and the next line checks that 0 is raised to 1.
        QCOMPARE(hv::clampedFlightMemoPage(page, pages), pages == 0 ? page : std::min(page, pages));
        QCOMPARE(hv::clampedFlightMemoPage(0, 3), 1);
    }

    void selection()
    {
        // Ticking a page keeps the ids already chosen in their order and appends just the missing
        // one, 2, so no id appears twice.
        QCOMPARE(hv::withPageTicked({3, 1}, {1, 2, 3}, true), (QList<qint64>{3, 1, 2}));
        // Unticking removes every id of the page and leaves 9, which belongs to another page.
        QCOMPARE(hv::withPageTicked({9, 3, 1}, {1, 2, 3}, false), QList<qint64>{9});
        // Unticking a single memo removes the first match alone, so a duplicated id survives once.
        QCOMPARE(hv::withFlightMemoTicked({1, 2, 1}, 1, false), (QList<qint64>{2, 1}));
        QCOMPARE(hv::withFlightMemoTicked({2}, 5, true), (QList<qint64>{2, 5}));
    }

    // Today's memo is never listed; ticks on two pages go out in one deletion and are empty afterwards; the
    // page follows the history back into range.
    void historyDeletion()
    {
        QList<FlightMemo> stored = pastMemos(250);
        stored.prepend(memoOn(*_clock, 5000, *_base, 0, 2));
        start(stored);
        hold(hv::selectedFlightMemoIdsProvider(1));
        hold(hv::selectedFlightMemoIdsProvider(3));
        hold(hv::flightMemosMaxPageProvider);
        QCOMPARE(_container->read(hv::flightMemoHistoryProvider).size(), 250);
        QVERIFY(!_container->read(hv::flightMemoHistoryProvider).contains(stored.at(0)));
        list()->setPage(3);
        QCOMPARE(_container->read(hv::pagedFlightMemosProvider).size(), 50);
        QList<qint64> lastPage;
        for (const FlightMemo &memo : _container->read(hv::pagedFlightMemosProvider)) {
            lastPage.append(memo.flightMemoId);
        }
        list()->tickPage(3, lastPage, true);
        list()->tick(1, 1000, true);
        const QList<qint64> ids = list()->selectedIds();
        // 50 ids from page 3 and one from page 1. Page 1's id comes first although it was ticked
        // last, so the ids follow page order, not the order of ticking.
        QCOMPARE(ids.size(), 51);
        QCOMPARE(ids.at(0), 1000);
        QCOMPARE(list()->memosOf(ids).size(), 51);

        // The first 200 stored memos are today's and 199 past ones; taking out id 1000 leaves 198
        // past memos, which fill 2 pages. The list is replaced before the deletion so that the
        // history read afterwards is already the shorter one.
        QList<FlightMemo> remaining = stored.mid(0, 200);
        remaining.removeOne(stored.at(1));
        _stored->setMemos(remaining);
        awaitTask(list()->deleteMemos(ids));
        QCOMPARE(_server->deleted, QList<QList<qint64>>{ids});
        QVERIFY(_container->read(hv::selectedFlightMemoIdsProvider(1)).isEmpty());
        QVERIFY(_container->read(hv::selectedFlightMemoIdsProvider(3)).isEmpty());
        QCOMPARE(_container->read(hv::flightMemosMaxPageProvider), 2);
        // The page was set to 3 above and there are now 2, so clamping moves it to 2.
        list()->clampPage();
        QCOMPARE(_container->read(hv::flightMemosPageProvider), 2);
    }

    // A refused deletion keeps the selection and leaves the error.
    void refusedDeletion()
    {
        start(pastMemos(3));
        hold(hv::selectedFlightMemoIdsProvider(1));
        list()->tick(1, 1000, true);
        // Set after start, so loading is unaffected and just the deletion is refused.
        _server->deleteFailure = hv::test::transportFailure(hv::TransportErrorKind::badResponse);
        awaitTask(list()->deleteMemos({1000}));
        QCOMPARE(_container->read(hv::flightMemoDeletionProvider), hv::FlightMemoDeletion::refused);
        QCOMPARE(_container->read(hv::flightMemoHistoryProvider).size(), 3);
        QCOMPARE(_container->read(hv::selectedFlightMemoIdsProvider(1)), QList<qint64>{1000});
    }

    // A change of the entries under a running pick ends it: the index would name another entry (a deletion
    // before it) or turn a replacement into an append (an add from the map's pin). The pick's own write does
    // not end the next pick.
    void entriesChangedUnderAPickEndIt_data()
    {
        QTest::addColumn<bool>("removeEarlier");
        QTest::newRow("an earlier entry removed") << true;
        QTest::newRow("an entry added from the pin") << false;
    }
    void entriesChangedUnderAPickEndIt()
    {
        QFETCH(bool, removeEarlier);
        start({memoOn(*_clock, 7, *_base, 0, 4)});
        panel()->startEditing();
        panel()->pickDestination(3);
        hv::CurrentFlightMemoNotifier &today = _container->notifier(hv::currentFlightMemoNotifierProvider);
        if (removeEarlier) {
            // The entry that was at index 3 moves to 2, so the running pick's index no longer
            // names it.
            today.remove(1);
        } else {
            QVERIFY(today.addDestinationToLastCommon(u"(座標指定)"_s, 35.1, 139.1));
        }
        QCOMPARE(_container->read(hv::editingDestinationIndexProvider), std::optional<qsizetype>());
        QCOMPARE(_container->read(hv::visibleWidgetProvider).kind, hv::FlightMemoSubPage::Kind::none);
        const QStringList before = names();
        hv::RendezvousPoint point;
        point.rendezvousPointName = u"遅れた選択"_s;
        point.latitude = 35.2;
        point.longitude = 139.2;
        // A result arriving after its pick has ended must change nothing, neither replacing an
        // entry nor adding one.
        panel()->pickResult(point);
        QCOMPARE(names(), before);

        panel()->pickDestination(1);
        // This write changes the entries too and ends its own pick; the next pick, at index 2,
        // must still stand when it is read.
        panel()->pickResult(point);
        QCOMPARE(names().at(1), u"遅れた選択"_s);
        panel()->pickDestination(2);
        QCOMPARE(_container->read(hv::editingDestinationIndexProvider), std::optional<qsizetype>(2));
    }
};

// Q_OBJECT sits in a .cpp file, so the generated .moc has to be included after the class for the
// test to link.
QTEST_MAIN(TestFlightMemoPanelNotifier)
#include "tst_flight_memo_panel_notifier.moc"
