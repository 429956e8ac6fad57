/*
 * Checks that the API client attaches the session's token to its requests and starts a logout when
 * that token is refused. Most tests send through a client made by AppDio::create, against a
 * scripted server on this machine, with FakeSession supplying the current session and counting
 * logouts. Two tests use the provider container's client and the real session notifier instead,
 * and the last one a token client that has no session. The server origins are shared state, so
 * init must set them before a client sends, and cleanup clears them again.
 */
#include <QTest>

#include "model/api/app_dio.h"
#include "platform/http/bearer_rule.h"
#include "platform/http/server_origins.h"
#include "state/result.h"
#include "state/session_state_notifier.h"
#include "state/token_storage.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/http_test_helpers.h"
#include "support/scripted_http_server.h"
#include "support/temporary_preferences.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// A session the test switches by hand, counting the logouts started and finished.
struct FakeSession {
    // Null means signed out. It is replaced as a whole, so a test signs in, out or over to another
    // user by assigning here.
    std::shared_ptr<const Auth> current;
    int logoutsStarted = 0;
    int logoutsFinished = 0;
    // Holds back the end of a logout. While it is closed a logout has started but not finished,
    // which lets a test look at the time in between.
    Gate logoutGate;

    SessionAccess access()
    {
        // Both functions capture this object's address, so it must stay in place for as long as a
        // client may call them. Resetting it by assignment keeps the address.
        return {[this] { return current; }, [this] { return logout(); }};
    }

    QCoro::Task<void> logout()
    {
        // The start is counted before the first suspension, so a test sees it at once. The session
        // is cleared only past the gate, which means that the old token stays in force while a
        // logout waits.
        ++logoutsStarted;
        co_await logoutGate;
        current = nullptr;
        ++logoutsFinished;
    }
};

// Only the token matters to these tests; the remaining fields are fixed. An empty token makes an
// offline session, which is not the same as a null one.
std::shared_ptr<const Auth> session(const QString &token)
{
    return std::make_shared<const Auth>(Auth{.accessToken = token,
                                             .expiresIn = {},
                                             .tokenType = {},
                                             .companyId = u"c"_s,
                                             .userId = u"u"_s,
                                             .role = u"heli_cs"_s});
}

} // namespace

class TestAppDio final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedHttpServer> _server;
    FakeSession _session;
    std::shared_ptr<HttpClient> _dio;

    // Requests are indexed in the order the server received them, starting at 0. The empty
    // optional means that the header was not there at all.
    std::optional<QByteArray> sentAuthorization(qsizetype request) const
    {
        return _server->requests().at(request).header("authorization");
    }

