#include <vector>

#include <QCoreApplication>
#include <QTest>

#include "state/fifo_lock.h"
#include "support/gate.h"

using hv::FifoGuard;
using hv::FifoLock;

namespace {

// Takes the lock, notes its turn, holds the lock until the gate opens.
QCoro::Task<> holdTurn(FifoLock &lock, int index, std::vector<int> &order, hv::test::Gate &hold)
{
    FifoGuard guard = co_await lock.acquire();
    order.push_back(index);
    co_await hold;
}

void turns()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestFifoLock final : public QObject
{
    Q_OBJECT

private slots:
    void turnsGoOutInArrivalOrderOnLaterEventLoopTurns()
    {
        FifoLock lock;
        std::vector<int> order;
        hv::test::Gate holds[3];
        QCoro::Task<> runs[3] = {holdTurn(lock, 0, order, holds[0]), holdTurn(lock, 1, order, holds[1]),
                                 holdTurn(lock, 2, order, holds[2])};
        QCOMPARE(order, std::vector<int>{0});

        holds[0].open();
        // The next holder never runs inside the releasing guard's destructor.
        QCOMPARE(order, std::vector<int>{0});
        turns();
        QCOMPARE(order, (std::vector<int>{0, 1}));

        holds[1].open();
        holds[2].open(); // opened before its turn: it passes straight through once it has it
        turns();
        QCOMPARE(order, (std::vector<int>{0, 1, 2}));
        QVERIFY(!lock.isHeld());
        for (QCoro::Task<> &run : runs) {
            QVERIFY(run.isReady());
        }
    }

    void tryAcquireTakesOnlyAFreeLockAndAMovedGuardReleasesOnce()
    {
        FifoLock lock;
        FifoGuard first = lock.tryAcquire();
        QVERIFY(first.ownsTurn());
        QVERIFY(!lock.tryAcquire().ownsTurn());

        FifoGuard moved = std::move(first);
        QVERIFY(!first.ownsTurn()); // NOLINT(bugprone-use-after-move): a moved guard holds nothing
        first.release();
        QVERIFY(lock.isHeld());

        moved.release();
        QVERIFY(!lock.isHeld());
        QVERIFY(lock.tryAcquire().ownsTurn());
    }
};

QTEST_GUILESS_MAIN(TestFifoLock)
#include "tst_fifo_lock.moc"
