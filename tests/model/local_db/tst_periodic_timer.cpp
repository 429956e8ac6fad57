/*
 * Checks when the periodic timer starts a local database update, with a fake clock in place of
 * real waiting. Each test function and data row gets fresh preferences, a fresh clock and a fresh
 * provider container whose update notifier is swapped for one that counts. A test sets
 * connectivity, token and stored update time, starts the timer, advances the clock and compares
 * the count with what should have started. The count is shared by reference between the test
 * object and the notifier that the container owns.
 */
#include <chrono>
#include <memory>
#include <optional>

#include <QTest>

#include "model/entity/emergency_user.h"
#include "model/local_db/local_db_updater.h"
#include "model/local_db/periodic_timer_state_notifier.h"
#include "platform/secure_store.h"
#include "state/connectivity_state.h"
#include "state/local_db_update_flags.h"
#include "state/provider.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/await_task.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "support/temporary_preferences.h"

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;
using hv::ConnectivityResult;
using hv::PeriodicTimerStateNotifier;
using hv::Ref;
using hv::SharedPreference;
using hv::TokenStorage;
using hv::test::awaitTask;
namespace Key = hv::PreferenceKey;

// Counts the updates that ticks start.
class CountingUpdate final : public hv::UpdateLocalDbNotifier
{
    Q_OBJECT

public:
    CountingUpdate(Ref ref, int &starts) : UpdateLocalDbNotifier(std::move(ref)), _starts(starts) {}

    QCoro::Task<> fetchLocalDb() override
    {
        ++_starts;
        // The co_return makes the body a coroutine, as the Task return type needs. Nothing is
        // awaited, so no update is still running when the clock moves on.
        co_return;
    }

private:
    // Refers to the test object's counter, which outlives the container and so also this notifier.
    int &_starts;
};

namespace {

// Ticks fall on whole periods after 09:00:00.123, the first at 09:10:00.123.
const QDateTime kStart(QDate(2024, 4, 1), QTime(9, 0, 0, 123));

} // namespace

