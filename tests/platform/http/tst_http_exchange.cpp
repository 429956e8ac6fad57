#include <QNetworkProxy>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include "model/entity/app_version.h"
#include "platform/http/http_client.h"
#include "support/http_test_helpers.h"
#include "support/scripted_http_server.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

enum class Outcome { success, failureOther, decodeError };

ClientOptions optionsFor(const ScriptedHttpServer &server, HttpLimits limits = kPatientLimits)
{
    return {server.origin() + u"/heli/api"_s, {{"content-type", "application/json"}}, limits, {}};
}

ReplyScript withType(int status, const QByteArray &contentType, const QByteArray &body)
{
    return ReplyScript::text(status, body, contentType);
}

QByteArray appVersionJson(qsizetype padding = 0)
{
    return "{\"version\":\"" + QByteArray(padding, 'v') + "\",\"mustUpdate\":false,\"appDownloadUrl\":\"u\"}";
}

template <class T>
Outcome outcomeOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task), kTaskLimit);
        return Outcome::success;
    } catch (const TransportError &error) {
        if (error.kind() != TransportErrorKind::other) {
            qWarning() << "unexpected kind" << error.message();
        }
        return Outcome::failureOther;
    } catch (const JsonTypeError &) {
        return Outcome::decodeError;
    }
}

} // namespace

class TestHttpExchange final : public QObject
{
    Q_OBJECT

private slots:
    void followsDecodeTable_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("withRecord");
        QTest::addColumn<Outcome>("withoutRecord");

