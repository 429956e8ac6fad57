#include <memory>

#include <QTest>

#include "common/constant/preference_key.h"
#include "common/util/app_info.h"
#include "common/util/shared_preference.h"
#include "platform/http/server_origins.h"
#include "platform/http/transport_error.h"
#include "state/connectivity_state.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/scripted_http_server.h"
#include "support/temporary_preferences.h"
#include "ui/common/provider/should_setup_local_db_provider.h"
#include "ui/login/login_notifier.h"

using namespace Qt::StringLiterals;
using hv::AsyncValue;
using hv::Auth;
using hv::ProviderContainer;
using hv::TransportError;
using hv::TransportErrorKind;
using hv::test::awaitTask;
using hv::test::ReplyScript;
using hv::test::ScriptedHttpServer;

namespace {

const QByteArray kToken =
    R"({"access_token":"tok","expires_in":3600,"token_type":"Bearer","company_id":"C002","user_id":"u1","role":"heli_general"})";

// The error of a finished login, as "kind status", or "data" / "other error".
QString outcomeOf(const AsyncValue<Auth> &state)
{
    if (state.isLoading()) {
        return u"loading"_s;
    }
    if (!state.hasError()) {
        return u"data"_s;
    }
    try {
        std::rethrow_exception(state.error());
    } catch (const TransportError &error) {
        return hv::enumEntry(error.kind())->name.toString() + u' ' + QString::number(error.statusCode());
    } catch (...) {
        return u"other error"_s;
    }
}

} // namespace

Q_DECLARE_METATYPE(ReplyScript)

class TestLoginNotifier final : public QObject
{
    Q_OBJECT

private:
    hv::test::FakeClock _clock;
    std::optional<hv::test::TemporaryPreferences> _preferences;
    std::unique_ptr<ScriptedHttpServer> _server;
    std::unique_ptr<ProviderContainer> _container;

    hv::LoginNotifier &notifier() { return _container->notifier(hv::loginNotifierProvider); }

private slots:
    void initTestCase() { hv::setAppVersion(u"1.3.0"_s, u"1"_s); }

    void init()
    {
        _server = std::make_unique<ScriptedHttpServer>();
        hv::ServerOrigins::use(_server->origin(), _server->origin());
        _preferences.emplace();
        _preferences->open();
        _container = std::make_unique<ProviderContainer>(_clock);
        _container->set(hv::connectivityResultProvider, hv::ConnectivityResult::wifi);
    }

    void cleanup()
    {
        _container.reset();
        _preferences.reset();
        _server.reset();
        hv::ServerOrigins::use({}, {});
    }

