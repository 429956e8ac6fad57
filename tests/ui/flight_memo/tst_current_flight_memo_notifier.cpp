// Today's flight memo as the map's pin edits it: the stored one dated today or a new one of the base, the
// failures of its creation, the 25-entry limit and the entry edits.
#include <memory>
#include <optional>

#include <QTest>

#include "flight_memo_fakes.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"

using namespace Qt::StringLiterals;
using hv::ApiFlightMemo;
using hv::CurrentFlightMemoNotifier;
using hv::test::memoOn;

class TestCurrentFlightMemoNotifier final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::ProviderContainer> _container;
    hv::ProviderSubscription _memo;

    // The user at `base` with these stored memos; the current memo is listened to until it has settled.
    void start(std::shared_ptr<hv::Location> base, QList<hv::FlightMemo> stored)
    {
        auto memos = std::make_shared<hv::test::StoredFlightMemos>(std::move(stored));
        _container.emplace(*_clock,
                           std::vector<hv::ProviderOverride>{hv::flightMemosServiceProvider.overrideWith(
                               [memos](hv::Ref) -> std::shared_ptr<hv::FlightMemosService> { return memos; })});
        _container->set(hv::loginUserProvider, hv::test::userAt(u"heli_cs"_s, std::move(base)));
        _memo = _container->listen(
            hv::currentFlightMemoNotifierProvider, [](const ApiFlightMemo &, const ApiFlightMemo &) {},
            [](const std::exception_ptr &) {});
        QTRY_VERIFY(!_container->read(hv::storedFlightMemosProvider).isLoading());
    }
    CurrentFlightMemoNotifier &notifier() { return _container->notifier(hv::currentFlightMemoNotifierProvider); }
    bool creatable()
    {
        try {
            (void)_container->read(hv::currentFlightMemoNotifierProvider);
            return true;
        } catch (...) {
            return false;
        }
    }

private slots:
    void init()
    {
        _app.emplace();
        _clock.emplace();
    }

    void cleanup()
    {
        _memo = {};
        _container.reset();
        _clock.reset();
        _app.reset();
    }

    // Which memo is today's, in the local time zone; a new one is dated local midnight of today and carries
    // the base; without a base, or for a base without speed while nothing stored is today's, there is none.
    void todaysMemo_data()
    {
        QTest::addColumn<bool>("hasBase");
        QTest::addColumn<bool>("baseHasSpeed");
        QTest::addColumn<QList<int>>("storedDays");
        QTest::addColumn<std::optional<qint64>>("memoId");
        QTest::addColumn<bool>("created");

        QTest::newRow("stored today") << true << true << QList<int>{0, -1} << std::optional<qint64>(10) << true;
        QTest::newRow("only yesterday's") << true << true << QList<int>{-1} << std::optional<qint64>() << true;
        QTest::newRow("nothing stored") << true << true << QList<int>{} << std::optional<qint64>() << true;
        QTest::newRow("base without speed, stored today")
            << true << false << QList<int>{0} << std::optional<qint64>(10) << true;
        QTest::newRow("base without speed, nothing today")
            << true << false << QList<int>{-1} << std::optional<qint64>() << false;
        QTest::newRow("no base") << false << true << QList<int>{} << std::optional<qint64>() << false;
    }

    void todaysMemo()
    {
        QFETCH(bool, hasBase);
        QFETCH(bool, baseHasSpeed);
        QFETCH(QList<int>, storedDays);
        QFETCH(std::optional<qint64>, memoId);
        QFETCH(bool, created);
        const auto base = hv::test::baseOne(baseHasSpeed);
        QList<hv::FlightMemo> stored;
        for (const int days : storedDays) {
            stored.append(memoOn(*_clock, 10 - stored.size(), *base, days, 2));
        }
        // Another base's memo of today is never this user's.
        auto other = hv::test::baseOne();
        other->locationId = 2;
        stored.append(memoOn(*_clock, 99, *other, 0, 3));
        start(hasBase ? base : nullptr, stored);
        QCOMPARE(creatable(), created);
        if (!created) {
            return;
        }
        const ApiFlightMemo &memo = notifier().state();
        QCOMPARE(memo.flightMemoId, memoId);
        QCOMPARE(memo.location.locationId, 1);
        QCOMPARE(memo.takeoffDate.toLocalTime(), QDateTime(_clock->now().toLocalTime().date(), QTime(0, 0)));
        QCOMPARE(memo.destinations.size(), memoId ? 2 : 0);
    }

    // 24 entries take one more; 25 refuse and stay as they were. An index equal to the count appends, 0
    // replaces the departure entry; cancel restores the memo as created.
    void entries()
    {
        const auto base = hv::test::baseOne();
        start(base, {memoOn(*_clock, 7, *base, 0, 24)});
        const ApiFlightMemo created = notifier().state();
        QVERIFY(notifier().addDestinationToLastCommon(u"(座標指定)"_s, 35.5, 139.5));
        QCOMPARE(notifier().state().destinations.size(), 25);
        QCOMPARE(notifier().state().destinations.at(24).rendezvousPointName, u"(座標指定)"_s);
        const ApiFlightMemo full = notifier().state();
        QVERIFY(!notifier().addDestinationToLastCommon(u"もう一つ"_s, 1, 2));
        QCOMPARE(notifier().state().destinations, full.destinations);

        notifier().updateDestinationCommon(0, u"出発"_s, 1, 2);
        QCOMPARE(notifier().state().destinations.at(0),
                 (hv::Destination{.rendezvousPointName = u"出発"_s, .latitude = 1, .longitude = 2}));
        notifier().updateDestinationCommon(25, u"末尾"_s, 3, 4);
        QCOMPARE(notifier().state().destinations.size(), 26);
        notifier().canceled();
        QCOMPARE(notifier().state().destinations, created.destinations);
    }
};

QTEST_MAIN(TestCurrentFlightMemoNotifier)
#include "tst_current_flight_memo_notifier.moc"
