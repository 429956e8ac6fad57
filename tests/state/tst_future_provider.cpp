/*
 * Checks how FutureProvider runs asynchronous builds: shared awaits, dependencies, reloads,
 * superseded builds, disposal and retries. Script replaces a provider's build through an override,
 * counts the builds and, when gated, lets the test decide when each one ends. Opening a gate
 * resumes the build at once, so results are checked right after it, while disposal needs an
 * event-loop turn and retries need the fake clock to advance. The override points to the Script,
 * so the Script is declared before the container and outlives it.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTest>

#include "state/provider.h"
#include "support/fake_clock.h"
#include "support/gate.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::AsyncValue;
using hv::Ref;

namespace {

constexpr hv::FutureProvider<int> valueProvider{[](Ref) -> QCoro::Task<int> { co_return 0; }};
constexpr hv::FutureProvider<int> disposableValueProvider{[](Ref) -> QCoro::Task<int> { co_return 0; },
                                                          hv::ProviderLifetime::autoDispose};
// The added 100 tells this value from its source: build 1 gives 101, build 2 gives 102.
constexpr hv::FutureProvider<int> dependentProvider{
    [](Ref ref) -> QCoro::Task<int> { co_return co_await ref.future(valueProvider) + 100; }};
// Joins the key and the awaited value, so key "n" with value 2 gives "n2".
constexpr hv::FutureProviderFamily<QString, QString> labelProvider{[](Ref ref, QString name) -> QCoro::Task<QString> {
    const int value = co_await ref.future(valueProvider);
    co_return name + QString::number(value);
}};

// A scripted async build: build n fails while n <= failures (always when failures < 0) and otherwise
// gives n; when gated, each build first waits for its own gate.
constexpr int kAlways = -1;
constexpr bool kGated = true;

struct Script {
    explicit Script(int failuresBeforeSuccess = 0, bool gatedBuilds = false)
        : failures(failuresBeforeSuccess), gated(gatedBuilds)
    {}

    int failures;
    bool gated;
    int builds = 0;
    std::vector<std::unique_ptr<hv::test::Gate>> gates;
    std::optional<Ref> ref;

    hv::ProviderOverride on(const hv::FutureProvider<int> &provider)
    {
        // Captures this, so the Script must not be moved or destroyed while the container can
        // still build.
        return provider.overrideWith([this](Ref built) { return build(std::move(built)); });
    }

    QCoro::Task<int> build(Ref built)
    {
        // Kept in a local because a later build can raise the counter while this one is suspended;
        // build 1 must still return 1 after build 2 has started.
        const int attempt = ++builds;
        // Stored before the build can suspend, so a test can inspect the Ref of a build that is
        // still pending.
        ref = built;
        if (gated) {
            // A gate of its own on the heap keeps its address while the vector grows, as an
            // earlier build may still be waiting on it.
            gates.push_back(std::make_unique<hv::test::Gate>());
            co_await *gates.back();
        }
        if (failures < 0 || attempt <= failures) {
            throw std::runtime_error("build " + std::to_string(attempt) + " failed");
        }
        co_return attempt;
    }
};

struct Awaited {
    bool done = false;
    std::optional<int> value;
    std::exception_ptr error;
};

// The task is dropped by its callers, so value, error and end are written to a record that must
// outlive the await.
QCoro::Task<> awaitInto(hv::ProviderContainer &container, const hv::FutureProvider<int> &provider, Awaited &into)
{
    try {
        into.value = co_await container.future(provider);
    } catch (...) {
        into.error = std::current_exception();
    }
    into.done = true;
}

// No delay means no retry, so a failed build stays failed without any timer.
hv::ProviderContainer::RetryPolicy noRetry()
{
    return [](int, const std::exception_ptr &) -> std::optional<std::chrono::milliseconds> { return std::nullopt; };
}

void turn()
{
    QCoreApplication::processEvents();
}

template <class T>
using Changes = std::vector<std::pair<AsyncValue<T>, AsyncValue<T>>>;

// The listener keeps a reference, so the vector must outlive the subscription.
template <class T>
auto recordInto(Changes<T> &changes)
{
    return [&changes](const AsyncValue<T> &prev, const AsyncValue<T> &next) { changes.emplace_back(prev, next); };
}

} // namespace

class TestFutureProvider final : public QObject
{
    Q_OBJECT

private slots:
    void twoAwaitersShareOneBuild_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("value") << false;
        QTest::newRow("error") << true;
    }

    void twoAwaitersShareOneBuild()
    {
        QFETCH(bool, fails);
        Script script(fails ? kAlways : 0, kGated);
        hv::ProviderContainer container(_clock, {script.on(valueProvider)}, noRetry());
        Awaited first;
        Awaited second;
        awaitInto(container, valueProvider, first);
        awaitInto(container, valueProvider, second);
        QVERIFY(!first.done);
        script.gates.at(0)->open();
        QVERIFY(first.done);
        QVERIFY(second.done);
        QCOMPARE(script.builds, 1);
        if (fails) {
            QVERIFY(first.error);
            // Equal exception pointers refer to the same exception object, so both awaiters got
            // the failure of one build.
            QVERIFY(first.error == second.error);
        } else {
            QCOMPARE(first.value, std::optional(1));
            QCOMPARE(second.value, std::optional(1));
        }
    }

    void awaitingThroughRefRecordsADependency()
    {
        Script script;
        hv::ProviderContainer container(_clock, {script.on(valueProvider)});
        Changes<int> dependent;
        Changes<QString> labels;
        // The scripted build is not gated, so listening runs the whole chain to its value at once.
        const auto dependentSubscription = container.listen(dependentProvider, recordInto(dependent));
        const auto labelSubscription = container.listen(labelProvider(u"n"_s), recordInto(labels));
        QCOMPARE(container.read(dependentProvider).value(), std::optional(101));

        container.invalidate(valueProvider);

        QCOMPARE(script.builds, 2);
        // The rebuild ends inside invalidate(), so each listener hears one change and no loading
        // step: 101 to 102, and "n1" to "n2".
        QCOMPARE(dependent.size(), 1U);
        QCOMPARE(dependent.at(0).first.value(), std::optional(101));
        QCOMPARE(dependent.at(0).second.value(), std::optional(102));
        QCOMPARE(labels.size(), 1U);
        QCOMPARE(labels.at(0).second.value(), std::optional(u"n2"_s));
    }

    void overrideWithValueGivesAReadyValue()
    {
        hv::ProviderContainer container(_clock, {valueProvider.overrideWithValue(7)});
        Awaited awaited;
        awaitInto(container, dependentProvider, awaited);
        QCOMPARE(awaited.value, std::optional(107));
    }

    void reloadingKeepsThePreviousData()
    {
        Script script(0, kGated);
        hv::ProviderContainer container(_clock, {script.on(valueProvider)});
        Changes<int> changes;
        const auto subscription = container.listen(valueProvider, recordInto(changes));
        script.gates.at(0)->open();
        container.invalidate(valueProvider);
        script.gates.at(1)->open();

        // The changes are the first value 1, then loading that still carries 1, then the value 2.
        QCOMPARE(changes.size(), 3U);
        QVERIFY(!changes.at(0).second.isLoading());
        QCOMPARE(changes.at(0).second.value(), std::optional(1));
        QVERIFY(changes.at(1).second.isLoading());
        QCOMPARE(changes.at(1).second.value(), std::optional(1));
        QVERIFY(!changes.at(2).second.isLoading());
        QCOMPARE(changes.at(2).second.value(), std::optional(2));
    }

    void aFailedBuildReachesListenersInTheValue()
    {
        Script script(kAlways, kGated);
        hv::ProviderContainer container(_clock, {script.on(valueProvider)}, noRetry());
        Changes<int> changes;
        int errorsHeard = 0;
        const auto subscription = container.listen(valueProvider, recordInto(changes),
                                                   [&errorsHeard](const std::exception_ptr &) { ++errorsHeard; });
        script.gates.at(0)->open();

        QCOMPARE(changes.size(), 1U);
        QVERIFY(changes.at(0).second.hasError());
        QVERIFY(changes.at(0).second.error() == container.read(valueProvider).error());
        // A failed asynchronous build is an ordinary change to an AsyncValue with an error; the
        // separate error listener stays silent.
        QCOMPARE(errorsHeard, 0);
    }

    void awaitersOfASupersededBuildGetTheNewerResult()
    {
        Script script(0, kGated);
        hv::ProviderContainer container(_clock, {script.on(valueProvider)});
        Awaited awaited;
        awaitInto(container, valueProvider, awaited);
        container.invalidate(valueProvider); // awaited, so in use: rebuilt at once
        QCOMPARE(script.builds, 2);
        // Build 1 ends with the value 1, but it has been superseded, so the awaiter keeps waiting
        // for build 2.
        script.gates.at(0)->open();
        QVERIFY(!awaited.done);
        script.gates.at(1)->open();
        QCOMPARE(awaited.value, std::optional(2));
    }

    void anAwaitedProviderLivesUntilItsBuildEnds()
    {
        Script script(0, kGated);
        hv::ProviderContainer container(_clock, {script.on(disposableValueProvider)});
        Awaited awaited;
        awaitInto(container, disposableValueProvider, awaited);
        // These turns would dispose an unused provider; the pending await keeps it although nobody
        // listens.
        turn();
        turn();
        QVERIFY(container.exists(disposableValueProvider));
        script.gates.at(0)->open();
        QCOMPARE(awaited.value, std::optional(1));
        turn();
        QVERIFY(!container.exists(disposableValueProvider));
    }

    void aLateBuildPublishesNothing()
    {
        Script script(0, kGated);
        hv::ProviderContainer container(_clock, {script.on(disposableValueProvider)});
        Changes<int> changes;
        auto subscription = container.listen(disposableValueProvider, recordInto(changes));
        subscription.close();
        turn();
        // No second build has started yet, so this is still the Ref of the suspended build.
        QVERIFY(!script.ref->mounted());

        script.gates.at(0)->open();

        QVERIFY(changes.empty());
        // Reading starts build 2, which waits at its own gate. Loading without a value shows that
        // the late result 1 was not kept for the new entry.
        const AsyncValue<int> fresh = container.read(disposableValueProvider);
        QVERIFY(fresh.isLoading());
        QVERIFY(!fresh.hasValue());
        QCOMPARE(script.builds, 2);
        // Lets build 2 finish, so that no coroutine is left suspended when the locals go.
        script.gates.at(1)->open();
    }

    void retries_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("arrivalMs"); // -1: never
        QTest::addColumn<int>("builds");
        QTest::newRow("no failure") << 0 << qint64(0) << 1;
        QTest::newRow("one failure") << 1 << qint64(200) << 2;
        // The delays double from 200 ms, so three failures take 200 + 400 + 800 = 1400 ms and the
        // fourth build succeeds.
        QTest::newRow("three failures") << 3 << qint64(1400) << 4;
        QTest::newRow("six failures") << 6 << qint64(12600) << 7;
        // The first six delays add up to 12600 ms, the last of them being 6400 ms. The delay grows
        // no further: four more of 6400 ms give 12600 + 25600 = 38200 ms.
        QTest::newRow("ten failures") << 10 << qint64(38200) << 11;
        // The first build and ten retries make eleven builds, after which the container gives up.
        QTest::newRow("always") << -1 << qint64(-1) << 11;
    }

    void retries()
    {
        QFETCH(int, failures);
        QFETCH(qint64, arrivalMs);
        QFETCH(int, builds);
        hv::test::FakeClock clock;
        Script script(failures);
        hv::ProviderContainer container(clock, {script.on(valueProvider)});
        std::optional<qint64> arrival;
        // Only the first value counts, and its time is read from the fake clock inside the
        // notification.
        const auto subscription = container.listen(valueProvider, [&](const auto &, const AsyncValue<int> &next) {
            if (next.hasValue() && !arrival) {
                arrival = clock.elapsed().count();
            }
        });
        if (container.read(valueProvider).hasValue()) { // the first build succeeded before anyone listened
            arrival = 0;
        }

        // Ends exactly when the tenth retry is due, so all expected builds have run by now; the
        // further minute must add none.
        clock.advance(38200ms);
        QCOMPARE(script.builds, builds);
        clock.advance(60s);

        QCOMPARE(script.builds, builds);
        QCOMPARE(arrival.value_or(-1), arrivalMs);
        QCOMPARE(clock.activeTimerCount(), 0);
        QCOMPARE(container.read(valueProvider).hasError(), failures < 0);
    }

    void theRetryPolicyIsInjectable()
    {
        hv::test::FakeClock clock;
        Script script(kAlways);
        // The index counts from 0: indexes 0 and 1 wait one second each and index 2 stops, which
        // gives three builds in all.
        const auto everySecondTwice = [](int retryIndex,
                                         const std::exception_ptr &) -> std::optional<std::chrono::milliseconds> {
            return retryIndex < 2 ? std::optional(std::chrono::milliseconds(1s)) : std::nullopt;
        };
        hv::ProviderContainer container(clock, {script.on(valueProvider)}, everySecondTwice);
        const auto subscription = container.listen(valueProvider, [](const auto &, const auto &) {});
        clock.advance(999ms);
        QCOMPARE(script.builds, 1);
        clock.advance(1ms);
        QCOMPARE(script.builds, 2);
        clock.advance(10s);
        QCOMPARE(script.builds, 3);
    }

    void anInvalidationDuringARetryWaitRebuildsAtOnceAndResetsTheCount()
    {
        hv::test::FakeClock clock;
        Script script(kAlways);
        hv::ProviderContainer container(clock, {script.on(valueProvider)});
        const auto subscription = container.listen(valueProvider, [](const auto &, const auto &) {});
        clock.advance(300ms); // builds at 0 and 0.2 s; the next retry would come at 0.6 s
        QCOMPARE(script.builds, 2);

        // The rebuild comes at 0.3 s, and its first retry is due 200 ms later, at 0.5 s. Had the
        // count not been reset, the next delay would be longer.
        container.invalidate(valueProvider);
        QCOMPARE(script.builds, 3);

        clock.advance(199ms);
        QCOMPARE(script.builds, 3);
        clock.advance(1ms); // the first delay again
        QCOMPARE(script.builds, 4);
    }

    void disposalCancelsAPendingRetry()
    {
        hv::test::FakeClock clock;
        Script script(kAlways);
        hv::ProviderContainer container(clock, {script.on(disposableValueProvider)});
        // Closing the subscription at once leaves a failed provider with a pending retry and no
        // listener.
        container.listen(disposableValueProvider, [](const auto &, const auto &) {}).close();
        turn();
        QVERIFY(!container.exists(disposableValueProvider));
        QCOMPARE(clock.activeTimerCount(), 0);
        clock.advance(60s);
        QCOMPARE(script.builds, 1);
    }

    void aDependentRecoversWhenTheRetrySucceeds()
    {
        hv::test::FakeClock clock;
        // Build 1 fails and build 2 gives 2, so the dependent goes from an error to 102.
        Script script(1);
        hv::ProviderContainer container(clock, {script.on(valueProvider)});
        const auto subscription = container.listen(dependentProvider, [](const auto &, const auto &) {});
        QVERIFY(container.read(dependentProvider).hasError());

        clock.advance(200ms);

        QCOMPARE(container.read(dependentProvider).value(), std::optional(102));
        // After the recovery nothing may rebuild the source again, even though the dependent had
        // failed too.
        clock.advance(60s);
        QCOMPARE(script.builds, 2);
        QCOMPARE(container.read(dependentProvider).value(), std::optional(102));
    }

private:
    // Serves the tests that never advance time; those that do use a local clock, so its elapsed
    // time and timers start anew.
    hv::test::FakeClock _clock;
};

QTEST_GUILESS_MAIN(TestFutureProvider)
#include "tst_future_provider.moc"
