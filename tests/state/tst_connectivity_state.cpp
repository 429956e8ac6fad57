/*
 * Checks how ConnectivityBinder carries the events of a connectivity source into
 * connectivityResultProvider, and how onlineStateProvider derives a bool from that result. The
 * source delivers its initial state on an event-loop turn, while a later change() reaches the
 * providers before it returns. The binder is declared after the source and the container it refers
 * to, so it is destroyed before them.
 */
#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QTest>

#include "state/connectivity_state.h"
#include "state/provider.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"

using hv::ConnectivityBinder;
using hv::ConnectivityResult;
using hv::test::FakeConnectivitySource;
using Results = QList<ConnectivityResult>;

namespace {

void turn()
{
    QCoreApplication::processEvents();
}

} // namespace

class TestConnectivityState final : public QObject
{
    Q_OBJECT

private slots:
    // Offline until the first event, which is the source's current state and comes without any change.
    void firstEventArrivesWithoutAChange()
    {
        hv::ProviderContainer container(_clock);
        FakeConnectivitySource source({ConnectivityResult::ethernet});
        const ConnectivityBinder binder(source, container);
        QVERIFY(!container.read(hv::onlineStateProvider));
        turn();
        QCOMPARE(container.read(hv::connectivityResultProvider), ConnectivityResult::ethernet);
        QVERIFY(container.read(hv::onlineStateProvider));
    }

    void firstResultOfEachEventCounts_data()
    {
        QTest::addColumn<Results>("event");
        QTest::addColumn<ConnectivityResult>("result");
        QTest::addColumn<bool>("online");
        // Only the first entry decides: the wifi that follows does not make this online.
        QTest::newRow("none first") << Results{ConnectivityResult::none, ConnectivityResult::wifi}
                                    << ConnectivityResult::none << false;
        QTest::newRow("wifi") << Results{ConnectivityResult::wifi} << ConnectivityResult::wifi << true;
        QTest::newRow("mobile first") << Results{ConnectivityResult::mobile, ConnectivityResult::none}
                                      << ConnectivityResult::mobile << true;
        QTest::newRow("other") << Results{ConnectivityResult::other} << ConnectivityResult::other << true;
        // An event without entries counts as none, so it turns the online state off.
        QTest::newRow("empty event") << Results{} << ConnectivityResult::none << false;
    }

    void firstResultOfEachEventCounts()
    {
        QFETCH(Results, event);
        QFETCH(ConnectivityResult, result);
        QFETCH(bool, online);
        hv::ProviderContainer container(_clock);
        FakeConnectivitySource source({ConnectivityResult::ethernet});
        const ConnectivityBinder binder(source, container);
        // Delivers the initial ethernet event, so each row starts online and an offline result is
        // a real change.
        turn();
        source.change(event);
        QCOMPARE(container.read(hv::connectivityResultProvider), result);
        QCOMPARE(container.read(hv::onlineStateProvider), online);
    }

    void onlineStateNotifiesOnlyWhenItFlips()
    {
        hv::ProviderContainer container(_clock);
        std::vector<std::pair<bool, bool>> changes;
        const auto subscription = container.listen(
            hv::onlineStateProvider, [&changes](bool prev, bool next) { changes.emplace_back(prev, next); });
        // Five sets give three flips: wifi turns false to true, ethernet keeps true, the first
        // none turns it to false, the second changes nothing, and mobile turns it to true again.
        for (const ConnectivityResult next :
             {ConnectivityResult::wifi, ConnectivityResult::ethernet, ConnectivityResult::none,
              ConnectivityResult::none, ConnectivityResult::mobile}) {
            container.set(hv::connectivityResultProvider, next);
        }
        QCOMPARE(changes, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}, {false, true}}));
    }

    void destroyingTheBinderEndsTheSubscription()
    {
        hv::ProviderContainer container(_clock);
        FakeConnectivitySource source({ConnectivityResult::wifi});
        auto binder = std::make_unique<ConnectivityBinder>(source, container);
        // The wifi event has to arrive while the binder lives; the value still being wifi at the
        // end then shows that the later none was ignored.
        turn();
        binder.reset();
        source.change({ConnectivityResult::none});
        QCOMPARE(container.read(hv::connectivityResultProvider), ConnectivityResult::wifi);
    }

private:
    // Outlives the containers, which are locals of the test methods.
    hv::test::FakeClock _clock;
};

QTEST_GUILESS_MAIN(TestConnectivityState)
#include "tst_connectivity_state.moc"
