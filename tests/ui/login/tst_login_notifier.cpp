/*
 * Runs the real login notifier against a scripted local HTTP server, an in-memory keychain and one
 * stored emergency account, and checks the state each login ends in. A test queues replies in the
 * order the requests will come, token first and version second, awaits postAuth or signIn, then
 * reads the state from the provider container. Online, postAuth ends in an accepted state without
 * starting a session, which is left to signIn; offline, an accepted login has its session at once.
 * The fixture, server and container are new for each test.
 */
#include <memory>

#include <QTest>

#include "common/constant/preference_key.h"
#include "common/util/app_info.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "platform/http/transport_error.h"
#include "state/app_directory_provider.h"
#include "state/connectivity_state.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/scripted_http_server.h"
#include "ui/common/provider/should_setup_local_db_provider.h"
#include "ui/login/login_notifier.h"

using namespace Qt::StringLiterals;
using hv::Auth;
using hv::LoginAccepted;
using hv::LoginPath;
using hv::LoginState;
using hv::ProviderContainer;
using hv::test::awaitTask;
using hv::test::ReplyScript;
using hv::test::ScriptedHttpServer;
using Operation = hv::test::MemorySecureStore::Operation;

namespace {

// Its company is C002, the one the tests log in with; the company change test stores C001
// beforehand to make the two differ.
const QByteArray kToken =
    R"({"access_token":"tok","expires_in":3600,"token_type":"Bearer","company_id":"C002","user_id":"u1","role":"heli_general"})";
// One patch step above the 1.3.0 that initTestCase sets as the running version.
const QByteArray kNewerVersion = R"({"version":"1.3.1","appDownloadUrl":"http://x/"})";

QString pathName(LoginPath path)
{
    return path == LoginPath::online ? u"online"_s : u"offline"_s;
}

// The outcome of a login as "accepted online", "rejected offline", "failed online badResponse 500",
// "failed online" (no transport error) or "loading".
QString outcomeOf(const LoginState &state)
{
    if (const auto *accepted = std::get_if<LoginAccepted>(&state)) {
        return u"accepted "_s + pathName(accepted->path);
    }
    if (const auto *rejected = std::get_if<hv::LoginRejected>(&state)) {
        return u"rejected "_s + pathName(rejected->path);
    }
    if (const auto *failed = std::get_if<hv::LoginFailed>(&state)) {
        QString text = u"failed "_s + pathName(failed->path);
        // The error's kind and status are added only when there is one, so a failure without a
        // transport error stays at "failed online" or "failed offline".
        if (failed->transportError) {
            text += u' ' + hv::enumEntry(failed->transportError->kind())->name.toString() + u' ' +
                    QString::number(failed->transportError->statusCode());
        }
        return text;
    }
    // Whatever is none of the three outcomes above ends here.
    return u"loading"_s;
}

// The offline-login user "em1" of company C002 with the password "em-pass"; the "hash" shows its inputs.
QCoro::Task<QString> fakeHash(QString password, QString salt)
{
    // Joining the inputs makes a match easy to follow: "em-pass" with "salt" gives "em-pass/salt",
    // the hash stored below, while "wrong" gives "wrong/salt" and is refused.
    co_return password + u'/' + salt;
}

QCoro::Task<hv::Result<QList<std::shared_ptr<hv::EmergencyUser>>>> oneEmergencyUser()
{
    // The role stored here is heli_cs, yet the offline session is expected to carry
    // heli_emergency, so a role copied from the account would be noticed.
    auto user = std::make_shared<hv::EmergencyUser>(hv::EmergencyUser{.userId = u"em1"_s,
                                                                      .companyId = u"C002"_s,
                                                                      .role = u"heli_cs"_s,
                                                                      .salt = u"salt"_s,
                                                                      .passwordHash = u"em-pass/salt"_s});
    co_return hv::Success<QList<std::shared_ptr<hv::EmergencyUser>>>{{user}};
}

} // namespace

Q_DECLARE_METATYPE(ReplyScript)

class TestLoginNotifier final : public QObject
{
    Q_OBJECT

private:
    // Declared before the container, which is built on it, so that it is destroyed after it. It is
    // the one member here that init does not renew.
    hv::test::FakeClock _clock;
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<ScriptedHttpServer> _server;
    std::unique_ptr<ProviderContainer> _container;

    hv::LoginNotifier &notifier() { return _container->notifier(hv::loginNotifierProvider); }
    // Returns a copy. Keep it in a local before taking a pointer into it with std::get_if, or the
    // pointer outlives the state.
    LoginState state() { return _container->read(hv::loginNotifierProvider); }

