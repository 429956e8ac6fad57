/*
 * Starts a development server inside the test process and checks over loopback HTTP what its
 * gateway and its login server answer. Before each test, and before each data row, init brings up
 * a fresh server and binds one client to each of its two origins; cleanup takes them down. A test
 * gets its bearer token from the login endpoint or straight from issueToken, then reads successes
 * through get and refusals by passing an exchange to failureOf. Fault rules are set on the server
 * object or posted to /_dev/faults. The last two tests run the executable named by HV_DEVSERVER
 * and judge its output, exit code and answers.
 */
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

#include "common/util/build_settings.h"
#include "dev_server.h"
#include "devserver/devserver_program.h"
#include "platform/http/http_client.h"
#include "platform/http/request_builder.h"
#include "support/http_test_helpers.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// Ends in a slash, so that a test can append the rest, such as 12/3637/1612.png.
const QString kTilePath = u"/heli/proxy/api/v1/map/a_smd/NONE/1/EPSG4612/"_s;
// get compares whole paths with this value, so tests that spell the same path as a literal get the
// version parameters too.
const QString kVersionPath = u"/heli/api/v1/version"_s;

} // namespace

// QTestLib runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name, and QFETCH must repeat the column's name and type exactly.
class TestDevServer final : public QObject
{
    Q_OBJECT

private:
    // Declared before the clients and so destroyed after them, the same order that cleanup
    // follows.
    std::unique_ptr<dev::DevServer> _server;
    std::unique_ptr<HttpClient> _gateway;
    std::unique_ptr<HttpClient> _auth;

    // The version check goes with the parameters the program sends; the server refuses it without them.
    RawReply get(const QString &path, const QByteArray &token = {})
    {
        // For requests that should succeed. A refused status comes out of exchange as an error, so
        // tests that expect one call _gateway directly and use failureOf.
        HttpRequest request{.path = path};
        if (path == kVersionPath) {
            request.query.add(u"appVersion"_s, BuildSettings::appVersion()).add(u"environment"_s, 1);
        }
        // Without a token no authorization header is sent at all, which is how the /_dev paths are
        // read.
        if (!token.isEmpty()) {
            request.headers.set("authorization", "Bearer " + token);
        }
        return awaitTask(_gateway->exchange(request), kTaskLimit);
    }

private slots:
    void init()
    {
        _server = std::make_unique<dev::DevServer>();
        // Port 0 lets the system pick free ports, so parallel runs do not collide. The real ports
        // are known only after start, hence the clients are made from the server's origins
        // afterwards.
        QVERIFY(_server->start({.gatewayPort = 0, .authServerPort = 0}));
        _gateway = std::make_unique<HttpClient>(ClientOptions{_server->gatewayOrigin().toString(), {}, {}, {}});
        _auth = std::make_unique<HttpClient>(ClientOptions{_server->authServerOrigin().toString(), {}, {}, {}});
    }
    void cleanup()
    {
        // The clients go first, while the server they may still hold connections to exists.
        _gateway.reset();
        _auth.reset();
        _server.reset();
    }

    void listensOnLoopbackAddressOnly()
    {
        for (const quint16 port : {_server->gatewayPort(), _server->authServerPort()}) {
            QTcpSocket other;
            other.connectToHost(u"127.0.0.2"_s, port);
            QVERIFY(!other.waitForConnected(2000));
            // The same port has to accept here, or the failure above would only show that nothing
            // was listening.
            QTcpSocket loopback;
            loopback.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(loopback.waitForConnected(2000));
        }
    }

    void issuesTokenForDemoAccount_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<int>("status");

