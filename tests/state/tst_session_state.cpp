/*
 * Drives the session state through login, logout and emergency login, and checks it against the
 * places where a session is kept: the provider's state, the token in secure storage with its
 * cached copy, and the preferences. Each test calls start, which opens the preferences and builds
 * the container, and then acts through the notifier. Secure storage can be told to refuse or to
 * hold an operation, which lets a test stop a login or logout halfway and look at what is visible
 * then. The fake clock supplies the time that an emergency login stores.
 */
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QTest>

#include "model/entity/emergency_user.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "state/detach.h"
#include "state/provider.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"

using namespace Qt::StringLiterals;

using hv::Auth;
using hv::SessionStateNotifier;
using hv::SharedPreference;
using hv::TokenStorage;
using hv::test::awaitTask;
using Operation = hv::test::MemorySecureStore::Operation;
using Session = std::shared_ptr<const Auth>;
namespace Key = hv::PreferenceKey;

namespace {

Auth onlineAuth(const QString &token = u"token-a"_s)
{
    return {.accessToken = token,
            .expiresIn = 3600,
            .companyId = u"C001"_s,
            .userId = u"pilot1"_s,
            .role = u"heli_general"_s};
}

} // namespace

class TestSessionState final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The preferences stay closed here; start opens them before it builds the container.
        _app.emplace(hv::test::AppFixture::Options{.openPreferences = false});
        // The 250 milliseconds show up in the stored text of the emergency login test, so a writer
        // that dropped the fraction would fail there.
        _clock.emplace(QDateTime(QDate(2024, 4, 1), QTime(23, 59, 30, 250)));
    }

    void cleanup()
    {
        // The container goes first because it was built on the clock, and the clock must not end
        // before it.
        _container.reset();
        _clock.reset();
        _app.reset();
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
        preferences().restart();
        // A new container builds the session state afresh; the old one would hand back the state
        // it already holds.
        _container = std::make_unique<hv::ProviderContainer>(*_clock);
        const Session restored = _container->read(hv::sessionStateProvider);
        QVERIFY(restored);
        // The lifetime of 3600 seconds given at login is not part of the restored session, so
        // expiresIn is absent here.
        QCOMPARE(*restored, (Auth{.accessToken = u"token-a"_s,
                                  .companyId = u"C001"_s,
                                  .userId = u"pilot1"_s,
                                  .role = u"heli_general"_s}));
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
        // The three changes are none to first login, first to second login, and second login to
        // none. The second logout adds no fourth.
        QCOMPARE(changes.size(), std::size_t(3));
        QCOMPARE(changes[0].first, nullptr);
        // The pointers differ while the values they point to are equal, which shows that the
        // second login put a new object in place instead of keeping the old one.
        QVERIFY(changes[1].first != changes[1].second);
        QCOMPARE(*changes[1].first, *changes[1].second);
        QCOMPARE(changes[2].second, nullptr);
    }

    // The periodic timer follows these transitions (tst_periodic_timer).
    void onlineLoginThenLogout()
    {
        start();
        awaitTask(notifier().login(onlineAuth()));
        QCOMPARE(session()->accessToken, u"token-a"_s);
        awaitTask(notifier().logout());
        QCOMPARE(session(), nullptr);
        QCOMPARE(SharedPreference::getCompanyId(), u"C001"_s);
        QCOMPARE(SharedPreference::getUserId(), u"pilot1"_s);
    }

    // A token is cached only once secure storage holds it, so a refused write leaves the previous session
    // whole: its state and its token.
    void failedLoginKeepsThePreviousState()
    {
        start();
        awaitTask(notifier().login(onlineAuth()));
        const Session before = session();
        // Writes fail only from here on, so the first login has stored token-a and just the second
        // one is refused.
        _app->secure().setFailing(Operation::write);
        QVERIFY_THROWS_EXCEPTION(hv::SecureStoreError, awaitTask(notifier().login(onlineAuth(u"token-b"_s))));
        // Shared pointers compare by address, so this asks for the very same session object, not
        // merely an equal one.
        QCOMPARE(session(), before);
        QCOMPARE(TokenStorage::cachedToken(), u"token-a"_s);
    }

    // A logout called while a login is still storing its session waits for it and then removes everything
    // it stored; the login does not sign in after it.
    void aLogoutDuringALoginLeavesNothingOfIt()
    {
        start();
        std::vector<std::pair<Session, Session>> changes;
        const auto subscription =
            _container->listen(hv::sessionStateProvider, [&changes](const Session &prev, const Session &next) {
                changes.emplace_back(prev, next);
            });
        // With the write held, the login below stops before its token is stored, which leaves room
        // to call logout in between.
        _app->secure().hold(Operation::write);
        bool loginEnded = false;
        // The notifier and the flag are parameters and not captures: a coroutine keeps its
        // parameters in its frame, while captures would die with the temporary lambda at the end
        // of this statement. Both are references, so what they refer to must outlive the
        // coroutine.
        hv::detach([](SessionStateNotifier &n, bool &ended) -> QCoro::Task<> {
            co_await n.login(onlineAuth());
            ended = true;
        }(notifier(), loginEnded));
        QCOMPARE(TokenStorage::cachedToken(), std::nullopt); // not stored yet
        bool logoutEnded = false;
        hv::detach([](SessionStateNotifier &n, bool &ended) -> QCoro::Task<> {
            co_await n.logout();
            ended = true;
        }(notifier(), logoutEnded));
        // The logout is already counted although it still waits for the held login.
        QVERIFY(notifier().isEnding());

        _app->secure().release(Operation::write);
        QTRY_VERIFY(loginEnded && logoutEnded);
        // No change at all was published, so listeners never saw the login as a short-lived
        // session.
        QVERIFY(changes.empty());
        QCOMPARE(session(), nullptr);
        QVERIFY(!notifier().isEnding());
        QCOMPARE(TokenStorage::cachedToken(), std::nullopt);
        // The released write does reach secure storage, so an empty store shows that the logout
        // removed the token after it and not before.
        QVERIFY(_app->secure().values().isEmpty());
        QCOMPARE(SharedPreference::getRole(), std::nullopt);
        QCOMPARE(_clock->activeTimerCount(), 0);
    }

    // The session counts as ending from the call of logout, before anything is removed.
    void aSessionIsEndingFromTheLogoutCallToItsEnd()
    {
        start();
        awaitTask(notifier().login(onlineAuth()));
        QVERIFY(!notifier().isEnding());
        // Holding the removal stops the logout at the deletion of the token, between its call and
        // its end.
        _app->secure().hold(Operation::remove);
        bool ended = false;
        hv::detach([](SessionStateNotifier &n, bool &flag) -> QCoro::Task<> {
            co_await n.logout();
            flag = true;
        }(notifier(), ended));
        QVERIFY(notifier().isEnding());
        QVERIFY(session()); // still signed in while the token is being deleted
        _app->secure().release(Operation::remove);
        QTRY_VERIFY(ended);
        QVERIFY(!notifier().isEnding());
        QCOMPARE(session(), nullptr);
    }

    // The row in which both steps fail settles which of the two errors the caller gets.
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
        _app->secure().setFailing(Operation::remove, secureDeleteFails);
        if (preferenceWriteFails) {
            preferences().breakWrites();
        }
        // Stays false when logout throws nothing or throws the wrong error. When both steps fail,
        // a SecureStoreError sets it to true, while a PreferenceStoreError would set it to !true,
        // which is false, and the check below would fail.
        bool failed = false;
        try {
            awaitTask(notifier().logout());
        } catch (const hv::SecureStoreError &) {
            failed = secureDeleteFails; // the first failure is the one reported
        } catch (const hv::PreferenceStoreError &) {
            failed = !secureDeleteFails;
        }
        QVERIFY(failed);
        // The session is gone for the running program whichever step failed, though the stores may
        // still hold parts of it.
        QCOMPARE(session(), nullptr);
        QCOMPARE(TokenStorage::cachedToken(), std::nullopt);
        QCOMPARE(SharedPreference::getRole(), std::nullopt);
    }

    void emergencyLoginStoresTheTime()
    {
        start();
        const hv::EmergencyUser user{.userId = u"rescue1"_s,
                                     .companyId = u"C001"_s,
                                     .role = u"heli_cs"_s,
                                     .salt = u"salt"_s,
                                     .passwordHash = u"hash"_s};
        awaitTask(notifier().emergencyLogin(user));
        QVERIFY(session());
        QCOMPARE(session()->accessToken, QString());
        // The session takes the emergency role and not the heli_cs of the user record.
        QCOMPARE(session()->role, u"heli_emergency"_s);
        // The cached token is an empty text and not absent; an absent one is what a signed-out
        // state shows in the other tests.
        QCOMPARE(TokenStorage::cachedToken(), QString());
        QCOMPARE(SharedPreference::getString(Key::kOfflineEmLoginTime), u"2024-04-01T23:59:30.250"_s);
        QCOMPARE(SharedPreference::getOfflineEmLoginTime(), _clock->now());
    }

private:
    // Must run before a test reads the session or uses the notifier, since init leaves the
    // preferences closed and the container unbuilt.
    void start()
    {
        preferences().open();
        _container = std::make_unique<hv::ProviderContainer>(*_clock);
    }

    hv::test::TemporaryPreferences &preferences() { return _app->preferences(); }

    SessionStateNotifier &notifier() { return _container->notifier(hv::sessionStateProvider); }
    // The returned pointer shares ownership, so a session kept by a test stays readable after the
    // state has been replaced.
    Session session() { return _container->read(hv::sessionStateProvider); }

    // Members are destroyed in reverse order, so even without cleanup the container would go
    // before the clock and the clock before the fixture.
    std::optional<hv::test::AppFixture> _app;
    std::optional<hv::test::FakeClock> _clock;
    std::unique_ptr<hv::ProviderContainer> _container;
};

QTEST_GUILESS_MAIN(TestSessionState)
#include "tst_session_state.moc"
