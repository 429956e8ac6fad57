/*
 * Checks a fake clock that moves only when told to, then the real clock driven by Qt's event loop.
 * With the fake, callbacks run inside advance() and read elapsed() to log when they fired, so
 * order and times can be compared exactly. The returned handle controls a timer's life in both:
 * resetting it stops the timer, so the tests hold on to each handle whose timer must fire.
 */
#include <chrono>
#include <memory>
#include <vector>

#include <QTest>

#include "platform/system_clock.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

class TestClock final : public QObject
{
    Q_OBJECT

private slots:
    void fakeClockFiresDueTimersInTimeOrder()
    {
        hv::test::FakeClock clock;
        const QDateTime start = clock.now();
        std::vector<std::pair<char, qint64>> fired;
        auto record = [&](char name) {
            return [&fired, &clock, name] { fired.emplace_back(name, clock.elapsed().count()); };
        };
        const auto late = clock.singleShot(300ms, record('b'));
        const auto repeating = clock.repeating(250ms, record('r'));
        const auto early = clock.singleShot(100ms, record('a'));
        // Due at 250 ms like the repeating timer but started after it, so the expected list puts
        // 'r' before 's'.
        const auto sameTime = clock.singleShot(250ms, record('s'));

        clock.advance(800ms);

        const std::vector<std::pair<char, qint64>> expected{{'a', 100}, {'r', 250}, {'s', 250},
                                                            {'b', 300}, {'r', 500}, {'r', 750}};
        QCOMPARE(fired, expected);
        QCOMPARE(clock.now(), start.addMSecs(800));
        // The fired single shots no longer count although their handles are still held; the
        // repeating timer, next due at 1000 ms, is the one left.
        QCOMPARE(clock.activeTimerCount(), 1);
    }

    void fakeClockTimerStartedOrStoppedInACallback()
    {
        hv::test::FakeClock clock;
        std::vector<qint64> fired;
        std::unique_ptr<hv::ClockTimer> follower;
        std::unique_ptr<hv::ClockTimer> victim = clock.singleShot(150ms, [&] { fired.push_back(-1); });
        std::unique_ptr<hv::ClockTimer> repeating;
        repeating = clock.repeating(100ms, [&] {
            fired.push_back(clock.elapsed().count());
            victim.reset();
            // Started at 100 ms for 30 ms, so it is due at 130 within the same advance and logs
            // 1000 + 130 = 1130.
            follower = clock.singleShot(30ms, [&] { fired.push_back(1000 + clock.elapsed().count()); });
            repeating.reset(); // stops itself from inside its own callback
        });

        clock.advance(1s);

        QCOMPARE(fired, (std::vector<qint64>{100, 1130}));
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void systemClockTimers()
    {
        hv::SystemClock clock;
        QCOMPARE(clock.now().timeSpec(), Qt::LocalTime);

        int singleShots = 0;
        int repeats = 0;
        int cancelled = 0;
        const auto once = clock.singleShot(1ms, [&] { ++singleShots; });
        auto repeating = clock.repeating(1ms, [&] { ++repeats; });
        clock.singleShot(1ms, [&] { ++cancelled; }).reset();
        QTRY_VERIFY(repeats >= 3);
        repeating.reset();
        const int repeatsWhenStopped = repeats;
        // Keeps the event loop turning for 20 ms, long enough for a 1 ms timer that was still
        // alive to raise the count.
        QTest::qWait(20);
        QCOMPARE(singleShots, 1);
        QCOMPARE(repeats, repeatsWhenStopped);
        QCOMPARE(cancelled, 0);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
