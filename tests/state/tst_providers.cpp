/*
 * Checks the synchronous side of the provider container: change notifications, failed builds,
 * notifiers, invalidation, automatic disposal, overrides and families. The providers are constants
 * that describe a build, while each test's container holds the values built from them. Tests drive
 * it with set, invalidate and closed subscriptions, and record what listeners hear. Changes and
 * failures reach listeners before set or invalidate returns, but automatic disposal waits for an
 * event-loop turn. Probes and counters captured by overrides are declared before the container, so
 * they outlive it.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include "state/provider.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"

using namespace Qt::StringLiterals;
using hv::Ref;

// A session-like notifier: its state is replaced, never changed in place, so listeners hear of every new
// object, even an equal one.
struct Account {
    QString userId;
};

class AccountNotifier final : public hv::Notifier<std::shared_ptr<const Account>>
{
    Q_OBJECT

public:
    explicit AccountNotifier(std::shared_ptr<const Account> initial = nullptr) : Notifier(std::move(initial)) {}

    // Allocates a new object on each call. Shared pointers compare by address, so signing in twice
    // with the same ID is still a change, whereas a second signOut compares null with null and is
    // not.
    void signIn(const QString &userId) { setState(std::make_shared<const Account>(Account{userId})); }
    void signOut() { setState(nullptr); }
};

// Built with its Ref, as notifiers that read other providers are.
class MirrorNotifier final : public hv::Notifier<int>
{
    Q_OBJECT

public:
    // Defined further down because it reads counterProvider, which is declared after this class.
    explicit MirrorNotifier(Ref ref);

    // Lets a test check whether the build that made this notifier is still mounted.
    const Ref &ref() const { return _ref; }

private:
    Ref _ref;
};

namespace {

enum class Link { none, wifi, ethernet };

constexpr hv::StateProvider<Link> linkProvider{[](Ref) { return Link::none; }};
// Moving from wifi to ethernet rebuilds this to the same value, true, so its listeners hear
// nothing.
constexpr hv::Provider<bool> onlineProvider{[](Ref ref) { return ref.watch(linkProvider) != Link::none; }};

constexpr hv::StateProvider<int> counterProvider{[](Ref) { return 0; }};
constexpr hv::Provider<int> doubledProvider{[](Ref ref) { return ref.watch(counterProvider) * 2; }};
constexpr hv::Provider<int> tripledProvider{[](Ref ref) { return ref.watch(counterProvider) * 3; }};
// Depends on the counter along two paths, so an update that published too early would show one new
// and one old number.
constexpr hv::Provider<std::pair<int, int>> bothProvider{
    [](Ref ref) { return std::pair(ref.watch(doubledProvider), ref.watch(tripledProvider)); }};

// Fails while the counter is negative.
int tenfold(int counter)
{
    if (counter < 0) {
        throw std::runtime_error("negative counter");
    }
    return counter * 10;
}
constexpr hv::Provider<int> tenfoldProvider{[](Ref ref) { return tenfold(ref.watch(counterProvider)); }};
// Reads the counter without watching it, so a new counter has no effect here until the provider is
// invalidated.
constexpr hv::Provider<int> tenfoldOnInvalidateProvider{[](Ref ref) { return tenfold(ref.read(counterProvider)); }};
// Passes on both the value and the failure of the provider it watches.
constexpr hv::Provider<int> tenfoldWatcherProvider{[](Ref ref) { return ref.watch(tenfoldProvider); }};
// Its state comes from a build that can fail, yet it can also be set directly, even after a
// failure.
constexpr hv::StateProvider<int> tenfoldStateProvider{[](Ref ref) { return tenfold(ref.watch(counterProvider)); }};

constexpr hv::Provider<int> keptProvider{[](Ref) { return 0; }};
constexpr hv::Provider<int> plusOneProvider{[](Ref ref) { return ref.watch(keptProvider) + 1; }};
constexpr hv::Provider<int> disposableProvider{[](Ref) { return 0; }, hv::ProviderLifetime::autoDispose};
// Watching keeps disposableProvider alive for as long as this provider itself lives.
constexpr hv::Provider<int> watcherProvider{[](Ref ref) { return ref.watch(disposableProvider); },
                                            hv::ProviderLifetime::autoDispose};

constexpr hv::NotifierProvider<AccountNotifier> accountProvider;
constexpr hv::NotifierProvider<MirrorNotifier> mirrorProvider;
constexpr hv::NotifierProvider<AccountNotifier> screenAccountProvider{hv::ProviderLifetime::autoDispose};

struct Filter {
    int minimum = 0;
};

constexpr hv::ProviderFamily<qsizetype, QString> lengthProvider{[](Ref, QString text) { return text.size(); }};
// Keyed by the pointer and not by the filter's content; null is a valid key and gives -1.
constexpr hv::ProviderFamily<int, std::shared_ptr<const Filter>> filteredProvider{
    [](Ref, std::shared_ptr<const Filter> filter) { return filter ? filter->minimum : -1; }};

// Counts the builds and disposals of one int provider and keeps the Ref of its latest build.
struct Probe {
    int builds = 0;
    int disposals = 0;
    std::optional<Ref> ref;

    // The override captures this, so a Probe must stay in place while its container lives. The
    // value is the build number, so a read tells which build it came from: 1 for the first, 2
    // after a rebuild.
    hv::ProviderOverride on(const hv::Provider<int> &provider)
    {
        return provider.overrideWith([this](Ref built) {
            ++builds;
            // Registered anew in each build, so an invalidation counts as a disposal just as
            // automatic disposal does.
            built.onDispose([this] { ++disposals; });
            ref = built;
            return builds;
        });
    }
};

// One event-loop turn.
void turn()
{
    QCoreApplication::processEvents();
}

template <class V>
auto recordInto(std::vector<std::pair<V, V>> &changes)
{
    return [&changes](const V &prev, const V &next) { changes.emplace_back(prev, next); };
}

// Records what a listener hears: "prev>next" for a change, "error" for a failed build whose error is the one
// reading the provider rethrows.
template <class P>
hv::ProviderSubscription hear(hv::ProviderContainer &container, const P &provider, QStringList &events)
{
    return container.listen(
        provider, [&events](int prev, int next) { events.append(u"%1>%2"_s.arg(prev).arg(next)); },
        [&container, &provider, &events](const std::exception_ptr &error) {
            // Stays null if the read does not throw; the comparison then fails and "another error"
            // is recorded.
            std::exception_ptr rethrown;
            try {
                container.read(provider);
            } catch (...) {
                rethrown = std::current_exception();
            }
            events.append(error && rethrown == error ? u"error"_s : u"another error"_s);
        });
}

} // namespace

// The base class is initialised before _ref, so the Ref is still intact when the counter is read
// and is moved only afterwards. As a plain read it records no dependency: a later counter change
// does not replace the notifier.
MirrorNotifier::MirrorNotifier(Ref ref) : Notifier(ref.read(counterProvider)), _ref(std::move(ref)) {}

class TestProviders final : public QObject
{
    Q_OBJECT

private slots:
    void listenGetsEachChangeInOrderNeverTheInitialValue()
    {
        hv::ProviderContainer container(_clock);
        std::vector<std::pair<int, int>> changes;
        const auto subscription = container.listen(counterProvider, recordInto(changes));
        // The repeated 2 equals the current value and causes no notification, so four sets give
        // three changes.
        for (const int value : {1, 2, 2, 3}) {
            container.set(counterProvider, value);
        }
        QCOMPARE(changes, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));
    }

    void aChangeMadeByAListenerReachesEveryListenerInOrder()
    {
        hv::ProviderContainer container(_clock);
        // Sets the counter again while the change from 0 to 1 is still being delivered. The new
        // change has to wait its turn; if it were delivered at once, the second listener would
        // hear 1 to 2 before 0 to 1.
        const auto first = container.listen(counterProvider, [&container](int, int next) {
            if (next == 1) {
                container.set(counterProvider, 2);
            }
        });
        std::vector<std::pair<int, int>> changes;
        const auto second = container.listen(counterProvider, recordInto(changes));
        container.set(counterProvider, 1);
        QCOMPARE(changes, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
        QCOMPARE(container.read(counterProvider), 2);
    }

    void derivedValueNotifiesOnlyWhenItFlips()
    {
        hv::ProviderContainer container(_clock);
        std::vector<std::pair<bool, bool>> changes;
        const auto subscription = container.listen(onlineProvider, recordInto(changes));
        // Of the five sets, ethernet after wifi and the repeated none leave the derived bool as it
        // was, so three flips remain.
        for (const Link link : {Link::wifi, Link::ethernet, Link::none, Link::none, Link::wifi}) {
            container.set(linkProvider, link);
        }
        QCOMPARE(changes, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}, {false, true}}));
    }

    void watchersNeverSeeAMixOfOldAndNewValues()
    {
        hv::ProviderContainer container(_clock);
        std::vector<std::pair<int, int>> seen;
        const auto subscription =
            container.listen(bothProvider, [&seen](const auto &, const auto &next) { seen.push_back(next); });
        container.set(counterProvider, 1);
        container.set(counterProvider, 2);
        // Each set gives exactly one notification with both halves updated: counter 1 gives (2, 3)
        // and counter 2 gives (4, 6), with nothing like (2, 0) in between.
        QCOMPARE(seen, (std::vector<std::pair<int, int>>{{2, 3}, {4, 6}}));
    }

    void listenersHearAFailedBuildAndTheRecovery_data()
    {
        QTest::addColumn<QString>("rebuild");
        QTest::addColumn<int>("initial");
        QTest::addColumn<QList<int>>("counters"); // a negative counter fails the build
        QTest::addColumn<QStringList>("heard");
        for (const QString &rebuild : {u"watch"_s, u"invalidate"_s, u"watched provider"_s}) {
            // Fills the first column, so each row below adds only the other three.
            const auto row = [&rebuild](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", qPrintable(rebuild), name) << rebuild;
            };
            // Counter 1 gives 0>10, -1 fails, and 2 gives 10>20: the previous value after a
            // failure is the last one that was built.
            row("fails then recovers") << 0 << QList{1, -1, 2} << QStringList{u"0>10"_s, u"error"_s, u"10>20"_s};
            // A recovery is heard even when the value equals the one before the failure.
            row("recovers to the value before") << 1 << QList{-1, 1} << QStringList{u"error"_s, u"10>10"_s};
            // Each failed build is heard, also when the previous build had failed as well.
            row("fails twice") << 0 << QList{-1, -2, 3} << QStringList{u"error"_s, u"error"_s, u"0>30"_s};
            // The failure of the first build, made by listening, is not reported. With no earlier
            // value to give, the recovery passes the new one as both: 40>40.
            row("recovers from a failed first build") << -1 << QList{4} << QStringList{u"40>40"_s};
        }
    }

    void listenersHearAFailedBuildAndTheRecovery()
    {
        QFETCH(QString, rebuild);
        QFETCH(int, initial);
        QFETCH(QList<int>, counters);
        QFETCH(QStringList, heard);
        hv::ProviderContainer container(_clock);
        // Set before listening, so it decides the outcome of the first build and is not itself
        // heard.
        container.set(counterProvider, initial);
        const hv::Provider<int> &provider = rebuild == u"invalidate" ? tenfoldOnInvalidateProvider
                                            : rebuild == u"watch"    ? tenfoldProvider
                                                                     : tenfoldWatcherProvider;
        QStringList events;
        const auto subscription = hear(container, provider, events);
        for (const int counter : counters) {
            container.set(counterProvider, counter);
            // This variant does not watch the counter, so only the invalidation makes it build
            // with the new number.
            if (rebuild == u"invalidate") {
                container.invalidate(provider);
            }
        }
        QCOMPARE(events, heard);
        QCOMPARE(container.read(provider), counters.last() * 10);
    }

    void notifierListenersHearAFailedBuildAndTheRecovery()
    {
        hv::ProviderContainer container(_clock, {mirrorProvider.overrideWith([](Ref ref) {
                                            // Called only for its exception on a negative counter;
                                            // the result is dropped, and the notifier's state is
                                            // the counter itself, not ten times it.
                                            tenfold(ref.read(counterProvider));
                                            return std::make_unique<MirrorNotifier>(ref);
                                        })});
        container.set(counterProvider, 5);
        QStringList events;
        const auto subscription = hear(container, mirrorProvider, events);
        for (const int counter : {-1, -2, 6}) {
            container.set(counterProvider, counter);
            container.invalidate(mirrorProvider);
        }
        // The initial 5 is the last good state, so after two failures the recovery is 5>6.
        QCOMPARE(events, (QStringList{u"error"_s, u"error"_s, u"5>6"_s}));
        QCOMPARE(container.notifier(mirrorProvider).state(), 6);
    }

    void settingAFailedStateIsHeard()
    {
        hv::ProviderContainer container(_clock);
        QStringList events;
        const auto subscription = hear(container, tenfoldStateProvider, events);
        container.set(counterProvider, -1);
        // The value equals the last good one, 0, but it ends a failure and is therefore heard as
        // 0>0.
        container.set(tenfoldStateProvider, 0);
        QCOMPARE(events, (QStringList{u"error"_s, u"0>0"_s}));
    }

    void aFailureCausedByAListenerReachesEveryListenerInOrder()
    {
        hv::ProviderContainer container(_clock);
        // Causes the failure while the change to 10 is still being delivered; the second listener
        // must hear that change first and the error after it.
        const auto first = container.listen(tenfoldProvider, [&container](int, int next) {
            if (next == 10) {
                container.set(counterProvider, -1);
            }
        });
        QStringList events;
        const auto second = hear(container, tenfoldProvider, events);
        container.set(counterProvider, 1);
        QCOMPARE(events, (QStringList{u"0>10"_s, u"error"_s}));
    }

    void aFailureNoListenerHandlesIsLogged_data()
    {
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("lines");
        QTest::newRow("handled") << true << 0;
        QTest::newRow("not handled") << false << 1;
    }

    void aFailureNoListenerHandlesIsLogged()
    {
        QFETCH(bool, handled);
        QFETCH(int, lines);
        hv::ProviderContainer container(_clock);
        // Stays empty in the unhandled row, which is the same as listening without an error
        // listener.
        hv::ProviderErrorListener onError;
        if (handled) {
            onError = [](const std::exception_ptr &) {};
        }
        const auto subscription = container.listen(
            tenfoldProvider, [](int, int) {}, onError);
        // With a second listener, the single expected line shows that a failure is logged once and
        // not once per listener.
        const auto another = container.listen(
            tenfoldProvider, [](int, int) {}, onError);
        // Starts after the first builds, so it holds only what the failure below prints.
        const hv::test::DebugPrintCapture capture;
        container.set(counterProvider, -1);
        QCOMPARE(capture.lines().size(), lines);
        for (const QString &line : capture.lines()) {
            QVERIFY2(line.contains(u"negative counter"), qPrintable(line));
        }
    }

    void notifierNotifiesOnEveryNewObject_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("actions"); // a user ID signs in, "-" signs out
        QTest::addColumn<int>("notifications");
        // Starts signed in: the first sign-out goes from an object to null, the second from null
        // to null.
        QTest::newRow("two logouts notify once") << true << QStringList{u"-"_s, u"-"_s} << 1;
        // Starts signed out: both logins carry the ID "a", but each makes a new object.
        QTest::newRow("two equal logins notify twice") << false << QStringList{u"a"_s, u"a"_s} << 2;
        QTest::newRow("login then logout") << false << QStringList{u"a"_s, u"-"_s} << 2;
    }

    void notifierNotifiesOnEveryNewObject()
    {
        QFETCH(bool, signedIn);
        QFETCH(QStringList, actions);
        QFETCH(int, notifications);
        hv::ProviderContainer container(_clock, {accountProvider.overrideWith([signedIn](Ref) {
                                            return std::make_unique<AccountNotifier>(
                                                signedIn ? std::make_shared<const Account>(Account{u"a"_s}) : nullptr);
                                        })});
        int heard = 0;
        const auto subscription = container.listen(accountProvider, [&heard](const auto &, const auto &) { ++heard; });
        for (const QString &action : actions) {
            if (action == u"-") {
                container.notifier(accountProvider).signOut();
            } else {
                container.notifier(accountProvider).signIn(action);
            }
        }
        QCOMPARE(heard, notifications);
    }

    void invalidatingANotifierProviderReplacesTheNotifier()
    {
        hv::ProviderContainer container(_clock);
        container.set(counterProvider, 5);
        // Becomes null when the notifier is deleted, so the test can tell a replaced notifier from
        // a deleted one.
        const QPointer<MirrorNotifier> first = &container.notifier(mirrorProvider);
        QCOMPARE(first->state(), 5);
        // The notifier has only read the counter, so its state stays 5 until the invalidation
        // builds a new one from 6.
        container.set(counterProvider, 6);
        std::vector<std::pair<int, int>> changes;
        const auto subscription = container.listen(mirrorProvider, recordInto(changes));

        container.invalidate(mirrorProvider);

        MirrorNotifier &second = container.notifier(mirrorProvider);
        QVERIFY(&second != first.data());
        // The old notifier can still be used here: its build has ended, but it is deleted only
        // later.
        QVERIFY(!first->ref().mounted());
        QVERIFY(second.ref().mounted());
        QCOMPARE(changes, (std::vector<std::pair<int, int>>{{5, 6}}));
        // Deletion is posted as an event; this call delivers it without waiting for an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
    }

    void aListenInABuildEndsWithTheBuild()
    {
        std::vector<std::pair<int, int>> changes;
        hv::ProviderContainer container(_clock, {keptProvider.overrideWith([&changes](Ref ref) {
                                            ref.listen(counterProvider, recordInto(changes));
                                            return 0;
                                        })});
        container.read(keptProvider);
        container.set(counterProvider, 1);
        container.invalidate(keptProvider);
        // Nothing uses the provider, so invalidate() did not rebuild it. This read does, and its
        // build listens again.
        container.read(keptProvider);
        container.set(counterProvider, 2);
        // The second change appears once: had the listener of the first build survived, it would
        // be recorded twice.
        QCOMPARE(changes, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
    }

    void invalidateRebuildsAtOnceOnlyWhenInUse_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<int>("buildsAfterInvalidate");
        QTest::newRow("listened") << u"listen"_s << 2;
        QTest::newRow("watched by a listened provider") << u"watch"_s << 2;
        // A single read leaves nobody using the provider, so the rebuild waits for the next read.
        QTest::newRow("read once") << u"read"_s << 1;
    }

    void invalidateRebuildsAtOnceOnlyWhenInUse()
    {
        QFETCH(QString, use);
        QFETCH(int, buildsAfterInvalidate);
        Probe probe;
        hv::ProviderContainer container(_clock, {probe.on(keptProvider)});
        std::vector<std::pair<int, int>> derived;
        // Holds nothing in the read row; in the others it keeps the provider in use until the test
        // ends.
        hv::ProviderSubscription subscription;
        if (use == u"listen") {
            subscription = container.listen(keptProvider, [](int, int) {});
        } else if (use == u"watch") {
            subscription = container.listen(plusOneProvider, recordInto(derived));
        } else {
            container.read(keptProvider);
        }
        // Copied now, because a rebuild replaces the Ref kept in the probe.
        const Ref firstBuild = *probe.ref;

        container.invalidate(keptProvider);

        QCOMPARE(probe.builds, buildsAfterInvalidate);
        // Gives 2 in each row: the rebuild has either happened already or is made by this read.
        QCOMPARE(container.read(keptProvider), 2);
        QCOMPARE(probe.builds, 2);
        QCOMPARE(probe.disposals, 1);
        QVERIFY(!firstBuild.mounted());
        // The Ref of an ended build refuses to read, even from a provider that has nothing to do
        // with the invalidation.
        QVERIFY_THROWS_EXCEPTION(hv::ProviderDisposedError, firstBuild.read(counterProvider));
        if (use == u"watch") {
            // One more than the build number: build 1 gives 2 and build 2 gives 3, heard as one
            // change.
            QCOMPARE(derived, (std::vector<std::pair<int, int>>{{2, 3}}));
        }
    }

    void autoDisposeRunsOneTurnAfterTheLastListenerLeaves()
    {
        Probe probe;
        hv::ProviderContainer container(_clock, {probe.on(disposableProvider)});
        auto subscription = container.listen(disposableProvider, [](int, int) {});
        turn();
        QVERIFY(container.exists(disposableProvider));

        subscription.close();
        // Closing the last subscription only schedules the disposal; the provider is still mounted
        // until the next turn.
        QVERIFY(probe.ref->mounted());
        QCOMPARE(probe.disposals, 0);
        turn();
        QVERIFY(!container.exists(disposableProvider));
        QVERIFY(!probe.ref->mounted());
        QCOMPARE(probe.disposals, 1);
    }

    void aListenerReturningWithinTheTurnCancelsDisposal()
    {
        Probe probe;
        hv::ProviderContainer container(_clock, {probe.on(disposableProvider)});
        auto subscription = container.listen(disposableProvider, [](int, int) {});
        subscription.close();
        // Listens again before any event-loop turn has run, so the entry and its first build are
        // kept.
        subscription = container.listen(disposableProvider, [](int, int) {});
        turn();
        turn();
        QVERIFY(probe.ref->mounted());
        QCOMPARE(probe.builds, 1);
        QCOMPARE(probe.disposals, 0);
    }

    void aKeepAliveLinkHoldsTheProvider()
    {
        Probe probe;
        hv::ProviderContainer container(_clock, {probe.on(disposableProvider)});
        container.read(disposableProvider);
        // Taken before the first turn, which would otherwise dispose the provider, as nothing
        // listens to it.
        hv::KeepAliveLink link = probe.ref->keepAlive();
        turn();
        QVERIFY(probe.ref->mounted());
        link.close();
        turn();
        QVERIFY(!probe.ref->mounted());
    }

    void aReadWithoutListenersBuildsThenDisposes()
    {
        Probe probe;
        hv::ProviderContainer container(_clock, {probe.on(disposableProvider)});
        QCOMPARE(container.read(disposableProvider), 1);
        QVERIFY(container.exists(disposableProvider));
        turn();
        QCOMPARE(probe.disposals, 1);
        // The first entry is gone, so this read builds again and returns build number 2.
        QCOMPARE(container.read(disposableProvider), 2);
    }

    void keptProvidersOutliveTheirListeners()
    {
        Probe probe;
        hv::ProviderContainer container(_clock, {probe.on(keptProvider)});
        container.listen(keptProvider, [](int, int) {}).close();
        turn();
        QVERIFY(probe.ref->mounted());
        QCOMPARE(probe.disposals, 0);
    }

    void aWatchedProviderLivesAsLongAsItsWatcher()
    {
        Probe probe;
        hv::ProviderContainer container(_clock, {probe.on(disposableProvider)});
        auto subscription = container.listen(watcherProvider, [](int, int) {});
        turn();
        QVERIFY(probe.ref->mounted());
        subscription.close();
        // Disposal moves down one level per turn: this turn removes the watcher, and only then
        // does the watched provider lose its last user, so it goes in the next one.
        turn();
        QVERIFY(!container.exists(watcherProvider));
        QVERIFY(probe.ref->mounted());
        turn();
        QVERIFY(!probe.ref->mounted());
    }

    void aDisposedNotifierIsDeletedLater()
    {
        hv::ProviderContainer container(_clock);
        // Asking for the notifier builds it but does not listen, so the next turn disposes the
        // provider.
        const QPointer<AccountNotifier> notifier = &container.notifier(screenAccountProvider);
        turn();
        QVERIFY(!container.exists(screenAccountProvider));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(notifier.isNull());
    }

    void overrideWithValueReplacesTheBuild()
    {
        // Replaces only the link; onlineProvider still runs its own build and derives true from
        // wifi.
        hv::ProviderContainer container(_clock, {linkProvider.overrideWithValue(Link::wifi)});
        QVERIFY(container.read(onlineProvider));
    }

    void equalTextKeysShareOneEntry()
    {
        int builds = 0;
        hv::ProviderContainer container(_clock, {lengthProvider.overrideWith([&builds](Ref, QString text) {
                                            ++builds;
                                            return text.size();
                                        })});
        QCOMPARE(container.read(lengthProvider(u"13"_s)), 2);
        // A separately made string with the same text finds the existing entry, so the count stays
        // at 1.
        QCOMPARE(container.read(lengthProvider(QString::fromLatin1("13"))), 2);
        QCOMPARE(builds, 1);
        QCOMPARE(container.read(lengthProvider(u"134"_s)), 3);
        QCOMPARE(builds, 2);
    }

    void equalValuedFiltersGiveTwoEntries()
    {
        int builds = 0;
        hv::ProviderContainer container(_clock,
                                        {filteredProvider.overrideWith([&builds](Ref, std::shared_ptr<const Filter> f) {
                                            ++builds;
                                            return f ? f->minimum : -1;
                                        })});
        // The two filters have equal content but different addresses, so each gets its own entry;
        // reading the first one again reuses its entry.
        const auto first = std::make_shared<const Filter>(Filter{5});
        const auto second = std::make_shared<const Filter>(Filter{5});
        container.read(filteredProvider(first));
        container.read(filteredProvider(second));
        container.read(filteredProvider(first));
        QCOMPARE(builds, 2);
        QCOMPARE(container.read(filteredProvider(nullptr)), -1);
        // Null is one key like any other: two reads make a single build, the third in all.
        QCOMPARE(container.read(filteredProvider(nullptr)), -1);
        QCOMPARE(builds, 3);
    }

    void invalidatingAFamilyRebuildsEveryEntry()
    {
        int builds = 0;
        Probe other;
        hv::ProviderContainer container(_clock, {lengthProvider.overrideWith([&builds](Ref, QString text) {
                                                     ++builds;
                                                     return text.size();
                                                 }),
                                                 other.on(keptProvider)});
        container.read(keptProvider);
        for (const QString &key : {u"a"_s, u"bc"_s}) {
            container.read(lengthProvider(key));
        }
        container.invalidate(lengthProvider);
        for (const QString &key : {u"a"_s, u"bc"_s}) {
            container.read(lengthProvider(key));
        }
        // Two keys were built once before the invalidation and once after it, which makes four
        // builds.
        QCOMPARE(builds, 4);
        container.read(keptProvider);
        // Invalidating the family leaves an unrelated provider of the same container with its
        // first build.
        QCOMPARE(other.builds, 1);
    }

private:
    // Handed to the containers, which are locals of the tests and end before it; nothing in this
    // class advances it.
    hv::test::FakeClock _clock;
};

QTEST_GUILESS_MAIN(TestProviders)
#include "tst_providers.moc"
