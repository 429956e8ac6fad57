// Change announcements: a bump reloads each provider that watches the announcement once, whatever kind of
// provider it is; another kind's bump reloads nothing; the whole database's bump reaches every kind; and an
// announcement nobody watches keeps no provider alive.
#include <array>

#include <QTest>

#include <qcoro/qcorotask.h>

#include "state/change_announcements.h"
#include "state/provider.h"
#include "support/await_provider.h"
#include "support/fake_clock.h"

using hv::ChangeAnnouncement;
using hv::ProviderContainer;
using hv::ProviderSubscription;
using hv::Ref;
using hv::test::awaitProvider;

namespace {

const std::array<const ChangeAnnouncement *, 3> kAnnouncements{
    &hv::rendezvousPointsChangedProvider, &hv::cautionsChangedProvider, &hv::localDbChangedProvider};
enum Kind { rendezvousPoints, cautions, localDb };

QCoro::Task<int> ready(int value)
{
    co_return value;
}

// What a screen's list or a stored collection would be; each test builds it over one announcement.
constexpr hv::Provider<int> listProvider{[](Ref) { return 0; }, hv::ProviderLifetime::autoDispose};
constexpr hv::FutureProvider<int> storedProvider{[](Ref) { return ready(0); }};

} // namespace

class TestChangeAnnouncements final : public QObject
{
    Q_OBJECT

private slots:
    void aBumpReloadsEachWatcherOnce_data()
    {
        QTest::addColumn<int>("watched");
        QTest::addColumn<int>("bumped");
        QTest::addColumn<int>("reloads");
        QTest::newRow("its own kind") << int(rendezvousPoints) << int(rendezvousPoints) << 1;
        QTest::newRow("another kind") << int(rendezvousPoints) << int(cautions) << 0;
        QTest::newRow("the whole database reaches every kind") << int(cautions) << int(localDb) << 1;
        QTest::newRow("the whole database") << int(localDb) << int(localDb) << 1;
        QTest::newRow("a kind leaves the whole database's watchers") << int(localDb) << int(cautions) << 0;
    }

    void aBumpReloadsEachWatcherOnce()
    {
        QFETCH(int, watched);
        QFETCH(int, bumped);
        QFETCH(int, reloads);
        const ChangeAnnouncement *announcement = kAnnouncements.at(watched);
        int listBuilds = 0;
        int storedBuilds = 0;
        ProviderContainer container(_clock, {listProvider.overrideWith([&listBuilds, announcement](Ref ref) {
                                                 ref.watch(*announcement);
                                                 return ++listBuilds;
                                             }),
                                             storedProvider.overrideWith([&storedBuilds, announcement](Ref ref) {
                                                 ref.watch(*announcement);
                                                 return ready(++storedBuilds);
                                             })});
        // Two listeners of the list: still one build per bump.
        int heard = 0;
        const ProviderSubscription first = container.listen(listProvider, [&heard](int, int) { ++heard; });
        const ProviderSubscription second = container.listen(listProvider, [](int, int) {});
        QCOMPARE(awaitProvider(container, storedProvider), 1);

        hv::announceChange(container, *kAnnouncements.at(bumped));

        QCOMPARE(listBuilds, 1 + reloads);
        QCOMPARE(heard, reloads);
        QCOMPARE(awaitProvider(container, storedProvider), 1 + reloads);
        QCOMPARE(storedBuilds, 1 + reloads);
    }

    void anAnnouncementNobodyWatchesKeepsNoProviderAlive()
    {
        int builds = 0;
        ProviderContainer container(_clock, {listProvider.overrideWith([&builds](Ref ref) {
                                        ref.watch(hv::rendezvousPointsChangedProvider);
                                        return ++builds;
                                    })});
        // A bump that nobody hears leaves nothing behind.
        hv::announceChange(container, hv::rendezvousPointsChangedProvider);
        QVERIFY(!container.exists(hv::rendezvousPointsChangedProvider));

        {
            const ProviderSubscription screen = container.listen(listProvider, [](int, int) {});
            QVERIFY(container.exists(hv::rendezvousPointsChangedProvider));
        }
        // The watcher goes with its last listener although the announcement it watched was there, and the
        // announcement goes with its last watcher.
        QTRY_VERIFY(!container.exists(listProvider));
        QTRY_VERIFY(!container.exists(hv::rendezvousPointsChangedProvider));
        hv::announceChange(container, hv::rendezvousPointsChangedProvider);
        QVERIFY(!container.exists(listProvider));
        QCOMPARE(builds, 1);
    }

private:
    hv::test::FakeClock _clock;
};

QTEST_GUILESS_MAIN(TestChangeAnnouncements)
#include "tst_change_announcements.moc"