    void setOnline(bool online)
    {
        _container->set(hv::connectivityResultProvider,
                        online ? hv::ConnectivityResult::wifi : hv::ConnectivityResult::none);
    }

    // The local database holds em1, as after a first-time setup.
    void fillOfflineUsers()
    {
        const std::shared_ptr<hv::EmergencyUsersService> service = _container->read(hv::emergencyUsersServiceProvider);
        // A failed check leaves just this helper; the calling test runs on, already marked as
        // failed.
        QVERIFY(awaitTask(service->sync()));
    }

private slots:
    void initTestCase() { hv::setAppVersion(u"1.3.0"_s, u"1"_s); }

    void init()
    {
        _app.emplace();
        _server = std::make_unique<ScriptedHttpServer>();
        // Both origins are the same server, so token and version requests draw on one queue of
        // replies.
        _app->useServers(_server->origin(), _server->origin());
        // The overrides put the app directory inside the fixture and give the emergency service
        // its account list and hash from this file, so offline checks need neither a real download
        // nor a real hash.
        _container = std::make_unique<ProviderContainer>(
            _clock, std::vector{hv::appDirectoryProvider.overrideWithValue(_app->directories()->applicationSupport()),
                                hv::emergencyUsersServiceProvider.overrideWith([](hv::Ref ref) {
                                    return std::make_shared<hv::EmergencyUsersService>(ref, &oneEmergencyUser,
                                                                                       &fakeHash);
                                })});
        // Tests start online; those about the offline path switch after this.
        setOnline(true);
    }

    void cleanup()
    {
        // The reverse of init: the container goes while the server and the fixture that its
        // providers work with still exist.
        _container.reset();
        _server.reset();
        _app.reset();
    }

    void theTokenRequestSendsTheSixFieldsInOrder()
    {
        _server->enqueue(ReplyScript::json(200, kToken));
        // The password holds the characters that form encoding has to escape. Sent raw, its "&"
        // would end the field after "a+b" and start another one named "c", and the key list below
        // would no longer match.
        awaitTask(notifier().postAuth(u"C002"_s, u"u1"_s, u"a+b&c=d 日本"_s));
        // No reply is queued for the version request, and the login is accepted all the same.
        QCOMPARE(_server->requests().size(), 2); // the token, then the version
        const auto &request = _server->requests().constFirst();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/connect/token/short"));
        // 33 is the length of the expected type, so a parameter after it, such as a charset, does
        // no harm.
        QCOMPARE(request.header("content-type").value_or(QByteArray()).left(33),
                 QByteArray("application/x-www-form-urlencoded"));
        // The token request comes before there is a token to send.
        QVERIFY(!request.header("authorization"));
        const QList<QPair<QString, QString>> form = request.formItems();
        QStringList keys;
        for (const auto &[key, value] : form) {
            keys << key;
        }
        // Comparing the keys first also proves that there are six fields, which the indexes below
        // rely on.
        QCOMPARE(keys, (QStringList{u"company_id"_s, u"username"_s, u"password"_s, u"grant_type"_s, u"client_id"_s,
                                    u"client_secret"_s}));
        QCOMPARE(form.at(2).second, u"a+b&c=d 日本"_s);
        QCOMPARE(form.at(3).second, u"password"_s);
        QCOMPARE(form.at(4).second, u"totc-unhrck-krbk-mmi"_s);
        QCOMPARE(outcomeOf(state()), u"accepted online"_s);
    }

    void repliesEndInAnOutcome_data()
    {
        QTest::addColumn<ReplyScript>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("accepted") << ReplyScript::json(200, kToken) << u"accepted online"_s;
        // 401 is the one status here that means wrong credentials. The other error statuses are
        // failures that keep their status code.
        QTest::newRow("rejected") << ReplyScript::json(401, R"({"error":"invalid_grant"})") << u"rejected online"_s;
        QTest::newRow("server error") << ReplyScript::json(500, "{}") << u"failed online badResponse 500"_s;
        QTest::newRow("forbidden") << ReplyScript::json(403, "{}") << u"failed online badResponse 403"_s;
        // A 200 counts as a login only with a non-empty token. A missing or empty one ends as a
        // bad response that still reports 200.
        QTest::newRow("2xx without token")
            << ReplyScript::json(200, R"({"company_id":"C002"})") << u"failed online badResponse 200"_s;
        QTest::newRow("2xx with an empty token")
            << ReplyScript::json(200, R"({"access_token":""})") << u"failed online badResponse 200"_s;
        // Valid JSON with a number where the token should be a string fails without a transport
        // error, whereas a body that is no JSON at all, in the next row, brings one of the kind
        // "other".
        QTest::newRow("undecodable 2xx") << ReplyScript::json(200, R"({"access_token":5})") << u"failed online"_s;
        QTest::newRow("malformed 2xx") << ReplyScript::json(200, "{not json") << u"failed online other 200"_s;
    }

