// The rendezvous-point detail's memo button: when it is offered, and what adding the point to today's memo
// does to the memo and the notification.
#include <memory>
#include <optional>

#include <QTest>

#include "../flight_memo/flight_memo_fakes.h"
#include "state/connectivity_state.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/flight_memo_repository_fake.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/rendezvous_point/detail_rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;
using hv::ApiFlightMemo;
using hv::DetailRendezvousPointPageType;
using hv::RendezvousPoint;

// Tests the notifier without any page. start() sets up the conditions, detail() acts on them, and
// the results are read from the current memo in the container and from the fake repository.
class TestDetailRendezvousPointNotifier final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::ProviderContainer> _container;
    // Keeps the current memo's provider listened to for the whole test; cleanup() releases it
    // before the container.
    hv::ProviderSubscription _memo;
    // Shared with the container's override, so the test sees the saves the code under test makes.
    std::shared_ptr<hv::test::FakeFlightMemoRepository> _server;

    // A signed-in user of `role` at base 1 (none: no base) with today's memo holding `entries` destinations.
    void start(const QString &role, bool online, std::shared_ptr<hv::Location> base, int entries = -1)
    {
        QList<hv::FlightMemo> stored;
        // The default of -1 stores no memo at all, while 0 would store one without destinations. A
        // memo needs a base to belong to, so without one nothing is stored either.
        if (entries >= 0 && base) {
            stored << hv::test::memoOn(*_clock, 5, *base, 0, entries);
        }
        // The overrides below capture shared pointers by value, so the fakes live as long as the
        // container needs them.
        auto memos = std::make_shared<hv::test::StoredFlightMemos>(std::move(stored));
        _server = std::make_shared<hv::test::FakeFlightMemoRepository>();
        _container.emplace(
            *_clock,
            std::vector<hv::ProviderOverride>{
                hv::flightMemosServiceProvider.overrideWith(
                    [memos](hv::Ref) -> std::shared_ptr<hv::FlightMemosService> { return memos; }),
                hv::flightMemoRepositoryProvider.overrideWith(
                    [server = _server](hv::Ref) -> std::shared_ptr<hv::FlightMemoRepository> { return server; })});
        // Connectivity and user are set before the current memo is first listened to, so it starts
        // out from the right role and base.
        _container->set(hv::connectivityResultProvider,
                        online ? hv::ConnectivityResult::wifi : hv::ConnectivityResult::none);
        // `base` is moved away here, so everything that reads it has to come earlier.
        _container->set(hv::loginUserProvider, hv::test::userAt(role, std::move(base)));
        // The callback does nothing; what counts is the subscription.
        _memo = _container->listen(hv::currentFlightMemoNotifierProvider,
                                   [](const std::optional<ApiFlightMemo> &, const std::optional<ApiFlightMemo> &) {});
        // The stored memos load asynchronously, and adding a point before that would not see them.
        // On a timeout the macro leaves start() only: the failure is recorded, but the calling
        // test goes on.
        QTRY_VERIFY(!_container->read(hv::flightMemosNotifierProvider).isLoading());
    }

    hv::DetailRendezvousPointNotifier &detail() { return *_container->read(hv::detailRendezvousPointNotifierProvider); }
    QStringList destinations()
    {
        // One string for each destination, name, latitude and longitude, as in "河川敷 35.5 139.5",
        // so a single comparison covers order and values. The memo must exist, since it is read
        // without a check.
        QStringList names;
        const auto memo = _container->read(hv::currentFlightMemoNotifierProvider);
        for (const auto &d : memo->destinations) {
            names << u"%1 %2 %3"_s.arg(d.rendezvousPointName).arg(d.latitude).arg(d.longitude);
        }
        return names;
    }

