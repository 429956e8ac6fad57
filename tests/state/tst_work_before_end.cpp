#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QTest>

#include "state/work_before_end.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/gate.h"

using namespace std::chrono_literals;

using hv::WorkBeforeEnd;
using hv::test::awaitTask;
using hv::test::Gate;

namespace {

constexpr std::chrono::milliseconds kWorkBeforeEndTestLimit = 10s;
constexpr std::chrono::milliseconds kBound = 5s;

QCoro::Task<> failingOnceOpen(Gate &gate)
{
    co_await hv::test::heldBy(gate);
    throw std::runtime_error("the save failed");
}

void turns()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestWorkBeforeEnd final : public QObject
{
    Q_OBJECT

private slots:
    // The wait ends once the last work has ended, however each ended, and never inside the step that ended it;
    // with nothing tracked it ends at once.
    void theWaitEndsWithTheLastWork_data()
    {
        QTest::addColumn<int>("works");
        QTest::addColumn<bool>("fails");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("three") << 3 << false;
        QTest::newRow("three that fail") << 3 << true;
    }

    void theWaitEndsWithTheLastWork()
    {
        QFETCH(int, works);
        QFETCH(bool, fails);
        hv::test::FakeClock clock;
        WorkBeforeEnd work(clock);
        std::vector<std::unique_ptr<Gate>> gates;
        std::vector<QCoro::Task<>> tracked;
        for (int i = 0; i < works; ++i) {
            gates.push_back(std::make_unique<Gate>());
            tracked.push_back(work.track(fails ? failingOnceOpen(*gates.back()) : hv::test::heldBy(*gates.back())));
        }
        QCOMPARE(work.pending(), works > 0);
        QCoro::Task<bool> waiting = work.finished(kBound);
        QCOMPARE(waiting.isReady(), works == 0);

        for (int i = 0; i < works; ++i) {
            QVERIFY(!waiting.isReady());
            gates.at(i)->open();
            QVERIFY(tracked.at(i).isReady());
            QCOMPARE(work.pending(), i + 1 < works);
            QVERIFY(!waiting.isReady());
            turns();
        }
        QVERIFY(awaitTask(std::move(waiting), kWorkBeforeEndTestLimit));
        QCOMPARE(clock.activeTimerCount(), 0);
        // A tracked task hands its error on to its caller.
        for (QCoro::Task<> &one : tracked) {
            if (fails) {
                QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(std::move(one), kWorkBeforeEndTestLimit));
            } else {
                awaitTask(std::move(one), kWorkBeforeEndTestLimit);
            }
        }
    }

    // Work that does not end holds the wait no longer than its bound on the clock; the work runs on.
    void theWaitEndsAtItsBoundThoughWorkRuns()
    {
        hv::test::FakeClock clock;
        WorkBeforeEnd work(clock);
        Gate never;
        QCoro::Task<> tracked = work.track(hv::test::heldBy(never));
        QCoro::Task<bool> waiting = work.finished(kBound);

        clock.advance(kBound - 1ms);
        turns();
        QVERIFY(!waiting.isReady());
        clock.advance(1ms);
        turns();
        QVERIFY(waiting.isReady());
        QVERIFY(!awaitTask(std::move(waiting), kWorkBeforeEndTestLimit));
        QVERIFY(work.pending());

        never.open();
        QVERIFY(!work.pending());
        awaitTask(std::move(tracked), kWorkBeforeEndTestLimit);
    }

    // Gone with its container, the tracker lets its waits go on as unfinished; the work it counted still ends.
    void anEndedTrackerLetsItsWaitsGoOn()
    {
        hv::test::FakeClock clock;
        Gate held;
        QCoro::Task<> tracked;
        QCoro::Task<bool> waiting;
        {
            WorkBeforeEnd work(clock);
            tracked = work.track(hv::test::heldBy(held));
            waiting = work.finished(kBound);
        }
        QCOMPARE(clock.activeTimerCount(), 0);
        QVERIFY(!awaitTask(std::move(waiting), kWorkBeforeEndTestLimit));
        held.open();
        awaitTask(std::move(tracked), kWorkBeforeEndTestLimit);
    }
};

QTEST_GUILESS_MAIN(TestWorkBeforeEnd)
#include "tst_work_before_end.moc"