    void repliesEndInAnOutcome()
    {
        QFETCH(ReplyScript, reply);
        QFETCH(QString, outcome);
        _server->enqueue(reply);
        awaitTask(notifier().postAuth(u"C002"_s, u"u1"_s, u"pw"_s));
        QCOMPARE(outcomeOf(state()), outcome);
    }

    void aCompanyChangeRequestsTheSetupBeforeTheOutcomeIsPublished_data()
    {
        QTest::addColumn<QString>("storedCompany");
        QTest::addColumn<bool>("didSetup");
        QTest::addColumn<bool>("shouldSetup");
        QTest::newRow("another company") << u"C001"_s << false << true;
        QTest::newRow("same company, set up") << u"C002"_s << true << false;
    }

    void aCompanyChangeRequestsTheSetupBeforeTheOutcomeIsPublished()
    {
        QFETCH(QString, storedCompany);
        QFETCH(bool, didSetup);
        QFETCH(bool, shouldSetup);
        awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kCompanyId, storedCompany));
        // Both rows start with the setup marked as done, so a false seen at acceptance can only
        // come from the login clearing it.
        awaitTask(hv::SharedPreference::setBool(hv::PreferenceKey::kDidSetupLocalDb, true));
        _server->enqueue(ReplyScript::json(200, kToken));
        std::optional<std::pair<bool, bool>> seenAtAcceptance;
        auto subscription =
            _container->listen(hv::loginNotifierProvider, [&](const LoginState &, const LoginState &next) {
                // The values are taken inside the listener, at the moment the accepted state is
                // published. Reading them after the await would also pass if the login reset them
                // too late for a page that reacts to the state.
                if (std::holds_alternative<LoginAccepted>(next)) {
                    seenAtAcceptance = {hv::SharedPreference::getBool(hv::PreferenceKey::kDidSetupLocalDb),
                                        _container->read(hv::shouldSetupLocalDbProvider)};
                }
            });
        awaitTask(notifier().postAuth(u"C002"_s, u"u1"_s, u"pw"_s));
        // Stays empty if the login was never accepted; the two comparisons below would then read
        // an empty optional.
        QVERIFY(seenAtAcceptance);
        QCOMPARE(seenAtAcceptance->first, didSetup);
        QCOMPARE(seenAtAcceptance->second, shouldSetup);
    }

    // The version check runs with the accepted token; a failed check names no version.
    void theAcceptedLoginCarriesTheServersVersion_data()
    {
        QTest::addColumn<ReplyScript>("reply");
        QTest::addColumn<QString>("version");
        QTest::newRow("answered") << ReplyScript::json(200, kNewerVersion) << u"1.3.1"_s;
        // A version check that fails in any of these ways must not turn the accepted login into a
        // failure: the outcome is still accepted, with no version in it.
        QTest::newRow("server error") << ReplyScript::json(500, "{}") << QString();
        QTest::newRow("undecodable") << ReplyScript::json(200, R"({"version":1})") << QString();
        QTest::newRow("empty body") << ReplyScript::json(200, {}) << QString();
    }

    void theAcceptedLoginCarriesTheServersVersion()
    {
        QFETCH(ReplyScript, reply);
        QFETCH(QString, version);
        _server->enqueue(ReplyScript::json(200, kToken));
        _server->enqueue(reply);
        awaitTask(notifier().postAuth(u"C002"_s, u"u1"_s, u"pw"_s));
        // accepted points into this copy, so the copy has to live until the last check.
        const LoginState outcome = state();
        const auto *accepted = std::get_if<LoginAccepted>(&outcome);
        QVERIFY(accepted);
        // An absent version and an empty one compare alike here; both mean that the page has
        // nothing to compare with.
        QCOMPARE(accepted->serverVersion ? accepted->serverVersion->version : QString(), version);
        QCOMPARE(accepted->auth.accessToken, std::optional(u"tok"_s));
        QCOMPARE(_server->requests().size(), 2);
        // Request 0 was the token; this one is the version check, already authorised with "tok"
        // although no session exists yet.
        QCOMPARE(_server->requests().at(1).header("authorization").value_or(QByteArray()), QByteArray("Bearer tok"));
        QVERIFY(!hv::TokenStorage::cachedToken()); // the session starts only with signIn
    }

    // Offline, the stored emergency accounts answer; nothing goes to the server and no 401 is made up.
    void offlineLoginsCheckTheStoredAccounts_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("keychainRefuses");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("matching account") << u"em-pass"_s << false << u"accepted offline"_s;
        QTest::newRow("wrong password") << u"wrong"_s << false << u"rejected offline"_s;
        // The password is right in this row, but the session can't be written, so the login has to
        // end as a failure and not as accepted.
        QTest::newRow("keychain refuses the session") << u"em-pass"_s << true << u"failed offline"_s;
    }

    void offlineLoginsCheckTheStoredAccounts()
    {
        QFETCH(QString, password);
        QFETCH(bool, keychainRefuses);
        QFETCH(QString, outcome);
        fillOfflineUsers();
        setOnline(false);
        // Called in each row: with false it leaves writes working.
        _app->secure().setFailing(Operation::write, keychainRefuses);
        awaitTask(notifier().postAuth(u"C002"_s, u"em1"_s, password));
        QCOMPARE(outcomeOf(state()), outcome);
        QVERIFY(_server->requests().isEmpty());
        const std::shared_ptr<const Auth> session = _container->read(hv::sessionStateProvider);
        // postAuth alone has to create the session here, since the test never calls signIn. A
        // rejected or failed login must leave none.
        QCOMPARE(session != nullptr, outcome == u"accepted offline"_s);
        if (session) {
            QCOMPARE(session->role, std::optional(u"heli_emergency"_s));
            // The accepted state and the session store have to hold the same account data.
            QCOMPARE(std::get<LoginAccepted>(state()).auth, *session);
        }
    }

    // The connectivity when a login starts chooses its check; a change while it runs changes nothing.
    void aConnectivityChangeDuringALoginKeepsItsPath_data()
    {
        QTest::addColumn<bool>("startOnline");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("requests");
        // The two requests are the token and the version check; the second still goes out although
        // the connection has been reported lost.
        QTest::newRow("network lost during the token request") << true << u"accepted online"_s << 2;
        // "u1" is not the stored account, so the offline check rejects it. The queued token would
        // have been accepted, so a login that changed to the server midway would show up in both
        // the outcome and the request count.
        QTest::newRow("network back during the offline check") << false << u"rejected offline"_s << 0;
    }

    void aConnectivityChangeDuringALoginKeepsItsPath()
    {
        QFETCH(bool, startOnline);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        fillOfflineUsers();
        _server->enqueue(ReplyScript::json(200, kToken));
        setOnline(startOnline);
        // A QCoro task starts running when it is called and returns at its first suspension, so
        // the login has begun before the next line flips the connectivity.
        QCoro::Task<> login = notifier().postAuth(u"C002"_s, u"u1"_s, u"pw"_s);
        setOnline(!startOnline);
        // Tasks can be moved but not copied.
        awaitTask(std::move(login));
        QCOMPARE(outcomeOf(state()), outcome);
        QCOMPARE(_server->requests().size(), requests);
    }

    // A session the keychain refuses ends in the failed outcome, with no token cached and nobody signed in.
    void aRefusedSessionIsAFailure()
    {
        // Fails writes before signIn, called here directly with a ready-made account as the page
        // does after an accepted online login.
        _app->secure().setFailing(Operation::write);
        const Auth auth{.accessToken = u"tok"_s, .companyId = u"C002"_s, .userId = u"u1"_s, .role = u"heli_general"_s};
        awaitTask(notifier().signIn(auth));
        QCOMPARE(outcomeOf(state()), u"failed online"_s);
        QCOMPARE(hv::TokenStorage::cachedToken(), std::nullopt);
        QCOMPARE(_container->read(hv::sessionStateProvider), nullptr);

        // The same notifier gets a second try, which shows that a refused session leaves nothing
        // behind that blocks the next one.
        _app->secure().setFailing(Operation::write, false);
        awaitTask(notifier().signIn(auth));
        QCOMPARE(hv::TokenStorage::cachedToken(), std::optional(u"tok"_s));
        QVERIFY(_container->read(hv::sessionStateProvider));
    }
};

// No widgets are involved, so a QCoreApplication is enough; it still provides the event loop that
// sockets and awaited tasks need.
QTEST_GUILESS_MAIN(TestLoginNotifier)
#include "tst_login_notifier.moc"
