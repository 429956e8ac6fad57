/*
 * Runs the app's repositories, and in one test a bare HTTP client, against a development server in
 * the same process. init starts the server, points the static ServerOrigins at it and builds a
 * provider container whose HTTP layer carries a token the server issued; cleanup undoes this in
 * reverse. A test reads a repository from the container, waits for its task with run and checks
 * the result. The change list test feeds the timestamp of each answer into the next query.
 */
#include "tst_devserver_rest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

#include "model/api/api_clients.h"
#include "model/api/app_dio.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/repository/caution_repository.h"
#include "model/repository/flight_memo_repository.h"
#include "model/repository/system_repository.h"
#include "platform/http/server_origins.h"
#include "state/app_directory_provider.h"
#include "support/http_test_helpers.h"

using namespace hv;
using namespace hv::test;
using namespace devserver_rest_test;
using namespace Qt::StringLiterals;

// The arguments are taken by value because the coroutine is suspended while the reply is under way
// and references could dangle. The reply is declared after its manager and so is destroyed before
// it. An empty file and a refusal both come back as an empty array.
QCoro::Task<QByteArray> devserver_rest_test::download(QUrl url, QByteArray token)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("authorization", "Bearer " + token);
    const std::unique_ptr<QNetworkReply> reply(co_await manager.get(request));
    co_return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

// Sorts its own copy, so lists can be compared whatever their order and the caller's list stays as
// it was.
QStringList devserver_rest_test::sorted(QStringList list)
{
    list.sort();
    return list;
}

void TestDevserverRest::init()
{
    _server = std::make_unique<dev::DevServer>();
    // Asks for 30 points, fewer than the default of 100, on ports the system picks; the origins
    // can be read only after this.
    QVERIFY(_server->start({.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 30}));
    ServerOrigins::use(_server->gatewayOrigin().toString(), _server->authServerOrigin().toString());
    _token = QString::fromLatin1(_server->issueToken());
    // The first callback holds a copy of the token and builds an Auth from it on each call. The
    // second is a coroutine that finishes at once.
    SessionAccess session{[token = _token] { return std::make_shared<const Auth>(Auth{.accessToken = token}); },
                          []() -> QCoro::Task<void> { co_return; }};
    // _folder and _clock belong to the test object and carry over from test to test, while the
    // server, token and container are new each time.
    _container = std::make_unique<ProviderContainer>(
        _clock, std::vector{dioProvider.overrideWithValue(AppDio::create(std::move(session))),
                            appDirectoryProvider.overrideWithValue(_folder.path())});
}

void TestDevserverRest::cleanup()
{
    _container.reset();
    _server.reset();
    // The origins are static, so without this they would go on naming ports that are closed.
    ServerOrigins::use({}, {});
}

// The version check as the program sends it: the running version and environment 1.
void TestDevserverRest::checksTheVersion()
{
    const Result<AppVersion> version = run(repo(systemRepositoryProvider)->fetchAppVersion(_token, u"1.0.0"_s));
    QVERIFY(version.isSuccess());
    QVERIFY(!version.value().version.isEmpty());
}

void TestDevserverRest::refusesAVersionCheckWithoutItsParameters_data()
{
    QTest::addColumn<QStringList>("query"); // name, value, name, value, ...

    QTest::newRow("no appVersion") << QStringList{u"environment"_s, u"1"_s};
    QTest::newRow("empty appVersion") << QStringList{u"appVersion"_s, QString(), u"environment"_s, u"1"_s};
    QTest::newRow("no environment") << QStringList{u"appVersion"_s, u"1.0.0"_s};
    QTest::newRow("empty environment") << QStringList{u"appVersion"_s, u"1.0.0"_s, u"environment"_s, QString()};
    QTest::newRow("neither") << QStringList{};
    // The right values under other names must not be accepted as the parameters.
    QTest::newRow("other names") << QStringList{u"version"_s, u"1.0.0"_s, u"env"_s, u"1"_s};
}

void TestDevserverRest::refusesAVersionCheckWithoutItsParameters()
{
    QFETCH(QStringList, query);
    // Goes past the repository, which sends both parameters itself. The token is valid, so the
    // refusal is 400 and not 401.
    HttpRequest request{.path = u"/v1/version"_s, .headers = {{"authorization", "Bearer " + _token.toLatin1()}}};
    // Steps through name and value pairs. The bound i + 1 keeps at() in range: four entries give
    // pairs at 0 and 2, and an empty list sends no query.
    for (qsizetype i = 0; i + 1 < query.size(); i += 2) {
        request.query.add(query.at(i), query.at(i + 1));
    }
    HttpClient client(ApiClients::versionClientOptions());
    const std::optional<TransportError> error = failureOf(client.exchange(std::move(request)));
    QVERIFY(error);
    QCOMPARE(error->statusCode(), 400);
    const QJsonValue body = std::get<QJsonValue>(error->reply()->body);
    // A missing step in this chain gives an undefined value and then an empty string, so a body of
    // another shape fails the comparison instead of crashing.
    QCOMPARE(body[u"errors"][0][u"code"].toString(), u"BadRequest"_s);
}