private slots:
    void init()
    {
        _app.emplace();
        // The fixed time decides which day is today, both for the container and for the memo that
        // start() stores.
        _clock.emplace(QDateTime(QDate(2025, 5, 15), QTime(9, 30)));
    }
    void cleanup()
    {
        // Torn down in the reverse order of use: the subscription, the container it belongs to,
        // the clock, and the application fixture last.
        _memo = {};
        _container.reset();
        _clock.reset();
        _app.reset();
    }

    // The first row meets all the conditions and is the only one that shows the button. Each other
    // row changes one thing, so a failing row names the condition that was lost.
    void theButtonIsForCsOnlineFromTheMap_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("online");
        QTest::addColumn<DetailRendezvousPointPageType>("type");
        QTest::addColumn<bool>("withSpeed");
        QTest::addColumn<bool>("shown");
        const auto map = DetailRendezvousPointPageType::mainPage;
        QTest::newRow("cs online, map") << u"heli_cs"_s << true << map << true << true;
        QTest::newRow("cs offline") << u"heli_cs"_s << false << map << true << false;
        QTest::newRow("cs online, management list")
            << u"heli_cs"_s << true << DetailRendezvousPointPageType::rpPage << true << false;
        QTest::newRow("general") << u"heli_general"_s << true << map << true << false;
        QTest::newRow("dataAdmin") << u"heli_data_admin"_s << true << map << true << false;
        QTest::newRow("systemAdmin") << u"heli_system_admin"_s << true << map << true << false;
        QTest::newRow("emergency") << u"heli_emergency"_s << true << map << true << false;
        QTest::newRow("memo failed: base without speed") << u"heli_cs"_s << true << map << false << false;
    }

    void theButtonIsForCsOnlineFromTheMap()
    {
        QFETCH(QString, role);
        QFETCH(bool, online);
        QFETCH(DetailRendezvousPointPageType, type);
        QFETCH(bool, withSpeed);
        QFETCH(bool, shown);
        start(role, online, hv::test::baseOne(withSpeed));
        // Only the page type is passed in; role, connectivity and base are read from the
        // container.
        QCOMPARE(detail().shouldShowAddDestinationButton(type), shown);
    }

    // An empty memo gets the base's hospital first, then the point; the memo is sent either way.
    void anEmptyMemoGetsTheBaseFirst()
    {
        // No memo is stored here, so the point goes into a new one and the save arrives as a post.
        start(u"heli_cs"_s, true, hv::test::baseOne());
        const auto notice = detail().addToFlightMemo(
            RendezvousPoint{.rendezvousPointName = u"河川敷"_s, .latitude = 35.5, .longitude = 139.5});
        QCOMPARE(notice.text, u"運航情報の末尾に\n河川敷\nを追加しました"_s);
        QVERIFY(!notice.isError);
        QCOMPARE(destinations(), (QStringList{u"基地病院1 35.66 139.32"_s, u"河川敷 35.5 139.5"_s}));
        // The memo changes at once, but the save is sent later, so it is waited for.
        QTRY_COMPARE(_server->posted.size(), 1);
    }

    // A full memo takes nothing: the save that follows has nothing to send.
    void aFullMemoSendsNothing()
    {
        // The memo already holds the maximum number of destinations, so neither the point nor the
        // base can be added.
        start(u"heli_cs"_s, true, hv::test::baseOne(), hv::kMaxFlightMemoEntries);
        const auto notice = detail().addToFlightMemo(
            RendezvousPoint{.rendezvousPointName = u"河川敷"_s, .latitude = 35.5, .longitude = 139.5});
        QCOMPARE(notice.text, u"運航情報の登録に\n失敗しました\n１日の登録上限値を\n超えています"_s);
        QVERIFY(notice.isError);
        QCOMPARE(destinations().size(), hv::kMaxFlightMemoEntries);
        // Lets a save that was queued for the event loop run before the test checks that none was
        // sent.
        QCoreApplication::processEvents();
        QCOMPARE(_server->saves.size(), 0);
    }
};

QTEST_MAIN(TestDetailRendezvousPointNotifier)
#include "tst_detail_rendezvous_point_notifier.moc"
