// What is left to a later turn when the application object ends without one: the waiters are resumed as it
// ends, so no coroutine stays suspended at exit (LeakSanitizer would report its frame). What such a waiter
// starts then is refused, so it ends at its next step.
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "platform/http/exchange.h"
#include "platform/http/http_client.h"
#include "platform/resume_later.h"
#include "state/route_stack.h"
#include "support/await_task.h"
#include "support/toy_schema.h"

using namespace Qt::StringLiterals;

namespace {

void putToy(hv::WriteTxn &txn, const QString &name)
{
    txn.collection(hv::test::toySchema()).put(hv::test::makeToy(name));
}

qint64 countToys(hv::ReadTxn &txn)
{
    return txn.collection(hv::test::toySchema()).count();
}

// Writes toys one by one, as an import writes its batches, until the store refuses one.
QCoro::Task<> writeToys(std::shared_ptr<hv::ObjectStore> store, int toys, std::shared_ptr<QString> refusal)
{
    try {
        for (int i = 0; i < toys; ++i) {
            QCoro::Task<void> written = store->write(&putToy, u"toy %1"_s.arg(i));
            co_await written;
        }
    } catch (const hv::DbError &error) {
        *refusal = error.message();
    }
}

// A request after a turn that the application's end resumes.
QCoro::Task<> askAfterATurn(QNetworkAccessManager *manager, QUrl url,
                            std::shared_ptr<std::optional<hv::TransportErrorKind>> failed)
{
    co_await hv::NextTurn{};
    try {
        hv::PreparedExchange exchange;
        exchange.request = {.method = "GET", .url = url};
        QCoro::Task<hv::RawReply> running = hv::Exchange::run(manager, std::move(exchange));
        const hv::RawReply reply = co_await running;
    } catch (const hv::TransportError &error) {
        *failed = error.kind();
    }
}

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

    // A write under way as the application ends: its waiter is resumed there and its next write is refused, so
    // nothing more is written. The next application object's store takes work again.
    void aStoreWriteStartedAtTheEndIsRefused()
    {
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        std::shared_ptr<hv::ObjectStore> store;
        const auto refusal = std::make_shared<QString>();
        QCoro::Task<> task;
        {
            int argc = 1;
            char name[] = "tst_resume_later";
            char *argv[] = {name, nullptr};
            const QCoreApplication app(argc, argv);
            store = hv::test::openToyStore(folder.path());
            task = writeToys(store, 5, refusal);
            QVERIFY(!task.isReady());
        }
        QVERIFY(task.isReady());
        QCOMPARE(*refusal, u"the program is ending"_s);
        int argc = 1;
        char name[] = "tst_resume_later";
        char *argv[] = {name, nullptr};
        const QCoreApplication app(argc, argv);
        QVERIFY(!hv::applicationEnding());
        QCOMPARE(hv::test::awaitTask(store->read(&countToys)), qint64(1));
        hv::test::awaitTask(store->close());
    }

    // A request the end's resumption would send goes out no more: it fails as cancelled at once, also while its
    // manager still lives.
    void aRequestStartedAtTheEndIsRefused()
    {
        const auto failed = std::make_shared<std::optional<hv::TransportErrorKind>>();
        QCoro::Task<> task;
        {
            int argc = 1;
            char name[] = "tst_resume_later";
            char *argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            QTcpServer silent; // would take the connection and never answer
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            // Goes with the application object, after the waiters are resumed.
            auto *manager = new QNetworkAccessManager(&app);
            task = askAfterATurn(manager, QUrl(u"http://127.0.0.1:%1/"_s.arg(silent.serverPort())), failed);
        }
        QVERIFY(task.isReady());
        QCOMPARE(*failed, std::optional(hv::TransportErrorKind::cancelled));
    }
};

QTEST_APPLESS_MAIN(TestResumeLater)
#include "tst_resume_later.moc"