void TestDevserverRest::changeListsFollowCreatesAndDeletes()
{
    const ApiCautions first = run(repo(cautionRepositoryProvider)->fetchCautionsDiff()).value();
    QVERIFY(first.latestUpdatedAt->endsWith(u"+09:00"_s));
    const AddModifyCautionEntity caution{.cautionName = u"新しい注意"_s, .remarks = u"r"_s};
    const auto created = run(repo(cautionRepositoryProvider)->addCaution(caution)).value();
    // Asking from the earlier timestamp must return the new caution alone, so records already
    // covered by that timestamp are left out.
    const ApiCautions afterCreate =
        run(repo(cautionRepositoryProvider)->fetchCautionsDiff(first.latestUpdatedAt)).value();
    QCOMPARE(afterCreate.cautions.size(), 1);
    QCOMPARE(afterCreate.cautions.at(0)->cautionId, created->cautionId);
    QVERIFY(run(repo(cautionRepositoryProvider)->deleteCaution(*created->cautionId)).isSuccess());
    const ApiCautions afterDelete =
        run(repo(cautionRepositoryProvider)->fetchCautionsDiff(afterCreate.latestUpdatedAt)).value();
    // A deleted caution is reported by its id in deletedIds and no longer among the cautions.
    QCOMPARE(afterDelete.cautions.size(), 0);
    QCOMPARE(afterDelete.deletedIds->list(), QList<qint64>{*created->cautionId});
    // The deletion must move the timestamp on, since a client passes the last one it saw to ask
    // for what is newer.
    QVERIFY(*afterDelete.latestUpdatedAt > *afterCreate.latestUpdatedAt);
}

void TestDevserverRest::offlineLoginWithADocumentedPassword()
{
    // Keeps a listener on the provider for the whole test; the callback itself does nothing.
    const auto keep = _container->listen(emergencyUsersServiceProvider, [](const auto &, const auto &) {});
    const auto service = _container->read(emergencyUsersServiceProvider);
    QVERIFY(run(service->sync()));
    // The password holds +, & and Japanese characters, which would be altered by a careless form
    // or URL encoding on the way.
    const auto found = run(service->getUser(u"demo"_s, u"em-user2"_s, u"緊急+&pass02"_s));
    QVERIFY(found);
    QCOMPARE(found->userId, u"em-user2"_s);
    QVERIFY(!run(service->getUser(u"demo"_s, u"em-user1"_s, u"em-pass-1"_s)));
}

// The server keeps the calendar date the client wrote, whatever the zone.
void TestDevserverRest::memoAtLocalMidnightKeepsItsDate()
{
    // Midnight is the hard case: at UTC+9, 1 May 00:00 is 30 April 15:00 in UTC, so taking the
    // date from UTC would move the memo back a day.
    const QDate day(2025, 5, 1);
    const ApiFlightMemo memo{.flightMemoId = std::nullopt,
                             .location = {.locationId = 1, .locationName = u"八王子市消防署"_s},
                             .takeoffDate = day.startOfDay(Qt::LocalTime),
                             .remarks = u"r"_s,
                             .destinations = {}};
    const FlightMemo saved = run(repo(flightMemoRepositoryProvider)->addFlightMemo(memo)).value();
    QCOMPARE(saved.takeoffDate, day.startOfDay(Qt::LocalTime));
    const ApiFlightMemosDiff diff = run(repo(flightMemoRepositoryProvider)->fetchFlightMemosDiff(std::nullopt)).value();
    // The full list may hold other memos, so the saved one is looked up by its id. The check
    // against end() must come before stored is used.
    const auto stored = std::find_if(diff.flightMemos.begin(), diff.flightMemos.end(),
                                     [&saved](const FlightMemo &m) { return m.flightMemoId == saved.flightMemoId; });
    QVERIFY(stored != diff.flightMemos.end());
    QCOMPARE(stored->takeoffDate.date(), day);
}

// Supplies main and, with the include below, the moc code for the whole class. Doing either in a
// second unit of the same program would clash at link time.
QTEST_GUILESS_MAIN(TestDevserverRest)
#include "moc_tst_devserver_rest.cpp"
