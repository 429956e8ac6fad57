#include <memory>

#include <QSignalSpy>
#include <QTest>

#include "state/route_stack.h"
#include "support/await_task.h"

using hv::RouteHandle;
using hv::RouteStack;

namespace {

QCoro::Task<std::any> resultOf(RouteHandle route)
{
    co_return co_await route.result();
}

// The int a route closed with, or -1 when it closed without a value.
int valueOf(const std::any &result)
{
    return result.has_value() ? std::any_cast<int>(result) : -1;
}

enum class Closing { pop, removeWithoutValue, replace, replaceAll };

} // namespace

Q_DECLARE_METATYPE(Closing)

class TestRouteStack final : public QObject
{
    Q_OBJECT

private slots:
    void resultCarriesWhatTheRouteClosedWith_data()
    {
        QTest::addColumn<Closing>("closing");
        QTest::addColumn<int>("expected");
        QTest::newRow("popped with a value") << Closing::pop << 5;
        QTest::newRow("removed without a value") << Closing::removeWithoutValue << -1;
        QTest::newRow("replaced with a value for it") << Closing::replace << 9;
        QTest::newRow("cleared by replaceAll") << Closing::replaceAll << -1;
    }

    void resultCarriesWhatTheRouteClosedWith()
    {
        QFETCH(Closing, closing);
        QFETCH(int, expected);
        RouteStack stack;
        const RouteHandle route = stack.push({});
        auto pending = resultOf(route);
        switch (closing) {
        case Closing::pop:
            QVERIFY(stack.pop(5));
            break;
        case Closing::removeWithoutValue:
            QVERIFY(stack.remove(route));
            break;
        case Closing::replace:
            stack.replace({}, 9);
            break;
        case Closing::replaceAll:
            stack.replaceAll({});
            break;
        }
        QCOMPARE(valueOf(hv::test::awaitTask(std::move(pending), std::chrono::seconds(5))), expected);
        QVERIFY(!route.isOpen());
        QVERIFY(!stack.contains(route));
        // Awaiting after the close still yields the value.
        QCOMPARE(valueOf(hv::test::awaitTask(resultOf(route), std::chrono::seconds(5))), expected);
    }

    void awaitersResumeOnALaterTurnOfTheEventLoop()
    {
        RouteStack stack;
        const RouteHandle route = stack.push({});
        auto resumed = std::make_shared<bool>(false);
        auto waiter = [](RouteHandle handle, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            co_await handle.result();
            *flag = true;
        };
        auto task = waiter(route, resumed);
        stack.remove(route, 1);
        QVERIFY(!*resumed);
        hv::test::awaitTask(std::move(task), std::chrono::seconds(5));
        QVERIFY(*resumed);
    }

    void resultIsCompleteWhenRemovedIsEmitted()
    {
        RouteStack stack;
        const RouteHandle route = stack.push({});
        bool completeAtSignal = false;
        connect(&stack, &RouteStack::removed, this, [&](const RouteHandle &removed) {
            completeAtSignal = removed == route && removed.result().await_ready() && !removed.isOpen();
        });
        stack.pop();
        QVERIFY(completeAtSignal);
    }

    void replaceAllPushesFirstThenClosesTheRestTopFirst()
    {
        RouteStack stack;
        const QList<RouteHandle> old{stack.push({}), stack.push({}), stack.push({})};
        QList<RouteHandle> events;
        connect(&stack, &RouteStack::pushed, this, [&](const RouteHandle &route) { events.append(route); });
        connect(&stack, &RouteStack::removed, this, [&](const RouteHandle &route) { events.append(route); });
        const RouteHandle fresh = stack.replaceAll({});
        QCOMPARE(events, (QList<RouteHandle>{fresh, old[2], old[1], old[0]}));
        QCOMPARE(stack.routes(), QList<RouteHandle>{fresh});
        QCOMPARE(stack.top(), fresh);
    }

    void closingTwiceOrAnEmptyStackFails()
    {
        RouteStack stack;
        QVERIFY(!stack.pop());
        const RouteHandle route = stack.push({});
        QSignalSpy removed(&stack, &RouteStack::removed);
        QVERIFY(stack.remove(route, 1));
        QVERIFY(!stack.remove(route, 2));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(valueOf(hv::test::awaitTask(resultOf(route), std::chrono::seconds(5))), 1);
        QVERIFY(!stack.remove(RouteHandle()));
    }

    void destroyingTheStackCompletesOpenRoutesWithoutValue()
    {
        auto stack = std::make_unique<RouteStack>();
        const RouteHandle lower = stack->push({});
        const RouteHandle upper = stack->push({});
        auto lowerResult = resultOf(lower);
        auto upperResult = resultOf(upper);
        stack.reset();
        QCOMPARE(valueOf(hv::test::awaitTask(std::move(lowerResult), std::chrono::seconds(5))), -1);
        QCOMPARE(valueOf(hv::test::awaitTask(std::move(upperResult), std::chrono::seconds(5))), -1);
        QVERIFY(!lower.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestRouteStack)
#include "tst_route_stack.moc"
