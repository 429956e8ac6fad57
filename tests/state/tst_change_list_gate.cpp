/*
 * Checks that pulls of one key through ChangeListGate take turns, that pulls of different keys do
 * not, and that a pull which ends without advancing leaves the stored time alone. A Pull is both
 * the script and the record of one caller: run() acquires the turn, notes the stored time, waits
 * for the reply gate and then ends as the script says. The test bodies steer these coroutines by
 * opening reply gates and running the event loop. The preferences are opened before each test and
 * dropped after it.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QTest>

#include "state/change_list_gate.h"
#include "state/shared_preference.h"
#include "support/await_task.h"
#include "support/gate.h"
#include "support/temporary_preferences.h"

using namespace Qt::StringLiterals;
using hv::ChangeListGate;
using hv::ChangeListPull;
using hv::SharedPreference;
using hv::test::awaitTask;
namespace Key = hv::PreferenceKey;

namespace {

// How a scripted pull ends once its reply is released.
enum class Ending { advance, advanceAbsent, fail, drop };

// One pull as a caller runs it: wait for the turn, read the stored time, wait for the reply, then end.
struct Pull {
    QStringView key;
    Ending ending = Ending::advance;
    QString latestUpdatedAt{};
    hv::test::Gate reply{};
    bool started = false;
    bool done = false;
    std::optional<QString> seen{};
    std::exception_ptr error{};
};

QCoro::Task<> run(ChangeListGate &gate, Pull &pull, std::vector<int> *order = nullptr, int index = 0)
{
    try {
        ChangeListPull turn = co_await gate.acquire(pull.key);
        pull.started = true;
        if (order) {
            order->push_back(index);
        }
        // Read only once the turn is held, so it includes whatever the pull before this one
        // stored.
        pull.seen = turn.storedChangeTime();
        co_await pull.reply;
        switch (pull.ending) {
        case Ending::advance:
            co_await turn.advance(pull.latestUpdatedAt);
            break;
        case Ending::advanceAbsent:
            co_await turn.advance(std::nullopt);
            break;
        case Ending::fail:
            // Unwinding destroys the turn before the handler below runs, so the turn ends without
            // an advance.
            throw std::runtime_error("the request failed");
        case Ending::drop:
            break;
        }
    } catch (...) {
        pull.error = std::current_exception();
    }
    // Set after the try block, so the turn is already destroyed when a test sees done.
    pull.done = true;
}

// Gives queued work several event-loop passes, so that a check that something has not started
// means more than that no event has run yet.
void turns(int count = 3)
{
    for (int i = 0; i < count; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestChangeListGate final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        _preferences = std::make_unique<hv::test::TemporaryPreferences>();
        _preferences->open();
    }
    void cleanup() { _preferences.reset(); }

    void secondPullWaitsAndSeesTheFirstOnesTime()
    {
        ChangeListGate gate;
        Pull first{.key = Key::kCautionUpdatedAt, .latestUpdatedAt = u"2025-05-01T09:30:00.000+09:00"_s};
        Pull second{.key = Key::kCautionUpdatedAt};
        run(gate, first);
        run(gate, second);
        turns();
        QVERIFY(first.started);
        // Nothing is stored for the key yet, which reads as no value, not as an empty string.
        QVERIFY(!first.seen);
        QVERIFY(!second.started);

        first.reply.open();
        QVERIFY(QTest::qWaitFor([&] { return second.started; }));
        QVERIFY(first.done && !first.error);
        QCOMPARE(second.seen, first.latestUpdatedAt);
        second.reply.open();
        QVERIFY(QTest::qWaitFor([&] { return second.done; }));
    }

    void otherKeysDoNotWait()
    {
        ChangeListGate gate;
        Pull caution{.key = Key::kCautionUpdatedAt};
        Pull point{.key = Key::kRendezvousPointUpdatedAt};
        run(gate, caution);
        run(gate, point);
        // No event-loop turn comes before these checks: a free key is granted within run() itself.
        QVERIFY(caution.started);
        QVERIFY(point.started);
        point.reply.open();
        caution.reply.open();
        QVERIFY(QTest::qWaitFor([&] { return caution.done && point.done; }));
    }

    void endingWithoutAdvanceStoresNothing_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("the pull throws") << true;
        QTest::newRow("the pull is cancelled") << false;
    }

    void endingWithoutAdvanceStoresNothing()
    {
        QFETCH(bool, throws);
        const Ending ending = throws ? Ending::fail : Ending::drop;
        // Stored beforehand so that an unchanged time can be told from one that was never written.
        awaitTask(SharedPreference::setString(Key::kRendezvousPointUpdatedAt, u"2025-04-01 10:00:00.000"_s));
        ChangeListGate gate;
        Pull ended{.key = Key::kRendezvousPointUpdatedAt, .ending = ending};
        Pull next{.key = Key::kRendezvousPointUpdatedAt};
        run(gate, ended);
        run(gate, next);
        ended.reply.open();
        QVERIFY(QTest::qWaitFor([&] { return next.started; }));
        // Only the throwing row leaves an error; a dropped pull ends normally.
        QCOMPARE(static_cast<bool>(ended.error), throws);
        QCOMPARE(next.seen, u"2025-04-01 10:00:00.000"_s);
        QCOMPARE(SharedPreference::getString(Key::kRendezvousPointUpdatedAt), u"2025-04-01 10:00:00.000"_s);
        next.reply.open();
        QVERIFY(QTest::qWaitFor([&] { return next.done; }));
    }

    // A change time that cannot be stored fails the advance, which still ends the turn: the next pull of
    // the key must not wait forever behind it.
    void failedWriteEndsTheTurn()
    {
        ChangeListGate gate;
        Pull failing{.key = Key::kCautionUpdatedAt, .latestUpdatedAt = u"t1"_s};
        Pull next{.key = Key::kCautionUpdatedAt, .latestUpdatedAt = u"t2"_s};
        run(gate, failing);
        run(gate, next);
        QVERIFY(failing.started);
        // Broken only after the first pull holds its turn, so the failure falls on its advance and
        // not on its start.
        _preferences->breakWrites();

        failing.reply.open();
        QVERIFY(QTest::qWaitFor([&] { return failing.done; }));
        QVERIFY(failing.error);
        QVERIFY(QTest::qWaitFor([&] { return next.started; }));
        next.reply.open();
        QVERIFY(QTest::qWaitFor([&] { return next.done; }));
        // A third acquire completes only if the second pull has given up its turn as well.
        ChangeListPull after = awaitTask(gate.acquire(Key::kCautionUpdatedAt));
        QCOMPARE(after.key(), Key::kCautionUpdatedAt.toString());
    }

    void waitersRunInArrivalOrder()
    {
        ChangeListGate gate;
        Pull holder{.key = Key::kCautionUpdatedAt, .ending = Ending::advanceAbsent};
        std::vector<std::unique_ptr<Pull>> waiters;
        std::vector<int> order;
        run(gate, holder);
        for (int i = 1; i <= 3; ++i) {
            // Each Pull is allocated on its own because run() keeps a reference to it while the
            // vector grows.
            waiters.push_back(std::make_unique<Pull>(
                Pull{.key = Key::kCautionUpdatedAt, .latestUpdatedAt = u"t"_s + QString::number(i)}));
            // With its reply already open, a waiter runs through as soon as it has its turn, so
            // only the gate decides the order.
            waiters.back()->reply.open();
            run(gate, *waiters.back(), &order, i);
        }
        turns();
        QVERIFY(order.empty());

        holder.reply.open();
        QVERIFY(QTest::qWaitFor([&] { return waiters.back()->done; }));
        QCOMPARE(order, (std::vector<int>{1, 2, 3}));
        // An absent time is stored as "", and each waiter saw its predecessor's time.
        QCOMPARE(waiters[0]->seen, u""_s);
        QCOMPARE(waiters[1]->seen, u"t1"_s);
        QCOMPARE(waiters[2]->seen, u"t2"_s);
        QCOMPARE(SharedPreference::getString(Key::kCautionUpdatedAt), u"t3"_s);
    }

    void aPullAdvancesOnce()
    {
        ChangeListGate gate;
        ChangeListPull pull = awaitTask(gate.acquire(Key::kFlightMemosUpdatedAt));
        awaitTask(pull.advance(u"t1"_s));
        // The exception comes from the call itself, before any task is awaited, so discarding the
        // result does not hide it.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)pull.advance(u"t2"_s));
        QCOMPARE(SharedPreference::getString(Key::kFlightMemosUpdatedAt), u"t1"_s);
        // The turn ended with the first advance.
        ChangeListPull again = awaitTask(gate.acquire(Key::kFlightMemosUpdatedAt));
        QCOMPARE(again.storedChangeTime(), u"t1"_s);
    }

private:
    std::unique_ptr<hv::test::TemporaryPreferences> _preferences;
};

QTEST_GUILESS_MAIN(TestChangeListGate)
#include "tst_change_list_gate.moc"