private slots:
    void init()
    {
        // A new server for each test starts with no recorded requests, so the indexes in the tests
        // count from 0.
        _server = std::make_unique<ScriptedHttpServer>();
        // Both origins point at the same scripted server, so API and token requests end up in one
        // list.
        ServerOrigins::use(_server->origin(), _server->origin());
        // Assigning a fresh value clears the session, the counters and the gate of the test
        // before. The gate is then opened, so that a logout runs to its end unless a test closes
        // it.
        _session = {};
        _session.logoutGate.open();
        _dio = AppDio::create(_session.access());
    }
    void cleanup()
    {
        // The client goes before the server it is connected to, and the origins are emptied last
        // so that no later test inherits them.
        _dio.reset();
        _server.reset();
        ServerOrigins::use({}, {});
    }

    void sendsSessionToken_data()
    {
        QTest::addColumn<std::shared_ptr<const Auth>>("auth");
        QTest::addColumn<std::optional<QByteArray>>("header");

        QTest::newRow("no session: no header at all") << std::shared_ptr<const Auth>() << std::optional<QByteArray>();
        QTest::newRow("online session") << session(u"t"_s) << std::optional<QByteArray>("Bearer t");
    }
    void sendsSessionToken()
    {
        QFETCH(std::shared_ptr<const Auth>, auth);
        QFETCH(std::optional<QByteArray>, header);
        _session.current = auth;
        awaitTask(_dio->send({.path = u"/v1/cautions/diff"_s}), kTaskLimit);
        // The request names only "/v1/cautions/diff"; the client puts the "/heli/api" base in
        // front of it.
        QCOMPARE(_server->requests().at(0).path, QByteArray("/heli/api/v1/cautions/diff"));
        QCOMPARE(sentAuthorization(0), header);
        QCOMPARE(_server->requests().at(0).header("content-type"), QByteArray("application/json"));
    }

    // An offline session's token is empty: its request is not sent, fails, and signs nobody out.
    void anOfflineSessionSendsNothing()
    {
        _session.current = session(u""_s);
        const auto error = failureOf(_dio->send({.path = u"/v1/cautions/diff"_s}));
        QVERIFY(error);
        // The failure is of kind other, not a 401: it arises in the client before anything is
        // sent, so the logout rule does not apply.
        QCOMPARE(error->kind(), TransportErrorKind::other);
        // Lets the event loop run for a moment, so that a connection opened late would be counted
        // before the check for zero.
        QTest::qWait(20);
        QCOMPARE(_server->connectionCount(), 0);
        QCOMPARE(_session.logoutsStarted, 0);
    }

    // The token is looked up for each request, not fixed when the client is made. The same client
    // sends none, then "Bearer t1", then none again.
    void followsLoginAndLogout()
    {
        awaitTask(_dio->send({.path = u"/a"_s}), kTaskLimit);
        _session.current = session(u"t1"_s);
        awaitTask(_dio->send({.path = u"/b"_s}), kTaskLimit);
        _session.current = nullptr;
        awaitTask(_dio->send({.path = u"/c"_s}), kTaskLimit);
        QCOMPARE(sentAuthorization(0), std::nullopt);
        QCOMPARE(sentAuthorization(1), QByteArray("Bearer t1"));
        QCOMPARE(sentAuthorization(2), std::nullopt);
    }

    void keepsTokenFromOtherOrigins()
    {
        // A second server has an origin of its own. The request reaches it through baseUrl, but
        // the session's token must stay behind even though the user is signed in.
        ScriptedHttpServer other;
        _session.current = session(u"t"_s);
        awaitTask(_dio->send({.path = u"/a"_s, .baseUrl = other.origin()}), kTaskLimit);
        QCOMPARE(other.requests().at(0).header("authorization"), std::nullopt);
    }

    // Each 401 starts one logout and still hands the caller its Failure, before the logout has finished.
    void logsOutOnEveryUnauthorizedReply()
    {
        _session.current = session(u"t"_s);
        // A new gate is closed, in place of the one init opened. It has to be swapped before the
        // first request, because a logout waits on the gate it finds when it starts.
        _session.logoutGate = Gate();
        _server->setDefault(ReplyScript::json(401, "{\"errors\":[{\"code\":\"Unauthorized\"}]}"));

        const Result<void> first = awaitTask(resultOf(_dio->send({.path = u"/a"_s})), kTaskLimit);
        const Result<void> second = awaitTask(resultOf(_dio->send({.path = u"/b"_s})), kTaskLimit);
        // The first logout is still waiting when the second 401 arrives, and the session is still
        // set. The second refusal therefore concerns the token in force too and starts a logout of
        // its own.
        QCOMPARE(_session.logoutsStarted, 2);
        QCOMPARE(_session.logoutsFinished, 0);
        for (const Result<void> &result : {first, second}) {
            QVERIFY(result.isFailure());
            QCOMPARE(result.exception()->statusCode(), 401);
        }
        _session.logoutGate.open();
        // Checked with no wait in between: opening the gate resumes both waiting logouts right
        // away.
        QCOMPARE(_session.logoutsFinished, 2);
    }

    // Only a refusal of the token in force ends the session. The request goes out under `sentUnder`; the
    // user then signs in (or out) to `refusedUnder` before the 401 arrives.
    void lateRefusalKeepsNewerSession_data()
    {
        QTest::addColumn<std::shared_ptr<const Auth>>("sentUnder");
        QTest::addColumn<std::shared_ptr<const Auth>>("refusedUnder");
        QTest::addColumn<bool>("logsOut");

        QTest::newRow("earlier token, signed in again") << session(u"t1"_s) << session(u"t2"_s) << false;
        // This request carried no token, so its 401 says nothing about t2 and must not end that
        // session.
        QTest::newRow("sent signed out, signed in since") << std::shared_ptr<const Auth>() << session(u"t2"_s) << false;
        QTest::newRow("signed out since") << session(u"t1"_s) << std::shared_ptr<const Auth>() << false;
        // The two calls make separate Auth objects with equal tokens, so this row logs out only if
        // the token's text is compared and not the object's identity.
        QTest::newRow("token in force") << session(u"t2"_s) << session(u"t2"_s) << true;
    }
    void lateRefusalKeepsNewerSession()
    {
        QFETCH(std::shared_ptr<const Auth>, sentUnder);
        QFETCH(std::shared_ptr<const Auth>, refusedUnder);
        QFETCH(bool, logsOut);
        _server->enqueue(ReplyScript::json(401, "{\"errors\":[{\"code\":\"Unauthorized\"}]}"));
        _session.current = sentUnder;
        // The request goes out (its header set) before the task first suspends.
        QCoro::Task<void> pending = _dio->send({.path = u"/a"_s});
        // The switch happens while the request is under way and before the event loop can deliver
        // the 401, so the refusal is judged against the new session.
        _session.current = refusedUnder;

        const auto error = failureOf(std::move(pending));
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 401);
        // The expected header follows from the session at the time of sending, not from the later
        // one: for the first row it is "Bearer t1" although t2 is in force by then.
        const std::optional<QByteArray> sent =
            sentUnder ? std::optional("Bearer " + sentUnder->accessToken->toUtf8()) : std::nullopt;
        QCOMPARE(sentAuthorization(0), sent);
        QCOMPARE(_session.logoutsStarted, logsOut ? 1 : 0);
        // The gate is open here, so a logout that was started has already emptied the session. In
        // the other rows the newer session must be the very same object as before.
        QCOMPARE(_session.current, logsOut ? nullptr : refusedUnder);
    }

    // A call that names the session it belongs to (a save asked for before a sign-out) goes under that session's
    // token whatever is in force, and its refusal ends only that session: never the one signed in since.
    void aCallOfItsOwnSessionKeepsItsToken_data()
    {
        QTest::addColumn<std::shared_ptr<const Auth>>("inForce");
        QTest::addColumn<bool>("logsOut");

        // The request always goes out as t1. With t2 in force its refusal is out of date; only the
        // row where t1 is in force may log out.
        QTest::newRow("signed in again since") << session(u"t2"_s) << false;
        QTest::newRow("signed out since") << std::shared_ptr<const Auth>() << false;
        QTest::newRow("still in force") << session(u"t1"_s) << true;
    }
    void aCallOfItsOwnSessionKeepsItsToken()
    {
        QFETCH(std::shared_ptr<const Auth>, inForce);
        QFETCH(bool, logsOut);
        _server->enqueue(ReplyScript::json(401, "{\"errors\":[{\"code\":\"Unauthorized\"}]}"));
        _session.current = inForce;
        HttpRequest request{.method = "PATCH", .path = u"/v1/flight-memos"_s};
        // The header is set before sending, and the client must not replace it with the token in
        // force. The rule is given the full address, so urlOf has to be asked while the request is
        // still whole, before it is moved into send.
        BearerRule::authorize(request.headers, _dio->urlOf(request), u"t1"_s);
        const auto error = failureOf(_dio->send(std::move(request)));
        QVERIFY(error);
        QCOMPARE(sentAuthorization(0), QByteArray("Bearer t1"));
        QCOMPARE(_session.logoutsStarted, logsOut ? 1 : 0);
    }

    void otherFailuresLogNobodyOut()
    {
        // A session has to be in force here; otherwise a missing logout after the 403 would prove
        // nothing.
        _session.current = session(u"t"_s);
        _server->enqueue(ReplyScript::json(403, "{}"));
        QVERIFY(failureOf(_dio->send({.path = u"/a"_s})));
        QCOMPARE(_session.logoutsStarted, 0);
    }

    // The program's client: the token of the session provider's state, and its notifier's logout on a 401.
    void followsProgramSession()
    {
        TemporaryPreferences preferences;
        // The preferences are opened before the container is made and any provider is read, since
        // login has to store the session.
        preferences.open();
        FakeClock clock;
        ProviderContainer container(clock);
        const std::shared_ptr<HttpClient> dio = container.read(dioProvider);

        awaitTask(dio->send({.path = u"/a"_s}), kTaskLimit);
        awaitTask(container.notifier(sessionStateProvider).login(*session(u"t"_s)), kTaskLimit);
        awaitTask(dio->send({.path = u"/b"_s}), kTaskLimit);
        QCOMPARE(sentAuthorization(0), std::nullopt);
        QCOMPARE(sentAuthorization(1), QByteArray("Bearer t"));

        _server->enqueue(ReplyScript::json(401, "{\"errors\":[{\"code\":\"Unauthorized\"}]}"));
        const Result<void> refused = awaitTask(resultOf(dio->send({.path = u"/c"_s})), kTaskLimit);
        QCOMPARE(refused.exception()->statusCode(), 401);
        // The caller gets its failure before the logout has finished, so the state is polled until
        // it becomes null.
        QTRY_COMPARE(container.read(sessionStateProvider), nullptr);
        QCOMPARE(container.read(dioProvider), dio); // a logout does not rebuild the client
    }

    // The program's token in force is the cached one: once a new sign-in has stored its token, a refusal of
    // the earlier token that arrives later leaves the new session alone. (The memory secure store stores at
    // once, so the new token is cached before the refusal can arrive.)
    void lateRefusalKeepsProgramSession()
    {
        TemporaryPreferences preferences;
        preferences.open();
        FakeClock clock;
        ProviderContainer container(clock);
        const std::shared_ptr<HttpClient> dio = container.read(dioProvider);
        SessionStateNotifier &notifier = container.notifier(sessionStateProvider);
        awaitTask(notifier.login(*session(u"t1"_s)), kTaskLimit);

        // Set as the default and not queued once, because both the late request and the one under
        // t2 must be refused.
        _server->setDefault(ReplyScript::json(401, "{\"errors\":[{\"code\":\"Unauthorized\"}]}"));
        // The task is started but not awaited, so the request leaves with t1 before the next line
        // signs in with t2. Awaiting it here would turn it into a plain refusal of the token in
        // force.
        QCoro::Task<Result<void>> late = resultOf(dio->send({.path = u"/a"_s}));
        awaitTask(notifier.login(*session(u"t2"_s)), kTaskLimit);
        const Result<void> refused = awaitTask(std::move(late), kTaskLimit);
        QCOMPARE(refused.exception()->statusCode(), 401);
        QCOMPARE(sentAuthorization(0), QByteArray("Bearer t1"));
        // A logout would have emptied the cache before anything else.
        QCOMPARE(TokenStorage::cachedToken(), u"t2"_s);
        QCOMPARE(container.read(sessionStateProvider)->accessToken, u"t2"_s);

        // The counterpart of the late refusal: this request carries t2, which is in force, so its
        // 401 does end the session and empties the cached token.
        const Result<void> current = awaitTask(resultOf(dio->send({.path = u"/b"_s})), kTaskLimit);
        QCOMPARE(current.exception()->statusCode(), 401);
        QCOMPARE(sentAuthorization(1), QByteArray("Bearer t2"));
        QTRY_COMPARE(container.read(sessionStateProvider), nullptr);
        QCOMPARE(TokenStorage::cachedToken(), std::nullopt);
    }

    void tokenClientNeverLogsOut()
    {
        _server->setDefault(ReplyScript::json(401, "{\"error\":\"invalid_grant\"}"));
        // This client is built from its options alone, with no access to a session, so a 401 is
        // only a failure for the caller. The options also supply the "/connect" base seen in the
        // recorded path.
        HttpClient tokenClient(ApiClients::tokenClientOptions());
        const auto error = failureOf(tokenClient.send({.method = "POST", .path = u"/token/short"_s}));
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 401);
        QCOMPARE(_server->requests().at(0).path, QByteArray("/connect/token/short"));
        QCOMPARE(_session.logoutsStarted, 0);
    }
};

QTEST_GUILESS_MAIN(TestAppDio)
#include "tst_app_dio.moc"