        const dev::DemoAccount account = dev::DevServer::demoAccount();
        QTest::newRow("good credentials") << account.password << BuildSettings::oauthClientSecret() << 200;
        // Each refused row spoils one value by appending an x and keeps the other right, so the
        // 401 can come only from the spoiled one.
        QTest::newRow("wrong password") << account.password + u'x' << BuildSettings::oauthClientSecret() << 401;
        QTest::newRow("wrong client secret") << account.password << BuildSettings::oauthClientSecret() + u'x' << 401;
    }
    void issuesTokenForDemoAccount()
    {
        QFETCH(QString, password);
        QFETCH(QString, secret);
        QFETCH(int, status);
        // In the good row this one request is sent twice, so the two tokens compared at the end
        // come from identical logins.
        const HttpRequest request{.method = "POST",
                                  .path = u"/connect/token/short"_s,
                                  .body = HttpBody::form(demoTokenForm(password, secret))};
        // A refused login has no token to go on with, so these rows end after the status check.
        if (status != 200) {
            const auto error = failureOf(_auth->exchange(request));
            QVERIFY(error);
            QCOMPARE(error->statusCode(), status);
            return;
        }
        const RawReply reply = awaitTask(_auth->exchange(request), kTaskLimit);
        const QJsonObject auth = QJsonDocument::fromJson(reply.body).object();
        QCOMPARE(auth.value(u"role").toString(), dev::DevServer::demoAccount().role);
        const QByteArray token = auth.value(u"access_token").toString().toLatin1();
        QVERIFY(token.size() >= 32);
        // The token came from the login server and is used on the gateway, so this also checks
        // that the two share their tokens. The path equals kVersionPath, so get adds the version
        // parameters.
        QCOMPARE(get(u"/heli/api/v1/version"_s, token).statusCode, 200);
        // Every login gets a fresh token.
        const RawReply again = awaitTask(_auth->exchange(request), kTaskLimit);
        QVERIFY(QJsonDocument::fromJson(again.body).object().value(u"access_token").toString().toLatin1() != token);
    }

    // Each path must name something the server really serves, because the test also expects 200
    // for it once the token is a known one.
    void gatewayNeedsKnownBearer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("version") << u"/heli/api/v1/version"_s;
        QTest::newRow("tile") << kTilePath + u"12/3637/1612.png"_s;
        QTest::newRow("change list") << u"/heli/api/v1/rendezvous-points/diff"_s;
        QTest::newRow("attachment") << u"/heli/api/v1/files/1-1.jpg"_s;
    }
    void gatewayNeedsKnownBearer()
    {
        QFETCH(QString, path);
        // The client sends no request with an empty bearer, so only an unknown token reaches the server.
        for (const QByteArray &token : {QByteArray("unknown")}) {
            // Sent without get, so the version row carries no appVersion or environment. Its 401
            // therefore shows that the token is checked before the parameters.
            const auto error =
                failureOf(_gateway->exchange({.path = path, .headers = {{"authorization", "Bearer " + token}}}));
            QVERIFY(error);
            QCOMPARE(error->statusCode(), 401);
            // std::get throws when the error body was not kept as JSON, so a plain text refusal
            // fails here as well.
            QVERIFY(std::get<QJsonValue>(error->reply()->body)[u"errors"].isArray());
        }
        // The same path with an issued token shows that the 401 was about the token and not the
        // path.
        QCOMPARE(get(path, _server->issueToken()).statusCode, 200);
    }

    void reportsVersion()
    {
        const RawReply reply = get(u"/heli/api/v1/version"_s, _server->issueToken());
        const QJsonObject version = QJsonDocument::fromJson(reply.body).object();
        QCOMPARE(version.value(u"version").toString(), BuildSettings::appVersion());
        // The default of true makes a missing or non-boolean field fail the comparison instead of
        // passing as false.
        QCOMPARE(version.value(u"mustUpdate").toBool(true), false);
        // The port differs from run to run, so the expected start is taken from the running
        // server.
        QVERIFY(version.value(u"appDownloadUrl").toString().startsWith(_server->gatewayOrigin().toString()));
    }

    void servesDeterministicTiles()
    {
        const QByteArray token = _server->issueToken();
        const RawReply first = get(kTilePath + u"12/3637/1612.png"_s, token);
        QCOMPARE(first.headers.value("content-type"), QByteArray("image/png"));
        // Data that is not a PNG gives a null image of size 0 x 0, which the size check then
        // catches.
        const QImage image = QImage::fromData(first.body, "PNG");
        QCOMPARE(image.size(), QSize(256, 256));
        QCOMPARE(get(kTilePath + u"12/3637/1612.png"_s, token).body, first.body);
        // The neighbouring tile, 1613 instead of 1612, must differ, or a server sending one fixed
        // picture would pass the repeat check above.
        QVERIFY(get(kTilePath + u"12/3637/1613.png"_s, token).body != first.body);
    }

    // Each row breaks the form of three whole, non-negative numbers in one way: a sign, a letter,
    // a fraction (16.5 before .png) or a missing third part.
    void refusesMalformedTilePaths_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::newRow("negative") << u"12/-1/1612.png"_s;
        QTest::newRow("not a number") << u"12/x/1612.png"_s;
        QTest::newRow("fraction") << u"12/3637/16.5.png"_s;
        QTest::newRow("missing part") << u"12/3637.png"_s;
    }
    void refusesMalformedTilePaths()
    {
        QFETCH(QString, tile);
        // The token is a valid one, so the refusal is about the path: 404, where a bad token would
        // give 401.
        const auto error = failureOf(_gateway->exchange(
            {.path = kTilePath + tile, .headers = {{"authorization", "Bearer " + _server->issueToken()}}}));
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 404);
    }

    // The attachment URLs of the generated records answer with a file of their type, the same on every fetch.
    void servesAttachmentFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contentType");
        // The first bytes of the body, which show the real file format whatever the content type
        // header claims.
        QTest::addColumn<QByteArray>("magic");

        QTest::newRow("photo") << u"3-1.jpg"_s << QByteArray("image/jpeg") << QByteArray("\xFF\xD8\xFF");
        // The hex escape stops at P, which is no hex digit, so the bytes are 0x89 followed by PNG.
        QTest::newRow("png") << u"3-2.png"_s << QByteArray("image/png") << QByteArray("\x89PNG");
        QTest::newRow("reference") << u"3-3.pdf"_s << QByteArray("application/pdf") << QByteArray("%PDF-");
        // An empty content type marks a row the server must refuse; the test then expects 404 and
        // never looks at the magic bytes.
        QTest::newRow("other type") << u"3-4.gif"_s << QByteArray() << QByteArray();
    }
    void servesAttachmentFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, magic);
        const QByteArray token = _server->issueToken();
        const QString path = u"/heli/api/v1/files/"_s + name;
        if (contentType.isEmpty()) {
            const auto error =
                failureOf(_gateway->exchange({.path = path, .headers = {{"authorization", "Bearer " + token}}}));
            QVERIFY(error);
            QCOMPARE(error->statusCode(), 404);
            return;
        }
        const RawReply reply = get(path, token);
        QCOMPARE(reply.headers.value("content-type"), contentType);
        QVERIFY(reply.body.startsWith(magic));
        QCOMPARE(get(path, token).body, reply.body);
    }

    void servesGeneratedChangeList()
    {
        const RawReply reply = get(u"/heli/api/v1/rendezvous-points/diff"_s, _server->issueToken());
        const QJsonArray points = QJsonDocument::fromJson(reply.body).object().value(u"rendezvousPoints").toArray();
        // init names no rendezvousPointCount, so 100 is the server's default. QCOMPARE leaves the
        // test on a mismatch, so the at(0) below is not reached with an empty list.
        QCOMPARE(points.size(), 100);
        // Counts the keys of the first record, so adding or dropping a field in the generated
        // records means changing this number.
        QCOMPARE(points.at(0).toObject().size(), 33);
    }

    void appliesFaultRuleCountedTimes()
    {
        // Set on the server object itself. With times at 2, the two requests in the loop use the
        // rule up and the third gets the normal answer.
        dev::FaultRule rule;
        rule.method = "GET";
        rule.pathPrefix = "/heli/api/v1/version";
        rule.status = 503;
        rule.times = 2;
        _server->faults().add(rule);
        const QByteArray token = _server->issueToken();
        for (int i = 0; i < 2; ++i) {
            // These requests lack the version parameters and still get 503, so the fault is
            // applied before the parameter check. The last request goes through get, since it
            // needs the parameters to reach 200.
            const auto error = failureOf(_gateway->exchange(
                {.path = u"/heli/api/v1/version"_s, .headers = {{"authorization", "Bearer " + token}}}));
            QVERIFY(error);
            QCOMPARE(error->statusCode(), 503);
        }
        QCOMPARE(get(u"/heli/api/v1/version"_s, token).statusCode, 200);
    }

    void switchesFaultsOverHttp()
    {
        // This rule gives no count, so it holds until the DELETE below. The /_dev paths are called
        // without a bearer token.
        const HttpRequest add{.method = "POST",
                              .path = u"/_dev/faults"_s,
                              .body =
                                  HttpBody::jsonBytes("{\"path\":\"/heli/api/v1/version\",\"action\":\"truncate\"}")};
        QCOMPARE(awaitTask(_gateway->exchange(add), kTaskLimit).statusCode, 200);
        const QByteArray token = _server->issueToken();
        const RawReply truncated = get(u"/heli/api/v1/version"_s, token);
        // The status still counts as a success, so get returns normally; the damage shows only in
        // the body, which no longer parses and gives a null document.
        QCOMPARE(QJsonDocument::fromJson(truncated.body).isNull(), true);
        QCOMPARE(get(u"/heli/api/v1/version"_s, token).body, truncated.body); // until cleared

        QCOMPARE(awaitTask(_gateway->exchange({.method = "DELETE", .path = u"/_dev/faults"_s}), kTaskLimit).statusCode,
                 200);
        QVERIFY(QJsonDocument::fromJson(get(u"/heli/api/v1/version"_s, token).body).isObject());
    }

    // A rule with a query substring hits only the requests whose query text contains it: here one block page.
    void faultRuleMatchesQuerySubstring()
    {
        // Returns the task without waiting for it, so the caller chooses awaitTask for a success
        // or failureOf for a refusal.
        const auto post = [this](const QByteArray &rule) {
            return _gateway->exchange({.method = "POST", .path = u"/_dev/faults"_s, .body = HttpBody::jsonBytes(rule)});
        };
        // The trailing & closes the number: page=2&limit=20 contains page=2& while
        // page=20&limit=20 does not.
        QCOMPARE(awaitTask(post(R"({"path":"/heli/api/v2/block1s/diff","query":"page=2&","status":503})"), kTaskLimit)
                     .statusCode,
                 200);
        // A query that is a number instead of a string is refused with 400.
        const auto error = failureOf(post(R"({"path":"/heli/api/v2/block1s/diff","query":2})"));
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 400);

        const QByteArray token = _server->issueToken();
        // page is added before limit, so its value is followed by the & that the rule looks for.
        const auto page = [this, &token](int number) {
            return _gateway->exchange({.path = u"/heli/api/v2/block1s/diff"_s,
                                       .query = OrderedParams().add(u"page"_s, number).add(u"limit"_s, 20),
                                       .headers = {{"authorization", "Bearer " + token}}});
        };
        QCOMPARE(awaitTask(page(1), kTaskLimit).statusCode, 200);
        for (int i = 0; i < 2; ++i) { // until cleared
            const auto fault = failureOf(page(2));
            QVERIFY(fault);
            QCOMPARE(fault->statusCode(), 503);
        }
        QCOMPARE(awaitTask(page(3), kTaskLimit).statusCode, 200);
        // The version check has no such query, on the same path prefix or not.
        QCOMPARE(get(kVersionPath, token).statusCode, 200);
    }

    // The request log keeps each request's query as sent (none of this API's queries carries a secret).
    void logsRequestsWithTheirQuery()
    {
        const QByteArray token = _server->issueToken();
        get(kVersionPath, token);
        get(u"/heli/api/v1/rendezvous-points/diff"_s, token);
        // Exactly two entries: issueToken makes no HTTP request, and the request that reads the
        // log is not part of its own answer.
        const QJsonArray log = QJsonDocument::fromJson(get(u"/_dev/requests"_s).body).array();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0).toObject().value(u"path"), kVersionPath);
        const QString query = log.at(0).toObject().value(u"query").toString();
        // Checks the names, their order and the environment value, and leaves the version text
        // between them open.
        QVERIFY2(query.startsWith(u"appVersion="_s) && query.endsWith(u"&environment=1"_s), qPrintable(query));
        QCOMPARE(log.at(1).toObject().value(u"query"), u""_s);
        QCOMPARE(log.at(1).toObject().value(u"status"), 200);
    }

    void programPrintsListeningLinesAndAnswersHealth_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("points"); // checked without files when not 0
        QTest::newRow("ports only") << QStringList{} << 0;
        // As the update benchmark starts it, smaller (a sanitizer build on a busy machine serves the full size
        // too slowly for a test): the last block page holds the 60 demo blocks past 10,000.
        QTest::newRow("bench switches") << QStringList{u"--rp-count"_s,         u"300"_s,  u"--rp-files"_s, u"0"_s,
                                                       u"--block1-diff-rows"_s, u"10000"_s}
                                        << 300;
    }
    void programPrintsListeningLinesAndAnswersHealth()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, points);
        // Runs the built executable as a process of its own; the server made by init plays no part
        // in this test.
        DevServerProgram program(QStringLiteral(HV_DEVSERVER), arguments);
        QStringList ports;
        for (const QString &line : program.firstLines()) {
            QVERIFY2(line.startsWith(u"devserver: listening on http://127.0.0.1:"), qPrintable(line));
            ports << line.section(u':', -1);
        }
        // The order of the lines matters below: the first port is the gateway's and the second the
        // login server's.
        QCOMPARE(ports.size(), 2);
        for (const QString &port : std::as_const(ports)) {
            HttpClient client({u"http://127.0.0.1:"_s + port, {}, {}, {}});
            QCOMPARE(awaitTask(client.exchange({.path = u"/_dev/health"_s}), kTaskLimit).statusCode, 200);
        }
        if (points == 0) {
            return;
        }
        // The program is another process and does not know tokens issued by _server, so this one
        // comes from a login at its own port.
        const QByteArray token = DevServerProgram::demoToken(ports.at(1));
        HttpClient gateway({u"http://127.0.0.1:"_s + ports.at(0), {}, {}, {}});
        // A body that is not a JSON object gives an empty object, which then fails the size checks
        // below.
        const auto fetch = [&gateway, &token](const QString &path, const OrderedParams &query) {
            return QJsonDocument::fromJson(
                       awaitTask(gateway.exchange(
                                     {.path = path, .query = query, .headers = {{"authorization", "Bearer " + token}}}),
                                 kTaskLimit)
                           .body)
                .object();
        };
        const QJsonArray listed =
            fetch(u"/heli/api/v1/rendezvous-points/diff"_s, {}).value(u"rendezvousPoints"_s).toArray();
        QCOMPARE(listed.size(), points);
        for (const QJsonValue &point : listed) {
            QVERIFY(point[u"vicinityPhotoFiles"].toArray().isEmpty() && point[u"referenceFiles"].toArray().isEmpty());
        }
        const auto page = [&fetch](int number) {
            return fetch(u"/heli/api/v2/block1s/diff"_s, OrderedParams().add(u"page"_s, number).add(u"limit"_s, 5000));
        };
        const QJsonObject second = page(2);
        // 10,000 generated rows and 64 demo blocks make 10,064. In pages of 5000, page 2 is full
        // and names page 3 as the next, and page 3 holds the remaining 64.
        QCOMPARE(second.value(u"block1s"_s).toArray().size(), 5000);
        QCOMPARE(second.value(u"nextPage"_s).toInteger(), 3);
        const QJsonObject last = page(3);
        QCOMPARE(last.value(u"block1s"_s).toArray().size(), 64);
        // isNull is false for a missing field, so the last page must carry nextPage with an
        // explicit null.
        QVERIFY(last.value(u"nextPage"_s).isNull());
    }

    void programRefusesBadSwitchValues_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("more files than generated") << QStringList{u"--rp-files"_s, u"4"_s};
        QTest::newRow("negative files") << QStringList{u"--rp-files"_s, u"-1"_s};
        QTest::newRow("negative diff rows") << QStringList{u"--block1-diff-rows"_s, u"-5"_s};
        QTest::newRow("diff rows not a number") << QStringList{u"--block1-diff-rows"_s, u"many"_s};
    }
    void programRefusesBadSwitchValues()
    {
        QFETCH(QStringList, arguments);
        DevServerProgram program(QStringLiteral(HV_DEVSERVER), arguments);
        // A program that accepted the value would go on serving, run into the ten seconds and fail
        // here.
        QVERIFY(program.process().waitForFinished(10000));
        QCOMPARE(program.process().exitCode(), 2);
        // No listening line may appear, so the switches have to be refused before any port is
        // announced.
        QVERIFY(program.process().readAllStandardOutput().isEmpty());
    }
};

// Provides the event loop the sockets need without a display; QImage decodes without a GUI
// application.
QTEST_GUILESS_MAIN(TestDevServer)
#include "tst_devserver.moc"
