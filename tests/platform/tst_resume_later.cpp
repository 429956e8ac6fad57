// What is left to a later turn when the application object ends without one: the waiters are resumed as it
// ends, so no coroutine stays suspended at exit (LeakSanitizer would report its frame).
#include <memory>

#include <QCoreApplication>
#include <QTest>

#include "platform/resume_later.h"
#include "state/route_stack.h"

namespace {

QCoro::Task<> afterATurn(std::shared_ptr<bool> resumed)
{
    co_await hv::NextTurn{};
    *resumed = true;
}

QCoro::Task<> afterTheRoute(hv::RouteHandle route, std::shared_ptr<bool> resumed)
{
    const hv::RouteResult result = route.result();
    co_await result;
    *resumed = true;
}

} // namespace

class TestResumeLater final : public QObject
{
    Q_OBJECT

private slots:
    void waitersAreResumedWhenTheApplicationEnds_data()
    {
        QTest::addColumn<bool>("route");
        QTest::newRow("a turn") << false;
        QTest::newRow("a route closed by its stack's end") << true;
    }
    void waitersAreResumedWhenTheApplicationEnds()
    {
        QFETCH(bool, route);
        const auto resumed = std::make_shared<bool>(false);
        QCoro::Task<> task;
        {
            int argc = 1;
            char name[] = "tst_resume_later";
            char *argv[] = {name, nullptr};
            const QCoreApplication app(argc, argv);
            if (route) {
                // As a navigator that ends: its stack completes the open route and queues the route's waiter.
                auto stack = std::make_unique<hv::RouteStack>();
                task = afterTheRoute(stack->push({}), resumed);
                stack.reset();
            } else {
                task = afterATurn(resumed);
            }
            QVERIFY(!*resumed);
        }
        QVERIFY(*resumed);
        QVERIFY(task.isReady());
    }
};

QTEST_APPLESS_MAIN(TestResumeLater)
#include "tst_resume_later.moc"
