#include <memory>
#include <optional>

#include <QTest>

#include "common/constant/preference_key.h"
#include "common/util/shared_preference.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "state/app_directory_provider.h"
#include "state/session_state_notifier.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "ui/common/local_db/setup_local_db_notifier.h"
#include "ui/common/provider/should_setup_local_db_provider.h"

using namespace Qt::StringLiterals;
using hv::ProviderContainer;
using hv::SetupLocalDbState;
using hv::test::awaitTask;

namespace {

using Users = QList<std::shared_ptr<hv::EmergencyUser>>;

// The server's answer to the copy of the offline-login users, behind a gate the test may hold shut.
struct Server {
    bool fails = false;
    hv::test::Gate gate;
    int fetches = 0;
};
Server *server = nullptr;

QCoro::Task<hv::Result<Users>> fetchUsers()
{
    ++server->fetches;
    co_await server->gate;
    if (server->fails) {
        co_return hv::Failure{std::make_shared<const hv::TransportError>(hv::TransportErrorKind::connectionError)};
    }
    auto user = std::make_shared<hv::EmergencyUser>(
        hv::EmergencyUser{.userId = u"em1"_s, .companyId = u"C001"_s, .salt = u"s"_s, .passwordHash = u"h"_s});
    co_return hv::Success<Users>{{user}};
}

QCoro::Task<QString> noHash(QString password, QString salt)
{
    co_return password + salt;
}

bool didSetupLocalDb()
{
    return hv::SharedPreference::getBool(hv::PreferenceKey::kDidSetupLocalDb);
}

} // namespace

class TestSetupLocalDbNotifier final : public QObject
{
    Q_OBJECT

private:
    hv::test::FakeClock _clock;
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<Server> _server;
    std::unique_ptr<ProviderContainer> _container;
    hv::ProviderSubscription _listener; // keeps the notifier while the test runs, as the dialog does
    QList<SetupLocalDbState> _states;

    hv::SetupLocalDbNotifier &notifier() { return _container->notifier(hv::setupLocalDbProvider); }
    bool signedIn() { return _container->read(hv::sessionStateProvider) != nullptr; }
    bool shouldSetup() { return _container->read(hv::shouldSetupLocalDbProvider); }

private slots:
    void init()
    {
        _app.emplace();
        _server = std::make_unique<Server>();
        server = _server.get();
        _server->gate.open();
        _container = std::make_unique<ProviderContainer>(
            _clock, std::vector{hv::appDirectoryProvider.overrideWithValue(_app->directories()->applicationSupport()),
                                hv::emergencyUsersServiceProvider.overrideWith([](hv::Ref ref) {
                                    return std::make_shared<hv::EmergencyUsersService>(ref, &fetchUsers, &noHash);
                                })});
        // As after an online sign-in of a company whose database was never filled.
        awaitTask(_container->notifier(hv::sessionStateProvider)
                      .login({.accessToken = u"tok"_s, .companyId = u"C001"_s, .userId = u"u1"_s}));
        _container->set(hv::shouldSetupLocalDbProvider, true);
        _states.clear();
        _listener = _container->listen(
            hv::setupLocalDbProvider,
            [this](const SetupLocalDbState &, const SetupLocalDbState &next) { _states.append(next); });
    }

    void cleanup()
    {
        _listener.close();
        _container.reset();
        server = nullptr;
        _server.reset();
        _app.reset();
    }

    void aSuccessfulFillMarksTheDatabaseAndCompletes()
    {
        awaitTask(notifier().setupLocalDb());
        QCOMPARE(_states, QList<SetupLocalDbState>{SetupLocalDbState{.didSetupAllData = true}});
        QVERIFY(didSetupLocalDb());
        QVERIFY(!shouldSetup());
        QVERIFY(signedIn());

        // Once complete, a cancel and a second run change nothing.
        notifier().cancel();
        awaitTask(notifier().setupLocalDb());
        QCOMPARE(_server->fetches, 1);
        QVERIFY(didSetupLocalDb());
        QVERIFY(!shouldSetup());
        QVERIFY(signedIn());
    }

    void aFailedFillIsAnErrorThatTheCancelEnds()
    {
        _server->fails = true;
        awaitTask(hv::SharedPreference::setBool(hv::PreferenceKey::kDidSetupLocalDb, true)); // to see it go
        awaitTask(notifier().setupLocalDb());
        QCOMPARE(_states, QList<SetupLocalDbState>{SetupLocalDbState{.hasError = true}});
        QVERIFY(shouldSetup());
        QVERIFY(signedIn());

        notifier().cancel();
        QVERIFY(shouldSetup());
        // The store and the sign-out go on without the caller.
        QTRY_VERIFY(!signedIn());
        QVERIFY(!didSetupLocalDb());
    }

    // A cancel ends the fill: its late outcome neither marks the database nor completes.
    void aFillCancelledMidwayChangesNothingWhenItEnds_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("late success") << false;
        QTest::newRow("late failure") << true;
    }

    void aFillCancelledMidwayChangesNothingWhenItEnds()
    {
        QFETCH(bool, fails);
        _server->fails = fails;
        _server->gate = hv::test::Gate();
        QCoro::Task<> fill = notifier().setupLocalDb();
        QTRY_COMPARE(_server->fetches, 1);
        notifier().cancel();
        QTRY_VERIFY(!signedIn());
        QVERIFY(!didSetupLocalDb());
        QVERIFY(shouldSetup());

        _server->gate.open();
        awaitTask(std::move(fill));
        QVERIFY(_states.isEmpty());
        QVERIFY(!didSetupLocalDb());
        QVERIFY(shouldSetup());
        QVERIFY(!signedIn());
    }
};

QTEST_GUILESS_MAIN(TestSetupLocalDbNotifier)
#include "tst_setup_local_db_notifier.moc"