        QTest::newRow("json object that reads") << QByteArray("application/json; charset=utf-8") << appVersionJson()
                                                << Outcome::success << Outcome::success;
        QTest::newRow("vendor json type")
            << QByteArray("Application/Vnd.Heli+JSON") << appVersionJson() << Outcome::success << Outcome::success;
        QTest::newRow("malformed json") << QByteArray("application/json") << QByteArray("{\"version\":")
                                        << Outcome::failureOther << Outcome::failureOther;
        QTest::newRow("json array") << QByteArray("application/json") << QByteArray("[]") << Outcome::decodeError
                                    << Outcome::success;
        QTest::newRow("json wrong type") << QByteArray("application/json")
                                         << QByteArray("{\"version\":1,\"appDownloadUrl\":\"u\"}")
                                         << Outcome::decodeError << Outcome::success;
        QTest::newRow("json missing key") << QByteArray("application/json") << QByteArray("{\"version\":\"1\"}")
                                          << Outcome::decodeError << Outcome::success;
        QTest::newRow("empty json body") << QByteArray("application/json") << QByteArray() << Outcome::decodeError
                                         << Outcome::success;
        QTest::newRow("empty text body") << QByteArray("text/plain") << QByteArray() << Outcome::decodeError
                                         << Outcome::success;
        QTest::newRow("text body") << QByteArray("text/html") << QByteArray("<html></html>") << Outcome::failureOther
                                   << Outcome::success;
        // Above the worker threshold: the same rows, decoded off the UI thread.
        QTest::newRow("large object that reads")
            << QByteArray("application/json") << appVersionJson(400 * 1024) << Outcome::success << Outcome::success;
        QTest::newRow("large malformed json") << QByteArray("application/json") << appVersionJson(400 * 1024).chopped(2)
                                              << Outcome::failureOther << Outcome::failureOther;
        QTest::newRow("large object that does not read")
            << QByteArray("application/json") << QByteArray("{\"version\":\"" + QByteArray(400 * 1024, 'v') + "\"}")
            << Outcome::decodeError << Outcome::success;
    }
    void followsDecodeTable()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(Outcome, withRecord);
        QFETCH(Outcome, withoutRecord);
        ScriptedHttpServer server;
        server.setDefault(withType(200, contentType, body));
        HttpClient client(optionsFor(server));

        QCOMPARE(outcomeOf(client.fetch<AppVersion>({.path = u"/v1/version"_s})), withRecord);
        QCOMPARE(outcomeOf(client.send({.method = "DELETE", .path = u"/v1/x"_s})), withoutRecord);
    }

    void decodesReplyRecord()
    {
        ScriptedHttpServer server;
        server.enqueue(ReplyScript::json(200, appVersionJson()));
        HttpClient client(optionsFor(server));
        const AppVersion version = awaitTask(client.fetch<AppVersion>({.path = u"/v1/version"_s}), kTaskLimit);
        QCOMPARE(version, (AppVersion{.version = {}, .mustUpdate = false, .appDownloadUrl = u"u"_s}));
        QCOMPARE(server.requests().at(0).path, QByteArray("/heli/api/v1/version"));
    }

    void keepsErrorBodies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keptAsJson");

        QTest::newRow("404 json") << 404 << QByteArray("application/json")
                                  << QByteArray("{\"errors\":[{\"code\":\"UserAlreadyExists\"}]}") << true;
        QTest::newRow("500 html") << 500 << QByteArray("text/html") << QByteArray("<h1>oops</h1>") << false;
        QTest::newRow("400 malformed json")
            << 400 << QByteArray("application/json") << QByteArray("{\"errors\":") << false;
    }
    void keepsErrorBodies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, keptAsJson);
        ScriptedHttpServer server;
        server.enqueue(withType(status, contentType, body));
        HttpClient client(optionsFor(server));

        const auto error = failureOf(client.fetch<AppVersion>({.path = u"/v1/version"_s}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::badResponse);
        QVERIFY(error->reply());
        QCOMPARE(error->reply()->statusCode, status);
        QCOMPARE(error->reply()->headers.value("content-type"), contentType);
        if (keptAsJson) {
            QVERIFY(std::holds_alternative<QJsonValue>(error->reply()->body));
            const QJsonValue json = std::get<QJsonValue>(error->reply()->body);
            QCOMPARE(json[u"errors"][0][u"code"].toString(), u"UserAlreadyExists"_s);
        } else {
            QCOMPARE(std::get<QString>(error->reply()->body), QString::fromUtf8(body));
        }
        QVERIFY(error->request());
        QCOMPARE(error->request()->url, server.url(u"/heli/api/v1/version"_s));
        QCOMPARE(error->request()->limits, kPatientLimits);
    }

    void mapsBrokenConnections_data()
    {
        QTest::addColumn<ReplyScript>("script");

        ReplyScript immediateClose;
        immediateClose.closeImmediately = true;
        QTest::newRow("closed right after the request") << immediateClose;
        ReplyScript closeMidBody = ReplyScript::json(200, appVersionJson());
        closeMidBody.closeAfterBytes = 10;
        QTest::newRow("closed in the middle of the body") << closeMidBody;
    }
    void mapsBrokenConnections()
    {
        QFETCH(ReplyScript, script);
        ScriptedHttpServer server;
        server.setDefault(script); // the manager resends a request whose connection closed before any reply
        HttpClient client(optionsFor(server));
        const auto error = failureOf(client.fetch<AppVersion>({.path = u"/v1/version"_s}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::connectionError);
    }

    void mapsRefusedConnection()
    {
        HttpClient client({u"http://127.0.0.1:%1"_s.arg(closedPort()), {}, kShortLimits, {}});
        const auto error = failureOf(client.send({.path = u"/x"_s}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::connectionError);
        QVERIFY(!error->reply());
    }

    void timesOutWaitingForReply_data()
    {
        QTest::addColumn<ReplyScript>("script");

        ReplyScript stall;
        stall.stall = true;
        QTest::newRow("stall before the headers") << stall;
        ReplyScript late = ReplyScript::json(200, appVersionJson());
        late.delayBeforeHeaders = 2s;
        QTest::newRow("headers later than the limit") << late;
        ReplyScript pause = ReplyScript::json(200, appVersionJson());
        pause.pause = ReplyScript::Pause{10, 2s, false};
        QTest::newRow("pause in the body beyond the limit") << pause;
    }
    void timesOutWaitingForReply()
    {
        QFETCH(ReplyScript, script);
        ScriptedHttpServer server;
        server.enqueue(script);
        HttpClient client(optionsFor(server, kShortLimits));
        const auto error = failureOf(client.fetch<AppVersion>({.path = u"/v1/version"_s}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::receiveTimeout);
    }

    // The receive limit is an idle limit: a slow body whose pauses stay short may take any time.
    void acceptsTrickleBelowIdleLimit()
    {
        ScriptedHttpServer server;
        const QByteArray body = appVersionJson(100);
        ReplyScript trickle = ReplyScript::json(200, body);
        trickle.pause = ReplyScript::Pause{body.size() / 50, 60ms, true};
        server.enqueue(trickle);
        HttpClient client(optionsFor(server, {300ms, 300ms, 300ms}));
        // Fifty pauses of 60 ms: ten times the 300 ms limit in all.
        const AppVersion version = awaitTask(client.fetch<AppVersion>({.path = u"/v1/version"_s}), kTaskLimit);
        QCOMPARE(version.version.size(), 100);
    }

    void timesOutSendingToServerThatStopsReading()
    {
        ScriptedHttpServer server;
        ReplyScript deaf;
        deaf.stopReadingBody = true;
        server.enqueue(deaf);
        HttpClient client(optionsFor(server, kShortLimits));
        const auto error = failureOf(client.send(
            {.method = "POST", .path = u"/v1/upload"_s, .body = HttpBody::jsonBytes(QByteArray(32 << 20, 'a'))}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::sendTimeout);
    }

    void timesOutConnecting()
    {
        BlackholeListener blackhole;
        HttpClient client({u"http://127.0.0.1:%1"_s.arg(blackhole.port()), {}, kShortLimits, {}});
        const auto error = failureOf(client.send({.path = u"/x"_s}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::connectTimeout);
    }

    // Certificate checks are never relaxed: a self-signed server certificate fails the exchange.
    void refusesSelfSignedCertificate()
    {
        QTemporaryDir folder;
        QProcess openssl;
        openssl.setWorkingDirectory(folder.path());
        openssl.start(u"openssl"_s,
                      {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s, u"key.pem"_s,
                       u"-out"_s, u"cert.pem"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-days"_s, u"1"_s});
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile certFile(folder.filePath(u"cert.pem"_s));
        QFile keyFile(folder.filePath(u"key.pem"_s));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certFile.readAll()));
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        QSslServer tlsServer;
        tlsServer.setSslConfiguration(configuration);
        QVERIFY(tlsServer.listen(QHostAddress::LocalHost, 0));

        HttpClient client({u"https://127.0.0.1:%1"_s.arg(tlsServer.serverPort()), {}, {2s, 2s, 2s}, {}});
        const auto error = failureOf(client.send({.path = u"/x"_s}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::badCertificate);
    }

    void cancelsBeforeStartWithoutConnecting()
    {
        ScriptedHttpServer server;
        HttpClient client(optionsFor(server));
        const CancellationToken token;
        token.cancel();
        const auto error = failureOf(client.send({.path = u"/x"_s, .cancelToken = token}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::cancelled);
        QTest::qWait(50);
        QCOMPARE(server.connectionCount(), 0);
    }

    void cancelsEveryExchangeOfToken()
    {
        ScriptedHttpServer server;
        ReplyScript slowBody = ReplyScript::json(200, appVersionJson());
        slowBody.pause = ReplyScript::Pause{10, 5s, false};
        server.setDefault(slowBody);
        HttpClient client({server.origin(), {}, {}, {}}); // no limits: only the cancel can end these
        const CancellationToken token;
        QTimer::singleShot(200ms, [token] { token.cancel(); });
        auto first = client.fetch<AppVersion>({.path = u"/a"_s, .cancelToken = token});
        auto second = client.fetch<AppVersion>({.path = u"/b"_s, .cancelToken = token});
        const auto firstError = failureOf(std::move(first));
        const auto secondError = failureOf(std::move(second));
        QVERIFY(firstError && secondError);
        QCOMPARE(firstError->kind(), TransportErrorKind::cancelled);
        QCOMPARE(secondError->kind(), TransportErrorKind::cancelled);
        QVERIFY(token.isCancelled());
    }

    void sendsMultipartForm()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"photo.jpg"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("JPEGDATA");
        file.close();
        ScriptedHttpServer server;
        HttpClient client(optionsFor(server));

        awaitTask(client.send({.method = "POST",
                               .path = u"/v1/rendezvous-points/file/upload"_s,
                               .body = HttpBody::multipart({MultipartPart::file(u"files"_s, path),
                                                            MultipartPart::field(u"fileType"_s, u"3"_s)})}),
                  kTaskLimit);
        const HttpRequestRecord &request = server.requests().at(0);
        QVERIFY(request.header("content-type")->startsWith("multipart/form-data; boundary="));
        QCOMPARE(request.parts.size(), 2);
        QCOMPARE(request.parts.at(0).name, QByteArray("files"));
        QCOMPARE(request.parts.at(0).fileName, QByteArray("photo.jpg"));
        QCOMPARE(request.parts.at(0).contentType, QByteArray("image/jpeg"));
        QCOMPARE(request.parts.at(0).body, QByteArray("JPEGDATA"));
        QCOMPARE(request.parts.at(1).name, QByteArray("fileType"));
        QVERIFY(!request.parts.at(1).fileName);
        QCOMPARE(request.parts.at(1).body, QByteArray("3"));
    }

    void failsUnreadableUploadAsOther()
    {
        ScriptedHttpServer server;
        HttpClient client(optionsFor(server));
        const auto error = failureOf(
            client.send({.method = "POST",
                         .path = u"/v1/upload"_s,
                         .body = HttpBody::multipart({MultipartPart::file(u"files"_s, u"/nonexistent/a.jpg"_s)})}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::other);
        QCOMPARE(server.connectionCount(), 0);
    }

    void setsBodyContentType_data()
    {
        QTest::addColumn<HttpBody>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("fields in order without absent ones")
            << HttpBody::fields({{u"b"_s, 1}, {u"gone"_s, QJsonValue()}, {u"a"_s, u"x"_s}})
            << QByteArray("application/json") << QByteArray("{\"b\":1,\"a\":\"x\"}");
        QTest::newRow("form") << HttpBody::form(OrderedParams().add(u"z"_s, u"1 2"_s).add(u"a"_s, u"+"_s))
                              << QByteArray("application/x-www-form-urlencoded") << QByteArray("z=1%202&a=%2B");
    }
    void setsBodyContentType()
    {
        QFETCH(HttpBody, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, bytes);
        ScriptedHttpServer server;
        HttpClient client(optionsFor(server));
        awaitTask(client.send({.method = "POST", .path = u"/x"_s, .body = body}), kTaskLimit);
        const HttpRequestRecord &request = server.requests().at(0);
        QCOMPARE(request.header("content-type"), contentType);
        QCOMPARE(request.body, bytes);
    }

    void keepsEncodedPlusOnWire()
    {
        ScriptedHttpServer server;
        HttpClient client(optionsFor(server));
        OrderedParams query;
        query.add(u"updatedAt"_s, u"2024-05-01T09:30:00+09:00"_s);
        awaitTask(client.send({.path = u"/v1/x"_s, .query = query}), kTaskLimit);
        QCOMPARE(server.requests().at(0).rawQuery, QByteArray("updatedAt=2024-05-01T09%3A30%3A00%2B09%3A00"));
    }

    // No server state outlives a logout, and no proxy ever sees a request.
    void ignoresProxyAndCookies()
    {
        BlackholeListener proxy;
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy.port()));
        const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        ScriptedHttpServer server;
        ReplyScript setCookie = ReplyScript::json(200, "{}");
        setCookie.headers.append(qMakePair(QByteArray("set-cookie"), QByteArray("session=abc; Path=/")));
        server.enqueue(setCookie);
        HttpClient client(optionsFor(server));
        awaitTask(client.send({.path = u"/a"_s}), kTaskLimit);
        awaitTask(client.send({.path = u"/b"_s}), kTaskLimit);
        QCOMPARE(server.requests().size(), 2);
        QVERIFY(!server.requests().at(1).header("cookie"));
    }
};

QTEST_GUILESS_MAIN(TestHttpExchange)
#include "tst_http_exchange.moc"
