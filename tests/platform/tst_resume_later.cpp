// What is left to a later turn when the application object ends without one: the waiters are resumed as it
// ends, so no coroutine stays suspended at exit (LeakSanitizer would report its frame).
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>

#include "platform/http/http_client.h"
#include "platform/resume_later.h"
#include "state/route_stack.h"

using namespace Qt::StringLiterals;

namespace {

// Holds the client in its frame alone, as a list's fetch does when its screen has gone.
QCoro::Task<> askTheServer(std::shared_ptr<hv::HttpClient> client,
                           std::shared_ptr<std::optional<hv::TransportErrorKind>> failed)
{
    try {
        const hv::HttpRequest request{.path = u"/v1/locations"_s};
        QCoro::Task<hv::RawReply> exchange = client->exchange(request);
        const hv::RawReply reply = co_await std::move(exchange);
    } catch (const hv::TransportError &error) {
        *failed = error.kind();
    }
}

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

    // A request still on its way when the application object ends: its client's manager goes with the
    // application, so its network thread does not outlive it, and the exchange ends as cancelled.
    void anExchangeOnItsWayEndsWithTheApplication()
    {
        const auto failed = std::make_shared<std::optional<hv::TransportErrorKind>>();
        std::weak_ptr<hv::HttpClient> client;
        QCoro::Task<> task;
        {
            int argc = 1;
            char name[] = "tst_resume_later";
            char *argv[] = {name, nullptr};
            const QCoreApplication app(argc, argv);
            QTcpServer silent; // takes the connection and never answers
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            auto shared = std::make_shared<hv::HttpClient>(
                hv::ClientOptions{.baseUrl = u"http://127.0.0.1:%1"_s.arg(silent.serverPort())});
            client = shared;
            task = askTheServer(std::move(shared), failed);
            QVERIFY(QTest::qWaitFor([&silent] { return silent.hasPendingConnections(); }));
            QVERIFY(!failed->has_value());
        }
        QVERIFY(task.isReady());
        QCOMPARE(*failed, std::optional(hv::TransportErrorKind::cancelled));
        task = QCoro::Task<>();
        QVERIFY(client.expired());
    }
};

QTEST_APPLESS_MAIN(TestResumeLater)
#include "tst_resume_later.moc"
