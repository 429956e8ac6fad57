// Every demo account signs in through the login screen of the whole program and reaches the map with its
// own role: the end-to-end runs of the screens each role opens start from here.
#include <memory>
#include <optional>

#include <QTest>

#include "state/session_state_notifier.h"
#include "support/demo_accounts.h"
#include "support/program_rig.h"

using namespace Qt::StringLiterals;
using hv::test::DemoRole;
using hv::test::ProgramRig;

Q_DECLARE_METATYPE(DemoRole)

class TestDemoSignIn final : public QObject
{
    Q_OBJECT

private slots:
    void eachDemoAccountReachesTheMapWithItsRole_data()
    {
        QTest::addColumn<DemoRole>("role");
        QTest::addColumn<QString>("code");
        QTest::newRow("general") << DemoRole::general << u"heli_general"_s;
        QTest::newRow("cs") << DemoRole::cs << u"heli_cs"_s;
        QTest::newRow("data administrator") << DemoRole::dataAdministrator << u"heli_data_admin"_s;
        QTest::newRow("system administrator") << DemoRole::systemAdministrator << u"heli_system_admin"_s;
    }
    void eachDemoAccountReachesTheMapWithItsRole()
    {
        QFETCH(DemoRole, role);
        QFETCH(QString, code);
        ProgramRig program;
        QVERIFY(program.started());
        program.signIn(role);
        if (QTest::currentTestFailed()) {
            return;
        }
        const std::shared_ptr<const hv::Auth> session = program.container().read(hv::sessionStateProvider);
        QVERIFY(session);
        QCOMPARE(session->userId.value_or(QString()), hv::test::demoUser(role).userId);
        QCOMPARE(session->role.value_or(QString()), code);
    }
};

QTEST_MAIN(TestDemoSignIn)
#include "tst_demo_sign_in.moc"
