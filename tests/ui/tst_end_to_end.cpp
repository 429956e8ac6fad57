// The real program under Xvfb against the development server: a demo account typed into the login screen
// signs in, the first-time setup fills the database and the map page opens.
#include <QTest>

#include "dev_server.h"
#include "support/end_to_end_rig.h"

using namespace Qt::StringLiterals;
using hv::test::EndToEndRig;

class TestEndToEnd final : public QObject
{
    Q_OBJECT

private:
    EndToEndRig _rig{QStringLiteral(HV_HOVANTA), QStringLiteral(HV_DEVSERVER)};

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "runs on the bus of with_keyring.sh");
        QVERIFY2(_rig.startDisplay(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.startDevServer(), qPrintable(_rig.lastError()));
    }

    void aDemoAccountTypedIntoTheLoginScreenReachesTheMapPage()
    {
        QVERIFY2(_rig.startProgram(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.signInWithDemoAccount(), qPrintable(_rig.lastError()));

        QTRY_VERIFY_WITH_TIMEOUT(_rig.preferences().value(u"did_setup_local_db"_s) == QJsonValue(true),
                                 EndToEndRig::kLimitMs);
        const hv::dev::DemoAccount demo = hv::dev::DevServer::demoAccount();
        const QJsonObject stored = _rig.preferences();
        QCOMPARE(stored.value(u"company_id"_s).toString(), demo.companyId);
        QCOMPARE(stored.value(u"role"_s).toString(), demo.role);
        QVERIFY2(!stored.contains(u"access_token"_s), "the token belongs in the keyring");

        for (const QString &request : {u"POST /connect/token/short 200"_s, u"GET /heli/api/v1/version"_s,
                                       u"GET /heli/api/v1/account/account-attributes"_s,
                                       u"GET /account/api/heli/company/v1/users/emergency 200"_s}) {
            QVERIFY2(_rig.anyRequestStartsWith(request),
                     qPrintable(request + u" is not in the log:\n"_s + _rig.loggedRequests().join(u'\n')));
        }
        QTest::qWait(500);                   // the done state paints
        QVERIFY(_rig.pressKey(u"Return"_s)); // "閉じる" holds the focus
        QTest::qWait(1000);
        QVERIFY2(_rig.screenshot(QStringLiteral(HV_SCREENSHOT)), qPrintable(_rig.lastError()));
        QVERIFY(_rig.programRunning());
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