class TestPeriodicTimer final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test runs all functions and rows on one object, so the count of the previous row
        // would otherwise carry over.
        _starts = 0;
        _preferences.emplace();
        _preferences->open();
        _clock.emplace(kStart);
        _container = std::make_unique<hv::ProviderContainer>(
            *_clock, std::vector{hv::updateLocalDbProvider.overrideWith(
                         [this](Ref ref) { return std::make_unique<CountingUpdate>(std::move(ref), _starts); })});
    }

    void cleanup()
    {
        // Teardown reverses init: the container, with the timer it may still have running, goes
        // before the clock and the preferences it works with.
        _container.reset();
        _clock.reset();
        _preferences.reset();
    }

    void tick_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<QString>>("updatedAt");
        QTest::addColumn<bool>("dialogOpen");
        QTest::addColumn<bool>("starts");
        const std::optional<QString> none;
        const std::optional<QString> token = u"t"_s;
        QTest::newRow("offline") << false << token << none << false << false;
        QTest::newRow("no token") << true << none << none << false << false;
        // Here an empty token is written to the storage, whereas the row above writes none;
        // neither may start an update.
        QTest::newRow("offline login: empty token") << true << std::optional(QString()) << none << false << false;
        QTest::newRow("never updated") << true << token << none << false << true;
        // The tick comes at 09:10:00.123, which makes the age 7 min 59 s, one second short of the
        // eight minutes needed.
        QTest::newRow("7 min 59 s ago") << true << token << std::optional(u"2024-04-01 09:02:01.123"_s) << false
                                        << false;
        // The stored time is later than the tick, so the age is negative and counts as recent.
        QTest::newRow("30 s in the future")
            << true << token << std::optional(u"2024-04-01 09:10:30.123"_s) << false << false;
        // An age of exactly eight minutes is already enough, so the limit is inclusive.
        QTest::newRow("8 min 0 s ago, milliseconds")
            << true << token << std::optional(u"2024-04-01 09:02:00.123"_s) << false << true;
        // Taken exactly, the age would be 456 microseconds short of eight minutes. The update
        // still starts, so digits past the milliseconds must not count.
        QTest::newRow("8 min 0 s ago, microseconds")
            << true << token << std::optional(u"2024-04-01 09:02:00.123456"_s) << false << true;
        QTest::newRow("unreadable counts as absent")
            << true << token << std::optional(u"not a time"_s) << false << true;
        // Everything else would allow an update, so the open dialog alone holds it back.
        QTest::newRow("update dialog open") << true << token << none << true << false;
    }

    void tick()
    {
        QFETCH(bool, online);
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<QString>, updatedAt);
        QFETCH(bool, dialogOpen);
        QFETCH(bool, starts);
        _container->set(hv::connectivityResultProvider, online ? ConnectivityResult::wifi : ConnectivityResult::none);
        // An absent token or time is left unwritten, which relies on init having opened fresh
        // preferences.
        if (token) {
            awaitTask(TokenStorage::write(*token));
        }
        if (updatedAt) {
            awaitTask(SharedPreference::setString(Key::kLocalDbUpdatedAt, *updatedAt));
        }
        _container->set(hv::isDisplayingUpdateLocalDbPageProvider, dialogOpen);

        // The capture must exist before execute, which prints the first expected line.
        hv::test::DebugPrintCapture printed;
        awaitTask(timer().execute());
        // One whole period gives exactly one tick, so the count can only be 0 or 1.
        _clock->advance(PeriodicTimerStateNotifier::kPeriod);
        QCOMPARE(_starts, starts ? 1 : 0);
        QStringList expected{u"Start periodic timer"_s};
        if (starts) {
            // The printed time is that of the tick, 09:00:00.123 plus ten minutes, without its
            // milliseconds.
            expected.append(u"fetch time : 2024/04/01 09:10:00"_s);
        }
        QCOMPARE(printed.lines(), expected);
    }

    // A second execute keeps the running timer; its first tick comes one period after the start.
    void executeTwiceLeavesOneTimer()
    {
        signIn();
        awaitTask(timer().execute());
        // Half a period passes, so a restarted timer would tick at 09:15:00.123 and not at
        // 09:10:00.123.
        _clock->advance(300s);
        awaitTask(timer().execute());
        QCOMPARE(_clock->activeTimerCount(), 1);
        QVERIFY(_container->read(hv::periodicTimerStateProvider));
        // This stops one millisecond before the first timer's tick; the next step lands on it.
        _clock->advance(300s - 1ms);
        QCOMPARE(_starts, 0);
        _clock->advance(1ms);
        QCOMPARE(_starts, 1);
        // The counting update stores no update time, so this tick finds nothing recent and starts
        // another.
        _clock->advance(PeriodicTimerStateNotifier::kPeriod);
        QCOMPARE(_starts, 2);
    }

    void cancelThenExecuteStartsAFullPeriodLater()
    {
        signIn();
        hv::test::DebugPrintCapture printed;
        awaitTask(timer().execute());
        _clock->advance(300s);
        awaitTask(timer().cancel());
        QVERIFY(!_container->read(hv::periodicTimerStateProvider));
        QCOMPARE(_clock->activeTimerCount(), 0);
        awaitTask(timer().execute());
        // The restart came at 09:05:00.123, so the tick is due at 09:15:00.123. A tick left over
        // from the cancelled run would show up here, at 09:10:00.123.
        _clock->advance(PeriodicTimerStateNotifier::kPeriod - 1ms);
        QCOMPARE(_starts, 0);
        _clock->advance(1ms);
        QCOMPARE(_starts, 1);
        // Only the first three lines are compared, because the tick has printed its fetch time
        // after them.
        QCOMPARE(printed.lines().mid(0, 3),
                 (QStringList{u"Start periodic timer"_s, u"Cancel periodic timer"_s, u"Start periodic timer"_s}));
    }

    void cancelWhileStoppedPrintsNothing()
    {
        hv::test::DebugPrintCapture printed;
        awaitTask(timer().cancel());
        QVERIFY(printed.lines().isEmpty());
        QVERIFY(!_container->read(hv::periodicTimerStateProvider));
    }

    // Going offline and back between two ticks is noticed only at the next tick.
    void connectivityIsReadAtTheTick()
    {
        signIn();
        awaitTask(timer().execute());
        _container->set(hv::connectivityResultProvider, ConnectivityResult::none);
        _clock->advance(PeriodicTimerStateNotifier::kPeriod);
        QCOMPARE(_starts, 0);
        _container->set(hv::connectivityResultProvider, ConnectivityResult::ethernet);
        // The return of the connection starts nothing by itself; the count moves only with the
        // next tick.
        QCOMPARE(_starts, 0);
        _clock->advance(PeriodicTimerStateNotifier::kPeriod);
        QCOMPARE(_starts, 1);
    }

    // The timer follows the session: an offline login leaves it stopped, an online login starts it, and a
    // logout cancels it, also one whose deletion of the token fails.
    void followsTheSession_data()
    {
        QTest::addColumn<bool>("deletionFails");
        QTest::newRow("logout") << false;
        QTest::newRow("failing logout") << true;
    }

    void followsTheSession()
    {
        QFETCH(bool, deletionFails);
        // The result is dropped: the call is there to have the notifier built before the session
        // changes it must follow.
        timer();
        hv::SessionStateNotifier &session = _container->notifier(hv::sessionStateProvider);
        awaitTask(session.emergencyLogin(hv::EmergencyUser{.userId = u"rescue1"_s,
                                                           .companyId = u"C001"_s,
                                                           .role = u"heli_cs"_s,
                                                           .salt = u"salt"_s,
                                                           .passwordHash = u"hash"_s}));
        QVERIFY(!_container->read(hv::periodicTimerStateProvider));
        QCOMPARE(_clock->activeTimerCount(), 0);

        awaitTask(session.login(hv::Auth{.accessToken = u"token-a"_s,
                                         .expiresIn = 3600,
                                         .companyId = u"C001"_s,
                                         .userId = u"pilot1"_s,
                                         .role = u"heli_general"_s}));
        QVERIFY(_container->read(hv::periodicTimerStateProvider));
        QCOMPARE(_clock->activeTimerCount(), 1);

        // Set only now, so that the logins above work with a store that does not fail.
        _preferences->secure().setFailing(hv::test::MemorySecureStore::Operation::remove, deletionFails);
        bool failed = false;
        try {
            awaitTask(session.logout());
        } catch (const hv::SecureStoreError &) {
            failed = true;
        }
        // The store's error must reach the caller of logout in the failing row, and only there;
        // the timer is stopped in both rows.
        QCOMPARE(failed, deletionFails);
        QVERIFY(!_container->read(hv::periodicTimerStateProvider));
        QCOMPARE(_clock->activeTimerCount(), 0);
    }

private:
    PeriodicTimerStateNotifier &timer() { return _container->notifier(hv::periodicTimerStateProvider); }

    // Meets the conditions for an update and stores no update time, so a tick starts one unless
    // the test changes something.
    void signIn()
    {
        _container->set(hv::connectivityResultProvider, ConnectivityResult::wifi);
        awaitTask(TokenStorage::write(u"t"_s));
    }

    int _starts = 0;
    std::optional<hv::test::TemporaryPreferences> _preferences;
    std::optional<hv::test::FakeClock> _clock;
    // Declared last, so that even without cleanup it would be destroyed before the clock and the
    // preferences.
    std::unique_ptr<hv::ProviderContainer> _container;
};

QTEST_GUILESS_MAIN(TestPeriodicTimer)
#include "tst_periodic_timer.moc"
