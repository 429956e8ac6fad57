/*
 * Tests how network state is turned into connectivity results and how subscribers receive them. A
 * table drives the pure mapping, a fake source drives the order and end of delivery, and the
 * platform source is asked only for its first event, since the machine's real network is unknown.
 * Subscriptions go through one helper that logs each event in a list, and the first event needs a
 * running event loop to arrive.
 */
#include <QTest>

#include "platform/qt_connectivity_source.h"
#include "support/fake_connectivity_source.h"

using hv::ConnectivityResult;
using hv::QtConnectivitySource;
using hv::test::FakeConnectivitySource;
using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;
using Events = QList<QList<ConnectivityResult>>;

namespace {

// Keeps a reference to the events list, so the list must outlive any delivery. The subscription
// ends when the context is destroyed or the returned connection is disconnected.
QMetaObject::Connection record(hv::ConnectivitySource &source, QObject &context, Events &events)
{
    return source.subscribe(&context, [&events](const QList<ConnectivityResult> &results) { events.append(results); });
}

} // namespace

class TestConnectivitySource final : public QObject
{
    Q_OBJECT

private slots:
    void resultOf_data()
    {
        QTest::addColumn<Reachability>("reachability");
        QTest::addColumn<Medium>("medium");
        QTest::addColumn<ConnectivityResult>("expected");
        // Reachability is decided first: a disconnected device gives none even though its medium
        // is still reported as WiFi.
        QTest::newRow("disconnected wifi") << Reachability::Disconnected << Medium::WiFi << ConnectivityResult::none;
        // The medium is ignored here too: with reachability unknown, Ethernet gives other, not
        // ethernet.
        QTest::newRow("unknown reachability") << Reachability::Unknown << Medium::Ethernet << ConnectivityResult::other;
        QTest::newRow("wifi") << Reachability::Online << Medium::WiFi << ConnectivityResult::wifi;
        QTest::newRow("ethernet") << Reachability::Online << Medium::Ethernet << ConnectivityResult::ethernet;
        QTest::newRow("cellular") << Reachability::Online << Medium::Cellular << ConnectivityResult::mobile;
        QTest::newRow("bluetooth") << Reachability::Online << Medium::Bluetooth << ConnectivityResult::other;
        QTest::newRow("glib: online, medium unknown")
            << Reachability::Online << Medium::Unknown << ConnectivityResult::other;
        // A network that reaches only the local net or the site still counts as connected and is
        // reported by its medium.
        QTest::newRow("local network") << Reachability::Local << Medium::WiFi << ConnectivityResult::wifi;
        QTest::newRow("site network") << Reachability::Site << Medium::Ethernet << ConnectivityResult::ethernet;
    }

    void resultOf()
    {
        QFETCH(Reachability, reachability);
        QFETCH(Medium, medium);
        QFETCH(ConnectivityResult, expected);
        QCOMPARE(QtConnectivitySource::resultOf(reachability, medium), expected);
    }

    // The platform sends nothing for a network that never changes, so the state so far comes first, after the
    // subscriber has finished subscribing.
    void firstEventIsCurrentStateThenChanges()
    {
        FakeConnectivitySource source({ConnectivityResult::ethernet});
        QObject context;
        Events events;
        record(source, context, events);
        // Nothing may arrive during subscribe() itself; the first event comes once QTRY_COMPARE
        // below runs the event loop.
        QVERIFY(events.isEmpty());
        QTRY_COMPARE(events, Events{{ConnectivityResult::ethernet}});

        source.change({ConnectivityResult::none, ConnectivityResult::wifi});
        // Compared without running the event loop, so a change has to reach subscribers before
        // change() returns. Both results arrive together as one event, not as two.
        QCOMPARE(events,
                 (Events{{ConnectivityResult::ethernet}, {ConnectivityResult::none, ConnectivityResult::wifi}}));
    }

    // Also the first event, which is still queued when the subscription ends.
    void endedSubscriptionGetsNothing_data()
    {
        QTest::addColumn<bool>("byDestroyingContext");
        QTest::newRow("disconnected") << false;
        QTest::newRow("context destroyed") << true;
    }

    void endedSubscriptionGetsNothing()
    {
        QFETCH(bool, byDestroyingContext);
        FakeConnectivitySource source;
        Events events;
        auto context = std::make_unique<QObject>();
        // The event loop has not run yet, so the subscription ends below while its first event is
        // still waiting.
        const auto connection = record(source, *context, events);
        if (byDestroyingContext) {
            context.reset();
        } else {
            QObject::disconnect(connection);
        }
        source.change({ConnectivityResult::mobile});
        // Gives the queued first event its chance to be delivered; without this the list would be
        // empty whether or not the event had been dropped.
        QCoreApplication::processEvents();
        QVERIFY(events.isEmpty());
    }

    // Without NetworkManager on a system bus the glib backend answers; either way a first event arrives.
    void platformSourceDeliversFirstEvent()
    {
        QtConnectivitySource source;
        QObject context;
        Events events;
        record(source, context, events);
        QTRY_COMPARE(events.size(), 1);
        // The actual result depends on the machine, so the event is compared with the source's own
        // current state and only has to be non-empty.
        QCOMPARE(events.first(), source.current());
        QVERIFY(!events.first().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConnectivitySource)
#include "tst_connectivity_source.moc"
