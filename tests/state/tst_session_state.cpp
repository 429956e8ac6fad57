#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QTest>

#include "common/util/shared_preference.h"
#include "common/util/token_storage.h"
#include "model/entity/emergency_user.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "state/periodic_timer_state_notifier.h"
#include "state/provider.h"
#include "state/session_state_notifier.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/temporary_preferences.h"

using hv::Auth;
using hv::SessionStateNotifier;
using hv::SharedPreference;
using hv::TokenStorage;
using hv::test::awaitTask;
using Operation = hv::test::MemorySecureStore::Operation;
using Session = std::shared_ptr<const Auth>;
namespace Key = hv::PreferenceKey;

namespace {

Auth onlineAuth(const QString &token = QStringLiteral("token-a"))
{
    return {.accessToken = token,
            .expiresIn = 3600,
            .companyId = QStringLiteral("C001"),
            .userId = QStringLiteral("pilot1"),
            .role = QStringLiteral("heli_general")};
}

} // namespace

class TestSessionState final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        _preferences.emplace();
        _clock.emplace(QDateTime(QDate(2024, 4, 1), QTime(23, 59, 30, 250)));
    }

    void cleanup()
    {
        _container.reset();
        _clock.reset();
        _preferences.reset();
    }

    void startsSignedOutWithoutCachedToken()
    {
        start();
        QCOMPARE(session(), nullptr);
    }

    // A new run reads the token from secure storage and the IDs and role from the preferences.
    void startsSignedInFromTheCachedToken()
    {
        start();
        awaitTask(SharedPreference::login(onlineAuth()));
        _preferences->restart();
        _container = std::make_unique<hv::ProviderContainer>(*_clock);
        const Session restored = _container->read(hv::sessionStateProvider);
        QVERIFY(restored);
        QCOMPARE(*restored, (Auth{.accessToken = QStringLiteral("token-a"),
                                  .companyId = QStringLiteral("C001"),
                                  .userId = QStringLiteral("pilot1"),
                                  .role = QStringLiteral("heli_general")}));
    }

    // The state is replaced on every login, so an equal login notifies again; a second logout does not.
    void loginsAlwaysNotifyLogoutsOnce()
    {
        start();
        std::vector<std::pair<Session, Session>> changes;
        const auto subscription =
            _container->listen(hv::sessionStateProvider, [&changes](const Session &prev, const Session &next) {
                changes.emplace_back(prev, next);
            });
        awaitTask(notifier().login(onlineAuth()));
        awaitTask(notifier().login(onlineAuth()));
        awaitTask(notifier().logout());
        awaitTask(notifier().logout());
        QCOMPARE(changes.size(), std::size_t(3));
        QCOMPARE(changes[0].first, nullptr);
        QVERIFY(changes[1].first != changes[1].second);
        QCOMPARE(*changes[1].first, *changes[1].second);
        QCOMPARE(changes[2].second, nullptr);
    }

    void onlineLoginStartsTheTimerAndLogoutCancelsIt()
    {
        start();
        awaitTask(notifier().login(onlineAuth()));
        QCOMPARE(session()->accessToken, QStringLiteral("token-a"));
        QCOMPARE(_clock->activeTimerCount(), 1);
        awaitTask(notifier().logout());
        QCOMPARE(session(), nullptr);
        QCOMPARE(_clock->activeTimerCount(), 0);
        QCOMPARE(SharedPreference::getCompanyId(), QStringLiteral("C001"));
        QCOMPARE(SharedPreference::getUserId(), QStringLiteral("pilot1"));
    }

    // The token cache changes before the secure write, so a failed write leaves the new token cached while
    // the state stays as it was.
    void failedLoginKeepsThePreviousState()
    {
        start();
        awaitTask(notifier().login(onlineAuth()));
        const Session before = session();
        _preferences->secure().setFailing(Operation::write);
        QVERIFY_THROWS_EXCEPTION(hv::SecureStoreError,
                                 awaitTask(notifier().login(onlineAuth(QStringLiteral("token-b")))));
        QCOMPARE(session(), before);
        QCOMPARE(TokenStorage::cachedToken(), QStringLiteral("token-b"));
    }

    void logoutEndsTheSessionEvenWhenAStepFails_data()
    {
        QTest::addColumn<bool>("secureDeleteFails");
        QTest::addColumn<bool>("preferenceWriteFails");
        QTest::newRow("secure delete") << true << false;
        QTest::newRow("preference write") << false << true;
        QTest::newRow("both") << true << true;
    }

    void logoutEndsTheSessionEvenWhenAStepFails()
    {
        QFETCH(bool, secureDeleteFails);
        QFETCH(bool, preferenceWriteFails);
        start();
        awaitTask(notifier().login(onlineAuth()));
        _preferences->secure().setFailing(Operation::remove, secureDeleteFails);
        if (preferenceWriteFails) {
            _preferences->breakWrites();
        }
        bool failed = false;
        try {
            awaitTask(notifier().logout());
        } catch (const hv::SecureStoreError &) {
            failed = secureDeleteFails; // the first failure is the one reported
        } catch (const hv::PreferenceStoreError &) {
            failed = !secureDeleteFails;
        }
        QVERIFY(failed);
        QCOMPARE(session(), nullptr);
        QCOMPARE(TokenStorage::cachedToken(), std::nullopt);
        QCOMPARE(SharedPreference::getRole(), std::nullopt);
        QCOMPARE(_clock->activeTimerCount(), 0);
        QVERIFY(!_container->read(hv::periodicTimerStateProvider));
    }

    void emergencyLoginStoresTheTimeAndStartsNoTimer()
    {
        start();
        const hv::EmergencyUser user{.userId = QStringLiteral("rescue1"),
                                     .companyId = QStringLiteral("C001"),
                                     .role = QStringLiteral("heli_cs"),
                                     .salt = QStringLiteral("salt"),
                                     .passwordHash = QStringLiteral("hash")};
        awaitTask(notifier().emergencyLogin(user));
        QVERIFY(session());
        QCOMPARE(session()->accessToken, QString());
        QCOMPARE(session()->role, QStringLiteral("heli_emergency"));
        QCOMPARE(TokenStorage::cachedToken(), QString());
        QCOMPARE(SharedPreference::getString(Key::kOfflineEmLoginTime), QStringLiteral("2024-04-01T23:59:30.250"));
        QCOMPARE(SharedPreference::getOfflineEmLoginTime(), _clock->now());
        QCOMPARE(_clock->activeTimerCount(), 0);
    }

private:
    void start()
    {
        _preferences->open();
        _container = std::make_unique<hv::ProviderContainer>(*_clock);
    }

    SessionStateNotifier &notifier() { return _container->notifier(hv::sessionStateProvider); }
    Session session() { return _container->read(hv::sessionStateProvider); }

    std::optional<hv::test::TemporaryPreferences> _preferences;
    std::optional<hv::test::FakeClock> _clock;
    std::unique_ptr<hv::ProviderContainer> _container;
};

QTEST_GUILESS_MAIN(TestSessionState)
#include "tst_session_state.moc"
