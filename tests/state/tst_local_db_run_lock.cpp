/*
 * Checks who gets the turn of a LocalDbRunLock and what happens to the current holder: takeOver
 * cancels it and waits, acquire only waits, and tryAcquire answers at once. Each Run supplies the
 * token and the flag through which its holder is told to stop. The turn lasts as long as the
 * guard, so the tests keep guards in optionals and end a turn with reset().
 */
#include <atomic>
#include <memory>

#include <QCoreApplication>
#include <QTest>

#include "state/local_db_run_lock.h"
#include "support/await_task.h"

using hv::CancellationToken;
using hv::LocalDbRunGuard;
using hv::LocalDbRunLock;
using hv::test::awaitTask;

namespace {

// Copies share both signals, so a test sees on its own Run what the lock did to the copy it was
// given.
struct Run {
    CancellationToken token;
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
};

// Lock and run are taken by value, so the coroutine owns what it needs while it waits.
QCoro::Task<LocalDbRunGuard> acquire(std::shared_ptr<LocalDbRunLock> lock, Run run)
{
    co_return co_await lock->acquire(run.token, run.cancelled);
}

QCoro::Task<LocalDbRunGuard> takeOver(std::shared_ptr<LocalDbRunLock> lock, Run run)
{
    co_return co_await lock->takeOver(run.token, run.cancelled);
}

} // namespace

class TestLocalDbRunLock final : public QObject
{
    Q_OBJECT

private slots:
    // A new run stops the holder and waits for it to end; the holder after it is not stopped early.
    void aTakeOverCancelsTheHolderAndWaitsForIt()
    {
        const auto lock = std::make_shared<LocalDbRunLock>();
        const Run first, second;
        std::optional<LocalDbRunGuard> held(awaitTask(acquire(lock, first)));
        QVERIFY(lock->isHeld());
        QVERIFY(!first.token.isCancelled());

        QCoro::Task<LocalDbRunGuard> waiting = takeOver(lock, second);
        // The holder is cancelled within the takeOver call, before any event-loop turn.
        QVERIFY(first.token.isCancelled());
        QVERIFY(first.cancelled->load());
        QCoreApplication::processEvents();
        QVERIFY(!waiting.isReady());

        held.reset();
        const LocalDbRunGuard next = awaitTask(std::move(waiting));
        QVERIFY(next.ownsTurn());
        QVERIFY(!second.token.isCancelled());
        QVERIFY(!second.cancelled->load());
    }

    // A plain acquire waits behind the holder without stopping it; tryAcquire never waits and never takes a
    // turn that someone holds or waits for.
    void acquireWaitsAndTryAcquireNeverQueues()
    {
        const auto lock = std::make_shared<LocalDbRunLock>();
        const Run first, second, third;
        std::optional<LocalDbRunGuard> held(lock->tryAcquire(first.token, first.cancelled));
        QVERIFY(held->ownsTurn());
        QVERIFY(!lock->tryAcquire(second.token, second.cancelled).ownsTurn());

        QCoro::Task<LocalDbRunGuard> waiting = acquire(lock, second);
        QCoreApplication::processEvents();
        QVERIFY(!waiting.isReady());
        QVERIFY(!first.token.isCancelled());

        held.reset();
        // The holder is gone but the waiter has not resumed yet; the turn is already reserved for
        // it, so a newcomer gets nothing.
        QVERIFY(!lock->tryAcquire(third.token, third.cancelled).ownsTurn());
        std::optional<LocalDbRunGuard> next(awaitTask(std::move(waiting)));
        QVERIFY(next->ownsTurn());
        next.reset();
        QVERIFY(lock->tryAcquire(third.token, third.cancelled).ownsTurn());
    }
};

QTEST_GUILESS_MAIN(TestLocalDbRunLock)
#include "tst_local_db_run_lock.moc"