    void theTokenRequestSendsTheSixFieldsInOrder()
    {
        _server->enqueue(ReplyScript::json(200, kToken));
        awaitTask(notifier().postAuth(u"C002"_s, u"u1"_s, u"a+b&c=d 日本"_s));
        QCOMPARE(_server->requests().size(), 1);
        const auto &request = _server->requests().constFirst();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/connect/token/short"));
        QCOMPARE(request.header("content-type").value_or(QByteArray()).left(33),
                 QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(!request.header("authorization"));
        const QList<QPair<QString, QString>> form = request.formItems();
        QStringList keys;
        for (const auto &[key, value] : form) {
            keys << key;
        }
        QCOMPARE(keys, (QStringList{u"company_id"_s, u"username"_s, u"password"_s, u"grant_type"_s, u"client_id"_s,
                                    u"client_secret"_s}));
        QCOMPARE(form.at(2).second, u"a+b&c=d 日本"_s);
        QCOMPARE(form.at(3).second, u"password"_s);
        QCOMPARE(form.at(4).second, u"totc-unhrck-krbk-mmi"_s);
        QCOMPARE(outcomeOf(notifier().state()), u"data"_s);
    }

    void repliesEndInDataOrError_data()
    {
        QTest::addColumn<ReplyScript>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("accepted") << ReplyScript::json(200, kToken) << u"data"_s;
        QTest::newRow("rejected") << ReplyScript::json(401, R"({"error":"invalid_grant"})") << u"badResponse 401"_s;
        QTest::newRow("server error") << ReplyScript::json(500, "{}") << u"badResponse 500"_s;
        QTest::newRow("2xx without token")
            << ReplyScript::json(200, R"({"company_id":"C002"})") << u"badResponse 200"_s;
        QTest::newRow("2xx with an empty token")
            << ReplyScript::json(200, R"({"access_token":""})") << u"badResponse 200"_s;
        QTest::newRow("undecodable 2xx") << ReplyScript::json(200, R"({"access_token":5})") << u"other error"_s;
        QTest::newRow("malformed 2xx") << ReplyScript::json(200, "{not json") << u"other 200"_s;
    }

    void repliesEndInDataOrError()
    {
        QFETCH(ReplyScript, reply);
        QFETCH(QString, outcome);
        _server->enqueue(reply);
        awaitTask(notifier().postAuth(u"C002"_s, u"u1"_s, u"pw"_s));
        QCOMPARE(outcomeOf(notifier().state()), outcome);
    }

    void aCompanyChangeRequestsTheSetupBeforeDataIsPublished_data()
    {
        QTest::addColumn<QString>("storedCompany");
        QTest::addColumn<bool>("didSetup");
        QTest::addColumn<bool>("shouldSetup");
        QTest::newRow("another company") << u"C001"_s << false << true;
        QTest::newRow("same company, set up") << u"C002"_s << true << false;
    }

    void aCompanyChangeRequestsTheSetupBeforeDataIsPublished()
    {
        QFETCH(QString, storedCompany);
        QFETCH(bool, didSetup);
        QFETCH(bool, shouldSetup);
        awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kCompanyId, storedCompany));
        awaitTask(hv::SharedPreference::setBool(hv::PreferenceKey::kDidSetupLocalDb, true));
        _server->enqueue(ReplyScript::json(200, kToken));
        std::optional<std::pair<bool, bool>> seenAtData;
        auto subscription =
            _container->listen(hv::loginNotifierProvider, [&](const AsyncValue<Auth> &, const AsyncValue<Auth> &next) {
                if (next.hasValue()) {
                    seenAtData = {hv::SharedPreference::getBool(hv::PreferenceKey::kDidSetupLocalDb),
                                  _container->read(hv::shouldSetupLocalDbProvider)};
                }
            });
        awaitTask(notifier().postAuth(u"C002"_s, u"u1"_s, u"pw"_s));
        QVERIFY(seenAtData);
        QCOMPARE(seenAtData->first, didSetup);
        QCOMPARE(seenAtData->second, shouldSetup);
    }

    void theVersionCheckGivesNothingOnFailure_data()
    {
        QTest::addColumn<ReplyScript>("reply");
        QTest::addColumn<QString>("version");
        QTest::newRow("answered") << ReplyScript::json(200, "{\"version\":\"1.3.1\",\"appDownloadUrl\":\"http://x/\"}")
                                  << u"1.3.1"_s;
        QTest::newRow("server error") << ReplyScript::json(500, "{}") << QString();
        QTest::newRow("undecodable") << ReplyScript::json(200, R"({"version":1})") << QString();
        QTest::newRow("empty body") << ReplyScript::json(200, {}) << QString();
    }

    void theVersionCheckGivesNothingOnFailure()
    {
        QFETCH(ReplyScript, reply);
        QFETCH(QString, version);
        _server->enqueue(reply);
        const std::optional<hv::AppVersion> answer = awaitTask(notifier().fetchAppVersion(u"tok"_s));
        QCOMPARE(answer ? answer->version : QString(), version);
        QCOMPARE(_server->requests().constFirst().header("authorization").value_or(QByteArray()),
                 QByteArray("Bearer tok"));
    }
};

QTEST_GUILESS_MAIN(TestLoginNotifier)
#include "tst_login_notifier.moc"
