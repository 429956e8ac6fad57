/*
 * Checks which addresses may receive the bearer token. A table drives BearerRule::allows with an
 * explicit gateway, a second test uses the form that takes the gateway from ServerOrigins, and a
 * third sends requests through HttpClient to local servers to see what a redirect does to the
 * token. The second test changes shared origins and has to put them back.
 */
#include <QTest>

#include "common/util/build_settings.h"
#include "platform/http/bearer_rule.h"
#include "platform/http/http_client.h"
#include "platform/http/server_origins.h"
#include "support/http_test_helpers.h"
#include "support/scripted_http_server.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestBearerRule final : public QObject
{
    Q_OBJECT

private slots:
    // Scheme, host and port must all match, once letter case and the default port are evened out:
    // port 443 equals no port under https, while 8443 does not. The path plays no part.
    void decidesWhereTokenGoes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<bool>("allowed");

        const QString https = u"https://gw.example.jp"_s;
        QTest::newRow("same origin") << u"https://gw.example.jp/heli/a.png"_s << https << true;
        QTest::newRow("host letter case") << u"https://GW.Example.JP/a.png"_s << https << true;
        QTest::newRow("explicit default port") << u"https://gw.example.jp:443/a.png"_s << https << true;
        QTest::newRow("other port") << u"https://gw.example.jp:8443/a.png"_s << https << false;
        QTest::newRow("other scheme") << u"http://gw.example.jp/a.png"_s << https << false;
        QTest::newRow("other host") << u"https://files.example.jp/a.png"_s << https << false;
        // The host is compared whole, so one that merely begins with the gateway's name is
        // refused.
        QTest::newRow("lookalike host") << u"https://gw.example.jp.evil.example/a.png"_s << https << false;
        // Text before the @ is user info; the host here is evil.example.
        QTest::newRow("user info to other host") << u"https://gw.example.jp@evil.example/a.png"_s << https << false;
        // Matching origins are not enough over plain http: the host must also be a loopback one.
        QTest::newRow("http gateway not loopback")
            << u"http://gw.example.jp/a.png"_s << u"http://gw.example.jp"_s << false;
        QTest::newRow("http loopback") << u"http://127.0.0.1:18080/a.png"_s << u"http://127.0.0.1:18080"_s << true;
        QTest::newRow("http loopback range")
            << u"http://127.1.2.3:18080/a.png"_s << u"http://127.1.2.3:18080"_s << true;
        QTest::newRow("http localhost") << u"http://localhost:18080/a.png"_s << u"http://LOCALHOST:18080"_s << true;
        QTest::newRow("http ipv6 loopback") << u"http://[::1]:18080/a.png"_s << u"http://[::1]:18080"_s << true;
        QTest::newRow("not http at all") << u"ftp://gw.example.jp/a.png"_s << u"ftp://gw.example.jp"_s << false;
    }
    void decidesWhereTokenGoes()
    {
        QFETCH(QString, url);
        QFETCH(QString, gateway);
        QFETCH(bool, allowed);
        QCOMPARE(BearerRule::allows(QUrl(url), QUrl(gateway)), allowed);
    }

    void followsServerOrigins()
    {
        const QUrl configured(BuildSettings::apiGatewayBaseUrl());
        QVERIFY(BearerRule::allows(configured.resolved(QUrl(u"/heli/api/v1/files/a.png"_s))));

        ServerOrigins::use(u"http://127.0.0.1:1"_s, u"http://127.0.0.1:2"_s);
        // The guard also runs when a failing QVERIFY returns early, so the override cannot reach
        // later tests.
        const auto restore = qScopeGuard([] { ServerOrigins::use({}, {}); });
        QVERIFY(BearerRule::allows(QUrl(u"http://127.0.0.1:1/a.png"_s)));
        // The override replaces the configured gateway instead of adding to it.
        QVERIFY(!BearerRule::allows(configured.resolved(QUrl(u"/a.png"_s))));
    }

    void redirectOfTokenStaysOnOrigin_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("followed");

        QTest::newRow("with token: not followed") << true << false;
        QTest::newRow("without token: followed") << false << true;
    }
    void redirectOfTokenStaysOnOrigin()
    {
        QFETCH(bool, withToken);
        QFETCH(bool, followed);
        ScriptedHttpServer gateway;
        ScriptedHttpServer elsewhere;
        ReplyScript redirect = ReplyScript::text(302, "");
        // The second server has its own port, which makes it another origin.
        redirect.headers.append(qMakePair(QByteArray("location"), elsewhere.url(u"/steal"_s).toEncoded()));
        gateway.enqueue(redirect);
        HttpClient client({gateway.origin(), {}, kPatientLimits, {}});
        HttpHeaders headers;
        if (withToken) {
            headers.set("authorization", "Bearer t");
        }

        const auto error = failureOf(client.send({.path = u"/a"_s, .headers = headers}));
        // The second server's own request count shows whether the redirect was followed, whatever
        // the client reports.
        QCOMPARE(elsewhere.requests().size(), followed ? 1 : 0);
        if (followed) {
            QVERIFY(!error);
            QVERIFY(!elsewhere.requests().at(0).header("authorization"));
        } else {
            // A redirect that is not followed surfaces as an error that keeps its 302 status.
            QVERIFY(error);
            QCOMPARE(error->kind(), TransportErrorKind::badResponse);
            QCOMPARE(error->statusCode(), 302);
        }
    }
};

QTEST_GUILESS_MAIN(TestBearerRule)
#include "tst_bearer_rule.moc"
