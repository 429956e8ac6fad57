/*
 * Runs the local database update against a scripted server and checks what each run stores,
 * announces and reports. The fake repositories pass each request to a global server object, which
 * notes the change time, waits at a gate and then replies, fails or reports a cancellation. A test
 * fills the preferences and replies, starts a run, holds a gate where a second run or a cancel has
 * to land, and then reads the store, the change times and the state. The global must stay set
 * while a container is in use, so cleanup drops the container first.
 */
#include <memory>
#include <optional>

#include <QSemaphore>
#include <QTest>

#include "common/constant/preference_key.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/local_db/flight_memos_service.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db_updater.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/update_run.h"
#include "model/repository/caution_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "model/repository/rendezvous_point_repository.h"
#include "state/app_directory_provider.h"
#include "state/change_list_gate.h"
#include "state/local_db_run_lock.h"
#include "state/local_db_update_flags.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/change_list_fakes.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/toy_schema.h"
#include "ui/common/provider/location_provider.h"

using namespace Qt::StringLiterals;
using hv::ProviderContainer;
using hv::Result;
using hv::SetupLocalDbState;
using hv::Success;
using hv::TransportErrorKind;
using hv::test::awaitTask;
using hv::test::Gate;
namespace Key = hv::PreferenceKey;

namespace {

// One kind of the fake server: what it answers, what it was asked, and a gate that holds its replies.
template <class Reply>
struct Kind {
    // Left at its default, this is an empty reply without a change time.
    Reply reply;
    // When set, it is sent in place of the reply; a cancelled token comes before both.
    std::optional<TransportErrorKind> failure;
    Gate hold;
    QList<std::optional<QString>> asked; // the change time of each request
    bool cancelledToken = false;         // the last request's token was cancelled

    // A new gate is closed, so it is opened here, and a test that needs a held reply assigns a
    // fresh Gate.
    Kind() { hold.open(); }

    // The arguments are taken by value because the coroutine outlives the call while it waits at
    // the gate. The request is noted before the gate, so a test can wait for it to arrive and act
    // while its reply is held. The token is looked at only after the gate, so a cancel made in
    // between counts.
    QCoro::Task<Result<Reply>> answer(std::optional<QString> since, std::optional<hv::CancellationToken> token)
    {
        asked.append(since);
        co_await hold;
        if (token && token->isCancelled()) {
            // Stays set once raised; a test that goes on to a second run resets it first.
            cancelledToken = true;
            co_return hv::test::transportFailure(TransportErrorKind::cancelled);
        }
        if (failure) {
            co_return hv::test::transportFailure(*failure);
        }
        co_return Success<Reply>{reply};
    }
};

struct Server {
    Kind<hv::ApiRendezvousPoints> rendezvousPoints;
    Kind<hv::ApiCautions> cautions;
    Kind<hv::ApiLocation> locations;
    Kind<hv::ApiLocationGroup> groups;
    Gate flightMemoHold;
    bool flightMemoSynced = true;
    int flightMemoSyncs = 0;
    bool usersSynced = true;
    int userFetches = 0;

    Server() { flightMemoHold.open(); }
};
// Points into the test's _server and owns nothing. The fakes are made by the container and are
// given no server of their own, so they find it through here.
Server *server = nullptr;

// Overrides the change list request alone and hands back the Kind's coroutine as it is; the gate,
// token and failure handling are in answer(), shared by the four fake repositories.
class FakeRendezvousPoints final : public hv::test::RendezvousPointChangeListFake
{
public:
    QCoro::Task<Result<hv::ApiRendezvousPoints>>
    fetchRendezvousPointsDiff(std::optional<QString> since, std::optional<hv::CancellationToken> token) override
    {
        return server->rendezvousPoints.answer(std::move(since), std::move(token));
    }
};

class FakeCautions final : public hv::test::CautionChangeListFake
{
public:
    QCoro::Task<Result<hv::ApiCautions>> fetchCautionsDiff(std::optional<QString> since,
                                                           std::optional<hv::CancellationToken> token) override
    {
        return server->cautions.answer(std::move(since), std::move(token));
    }
};

class FakeLocationGroups final : public hv::test::LocationGroupChangeListFake
{
public:
    QCoro::Task<Result<hv::ApiLocationGroup>>
    fetchLocationGroupsDiff(std::optional<QString> since, std::optional<hv::CancellationToken> token) override
    {
        return server->groups.answer(std::move(since), std::move(token));
    }
};

class FakeLocations final : public hv::test::LocationChangeListFake
{
public:
    QCoro::Task<Result<hv::ApiLocation>> fetchLocationsDiff(std::optional<QString> since,
                                                            std::optional<hv::CancellationToken> token) override
    {
        return server->locations.answer(std::move(since), std::move(token));
    }
};

// Counts the call before it waits at the gate, so a count of 1 with a closed gate means the run is
// held in this step. The result is read after the gate and can be changed while it waits.
class FakeFlightMemos final : public hv::FlightMemosService
{
public:
    QCoro::Task<bool> sync() override
    {
        ++server->flightMemoSyncs;
        co_await server->flightMemoHold;
        co_return server->flightMemoSynced;
    }
};

// Success brings an empty list of users, which is enough for the step to end well; the tests look
// only at the number of calls and at the failure.
QCoro::Task<Result<QList<std::shared_ptr<hv::EmergencyUser>>>> fetchUsers()
{
    ++server->userFetches;
    if (!server->usersSynced) {
        co_return hv::test::transportFailure(TransportErrorKind::connectionError);
    }
    co_return Success<QList<std::shared_ptr<hv::EmergencyUser>>>{{}};
}

// Keeps real hashing out of the tests by joining password and salt.
QCoro::Task<QString> noHash(QString password, QString salt)
{
    co_return password + salt;
}

std::shared_ptr<hv::RendezvousPoint> point(qint64 id, const QString &name)
{
    return std::make_shared<hv::RendezvousPoint>(
        hv::RendezvousPoint{.rendezvousPointId = id, .rendezvousPointName = name});
}

// Empty when the key has never been stored, which the tests keep apart from a stored "".
std::optional<QString> stored(QStringView key)
{
    return hv::SharedPreference::getString(key);
}

// The list keeps the order the query gives, so the expected ids have to be written in that order,
// as in {1, 3}.
template <class R>
QList<qint64> idsOf(const std::shared_ptr<hv::LocalDb> &db, const hv::Schema<R> &schema)
{
    return awaitTask(
        db->read([](hv::ReadTxn &txn, const hv::Schema<R> *s) { return txn.collection(*s).query().ids(); }, &schema));
}

} // namespace

class TestLocalDbUpdater final : public QObject
{
    Q_OBJECT

private:
    // 31 March: one month back carries over into March.
    hv::test::FakeClock _clock{QDateTime(QDate(2026, 3, 31), QTime(9, 30))};
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<Server> _server;
    std::unique_ptr<ProviderContainer> _container;
    hv::ProviderSubscription _listener; // keeps the notifier, as the dialog does
    QList<SetupLocalDbState> _states;

    // Looked up at each call, because a test can replace the container halfway and a kept
    // reference would point into the old one.
    hv::UpdateLocalDbNotifier &notifier() { return _container->notifier(hv::updateLocalDbProvider); }
    std::shared_ptr<hv::LocalDb> database() { return hv::test::awaitProvider(*_container, hv::isarProvider); }
    SetupLocalDbState state() { return _container->read(hv::updateLocalDbProvider); }

    // Builds the container with the fakes in place of the repositories and services that reach the
    // server. _app has to exist, and a former container's subscription has to be closed first.
    // Extra overrides go after the usual ones.
    void makeContainer(std::vector<hv::ProviderOverride> extra = {})
    {
        std::vector<hv::ProviderOverride> overrides{
            hv::directoriesProvider.overrideWithValue(
                std::static_pointer_cast<const hv::Directories>(_app->directories())),
            hv::test::fakeOf<FakeRendezvousPoints>(hv::rendezvousPointRepositoryProvider),
            hv::test::fakeOf<FakeCautions>(hv::cautionRepositoryProvider),
            hv::test::fakeOf<FakeLocationGroups>(hv::locationGroupRepositoryProvider),
            hv::test::fakeOf<FakeLocations>(hv::locationRepositoryProvider),
            hv::test::fakeOf<FakeFlightMemos>(hv::flightMemosServiceProvider),
            hv::emergencyUsersServiceProvider.overrideWith(
                [](hv::Ref ref) { return std::make_shared<hv::EmergencyUsersService>(ref, &fetchUsers, &noHash); })};
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        _container = std::make_unique<ProviderContainer>(_clock, std::move(overrides),
                                                         [](int, const std::exception_ptr &) { return std::nullopt; });
        // The address step has tests of its own.
        _container->set(hv::isValidAddressUpdateProvider, false);
        _states.clear();
        _listener = _container->listen(
            hv::updateLocalDbProvider,
            [this](const SetupLocalDbState &, const SetupLocalDbState &next) { _states.append(next); });
    }

    // The update looks at this mark to decide whether the database was ever filled; without it
    // neither a periodic nor a manual run updates anything.
    static void setFilled(bool filled) { awaitTask(hv::SharedPreference::setBool(Key::kDidSetupLocalDb, filled)); }

private slots:
    void init()
    {
        _app.emplace();
        _server = std::make_unique<Server>();
        server = _server.get();
        setFilled(true);
        // Marks the clean-up as done, or each run would put the town and block times back to June
        // 2025.
        awaitTask(hv::SharedPreference::setBool(Key::kCleanupOldBlock1Id, true));
        makeContainer();
    }

    // The subscription closes before its container goes, and the global is cleared only once no
    // fake can read it any more.
    void cleanup()
    {
        _listener.close();
        _container.reset();
        server = nullptr;
        _server.reset();
        _app.reset();
    }

    void oneMonthBeforeCarriesOverTheCalendar_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("expected");
        // Taking one from the month gives 31 February, and the days beyond the month's end run on
        // into March: 31 - 28 = 3 March in 2026, and 31 - 29 = 2 March in the leap year 2024.
        QTest::newRow("31 March") << QDate(2026, 3, 31) << u"2026-03-03T00:00:00.000"_s;
        QTest::newRow("31 March, leap year") << QDate(2024, 3, 31) << u"2024-03-02T00:00:00.000"_s;
        QTest::newRow("January") << QDate(2026, 1, 15) << u"2025-12-15T00:00:00.000"_s;
        // 31 April is one day past the end of the month, so it becomes 1 May.
        QTest::newRow("31 May") << QDate(2026, 5, 31) << u"2026-05-01T00:00:00.000"_s;
        QTest::newRow("13 December") << QDate(2026, 12, 13) << u"2026-11-13T00:00:00.000"_s;
    }
    void oneMonthBeforeCarriesOverTheCalendar()
    {
        QFETCH(QDate, today);
        QFETCH(QString, expected);
        QCOMPARE(hv::detail::oneMonthBefore(today), expected);
    }

    // Changed, deleted and unknown deleted ids applied in one go; the change times move; the read
    // providers rebuild; the kinds' fallbacks are one month back, a stored "" included.
    void aRunAppliesEveryKindAndStoresItsChangeTimes()
    {
        const std::shared_ptr<hv::LocalDb> db = database();
        awaitTask(db->write([](hv::WriteTxn &txn) {
            txn.collection(hv::rendezvousPointSchema()).putAll({point(1, u"old"_s), point(2, u"gone"_s)});
        }));
        // Reading the provider now makes it keep a list of two; the later read can show the new
        // name only if the run made it rebuild.
        QCOMPARE(hv::test::awaitProvider(*_container, hv::rendezvousPointProvider).size(), 2);
        awaitTask(hv::SharedPreference::setString(Key::kRendezvousPointUpdatedAt, u"rp-before"_s));
        awaitTask(hv::SharedPreference::setString(Key::kCautionUpdatedAt, u""_s));

        // Id 99 was never stored, so its deletion has to pass without an error.
        _server->rendezvousPoints.reply = {.rendezvousPoints = {{point(1, u"new"_s), point(3, u"added"_s)}},
                                           .deletedIds = QList<qint64>{2, 99},
                                           .latestUpdatedAt = u"rp-after"_s};
        _server->cautions.reply = {.cautions = {}, .latestUpdatedAt = u"c-after"_s};
        _server->locations.reply = {.latestUpdatedAt = u"l-after"_s};
        _server->groups.reply = {.latestUpdatedAt = u"g-after"_s};

        awaitTask(notifier().fetchLocalDb());

        // The points have a stored time, which is sent unchanged. The cautions have "" and the
        // other two have nothing; all three fall back to one month before 31 March, which is 3
        // March.
        QCOMPARE(_server->rendezvousPoints.asked, (QList<std::optional<QString>>{u"rp-before"_s}));
        QCOMPARE(_server->cautions.asked, (QList<std::optional<QString>>{u"2026-03-03T00:00:00.000"_s}));
        QCOMPARE(_server->locations.asked, (QList<std::optional<QString>>{u"2026-03-03T00:00:00.000"_s}));
        QCOMPARE(_server->groups.asked, (QList<std::optional<QString>>{u"2026-03-03T00:00:00.000"_s}));
        QCOMPARE(idsOf(db, hv::rendezvousPointSchema()), (QList<qint64>{1, 3}));
        const QList<std::shared_ptr<hv::RendezvousPoint>> points =
            hv::test::awaitProvider(*_container, hv::rendezvousPointProvider);
        QCOMPARE(points.size(), 2);
        QCOMPARE(points.first()->rendezvousPointName, u"new"_s);

        const QList<std::pair<QStringView, QString>> keys{{Key::kLocalDbUpdatedAt, u"2026-03-31 09:30:00.000"_s},
                                                          {Key::kRendezvousPointUpdatedAt, u"rp-after"_s},
                                                          {Key::kCautionUpdatedAt, u"c-after"_s},
                                                          {Key::kLocationUpdatedAt, u"l-after"_s},
                                                          {Key::kLocationGroupUpdatedAt, u"g-after"_s}};
        for (const auto &[key, value] : keys) {
            QCOMPARE(stored(key), std::optional<QString>(value));
        }
        // A periodic run leaves didSetupAllData unset, unlike a manual one, and didSetupAddress is
        // unset because the address step is switched off.
        const SetupLocalDbState flags{.didSetupRendezvousPoint = true,
                                      .didSetupFlightMemo = true,
                                      .didSetupCautions = true,
                                      .didSetupSettings = true};
        QCOMPARE(state(), flags);
        QVERIFY(!_container->read(hv::localDbRunLockProvider)->isHeld());
    }

    // An empty reply stores its change time ("" without one), rebuilds nothing and still raises its flag.
    void anEmptyReplyStoresItsChangeTimeAndRebuildsNothing()
    {
        const std::shared_ptr<hv::LocalDb> db = database();
        QCOMPARE(hv::test::awaitProvider(*_container, hv::rendezvousPointProvider).size(), 0);
        // Written behind the providers' back: only a rebuild would show it.
        awaitTask(db->write(
            [](hv::WriteTxn &txn) { txn.collection(hv::rendezvousPointSchema()).put(point(5, u"unseen"_s)); }));
        awaitTask(hv::SharedPreference::setString(Key::kRendezvousPointUpdatedAt, u"rp-before"_s));

        awaitTask(notifier().fetchLocalDb());

        // The default reply has no time, so "" replaces "rp-before", and a later run would ask
        // from one month back, as the cautions do in the test above.
        QCOMPARE(stored(Key::kRendezvousPointUpdatedAt), std::optional<QString>(u""_s));
        QCOMPARE(hv::test::awaitProvider(*_container, hv::rendezvousPointProvider).size(), 0);
        QVERIFY(state().didSetupRendezvousPoint);
    }

    // A base that changed makes the groups come whole again: emptied and refilled in one transaction.
    void aChangeOfBasesRefetchesEveryGroup()
    {
        const std::shared_ptr<hv::LocalDb> db = database();
        awaitTask(db->write([](hv::WriteTxn &txn) {
            txn.collection(hv::locationGroupSchema())
                .putAll({std::make_shared<hv::LocationGroup>(hv::LocationGroup{.locationGroupId = 8}),
                         std::make_shared<hv::LocationGroup>(hv::LocationGroup{.locationGroupId = 9})});
        }));
        awaitTask(hv::SharedPreference::setString(Key::kLocationGroupUpdatedAt, u"g-before"_s));
        // A deletion alone counts as a change of bases: the reply has no changed base, only the
        // deleted id 4.
        _server->locations.reply = {.deletedIds = QList<qint64>{4}, .latestUpdatedAt = u"l-after"_s};
        _server->groups.reply = {
            .locationGroups = QList{std::make_shared<hv::LocationGroup>(hv::LocationGroup{.locationGroupId = 9})},
            .latestUpdatedAt = u"g-after"_s};

        awaitTask(notifier().fetchLocalDb());

        // The stored "g-before" is passed over, and the request has no change time.
        QCOMPARE(_server->groups.asked, (QList<std::optional<QString>>{std::nullopt}));
        // Group 8 is gone although the reply names no deleted ids, which only emptying the table
        // first can bring about.
        QCOMPARE(idsOf(db, hv::locationGroupSchema()), QList<qint64>{9});
        QCOMPARE(stored(Key::kLocationGroupUpdatedAt), std::optional<QString>(u"g-after"_s));
    }

    // The base chosen in an open attribute form comes from the server's list, so a change of bases pulled
    // here leaves it as it is.
    void aChangeOfBasesKeepsTheBaseChosenInAnOpenForm()
    {
        const hv::ProviderSubscription form =
            _container->listen(hv::locationProvider, [](const auto &, const auto &) {});
        const auto chosen = std::make_shared<hv::Location>(hv::Location{.locationId = 2, .locationName = u"B"_s});
        _container->set(hv::locationProvider, chosen);
        _server->locations.reply = {
            .locations = QList{std::make_shared<hv::Location>(hv::Location{.locationId = 2, .locationName = u"B2"_s})},
            .deletedIds = QList<qint64>{4},
            .latestUpdatedAt = u"l-after"_s};

        awaitTask(notifier().fetchLocalDb());

        // Shows that the bases were really taken in; without it the check below could pass because
        // nothing had happened.
        QCOMPARE(stored(Key::kLocationUpdatedAt), std::optional<QString>(u"l-after"_s));
        QCOMPARE(_container->read(hv::locationProvider), chosen);
    }

    // Without a filled database the periodic path does nothing and the manual one reports an error.
    void anUnfilledDatabaseIsNeverUpdated()
    {
        setFilled(false);
        // An old time is stored so that a run that wrongly went ahead would show by moving it.
        awaitTask(hv::SharedPreference::setString(Key::kLocalDbUpdatedAt, u"2026-03-01 08:00:00.000"_s));

        awaitTask(notifier().fetchLocalDb());
        QVERIFY(_server->rendezvousPoints.asked.isEmpty());
        QCOMPARE(stored(Key::kLocalDbUpdatedAt), std::optional<QString>(u"2026-03-01 08:00:00.000"_s));
        // The periodic call leaves each flag at its default, the error included, while the manual
        // one below raises hasError and nothing else.
        QCOMPARE(state(), SetupLocalDbState{});

        awaitTask(notifier().updateLocalDb());
        QVERIFY(_server->rendezvousPoints.asked.isEmpty());
        QCOMPARE(state(), SetupLocalDbState{.hasError = true});
        QVERIFY(!hv::SharedPreference::getBool(Key::kDidSetupLocalDb));
    }

    // A tick during a run returns at once and leaves the run alone.
    void aSecondPeriodicCallDuringARunReturnsAtOnce()
    {
        _server->rendezvousPoints.hold = Gate();
        _server->rendezvousPoints.reply = {.rendezvousPoints = {{point(1, u"a"_s)}}, .latestUpdatedAt = u"t1"_s};
        // The task is kept and not awaited, so the run stays under way while the test goes on; the
        // wait below makes sure that it has reached the server.
        QCoro::Task<> first = notifier().fetchLocalDb();
        QTRY_COMPARE(_server->rendezvousPoints.asked.size(), 1);

        // This returns while the gate is still closed, so the second call cannot have waited for
        // the first.
        awaitTask(notifier().fetchLocalDb());
        QCOMPARE(_server->rendezvousPoints.asked.size(), 1);
        QCOMPARE(_server->cautions.asked.size(), 1);

        _server->rendezvousPoints.hold.open();
        awaitTask(std::move(first));
        QCOMPARE(idsOf(database(), hv::rendezvousPointSchema()), QList<qint64>{1});
        QCOMPARE(stored(Key::kRendezvousPointUpdatedAt), std::optional<QString>(u"t1"_s));
    }

    // The database cannot be opened: the caller gets the error, nothing is written and the lock is free.
    void aDatabaseThatCannotOpenFailsTheCaller()
    {
        _listener.close();
        // The co_return is never reached, but it makes the lambda a coroutine, so the exception
        // comes out where the provider is awaited and not where it is created.
        makeContainer({hv::isarProvider.overrideWith([](hv::Ref) -> QCoro::Task<std::shared_ptr<hv::LocalDb>> {
            throw std::runtime_error("no database");
            co_return std::shared_ptr<hv::LocalDb>();
        })});
        bool failed = false;
        try {
            awaitTask(notifier().fetchLocalDb());
        } catch (const std::runtime_error &) {
            failed = true;
        }
        QVERIFY(failed);
        // Not even the time of the run is stored: opening the database comes before the first
        // write and the first request.
        QVERIFY(!stored(Key::kLocalDbUpdatedAt));
        QVERIFY(_server->rendezvousPoints.asked.isEmpty());
        QVERIFY(!_container->read(hv::localDbRunLockProvider)->isHeld());
    }

    // A cancelled manual run keeps the lock until its last step has ended; the next manual sync starts
    // only then. Its own token is fresh, so its requests go out.
    void aCancelledRunHoldsTheLockUntilItHasEnded()
    {
        _server->flightMemoHold = Gate();
        QCoro::Task<> cancelled = notifier().updateLocalDb();
        QTRY_COMPARE(_server->flightMemoSyncs, 1);
        notifier().cancel();

        _container->invalidate(hv::updateLocalDbProvider);
        QCoro::Task<> next = notifier().updateLocalDb();
        // Gives the second run several turns of the event loop in which it could start; the counts
        // still being 1 shows that it waits for the lock.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(_server->rendezvousPoints.asked.size(), 1);
        QCOMPARE(_server->flightMemoSyncs, 1);

        _server->flightMemoHold.open();
        awaitTask(std::move(cancelled));
        awaitTask(std::move(next));
        QCOMPARE(_server->rendezvousPoints.asked.size(), 2);
        // A run that took over the old cancelled token would have raised this in answer().
        QVERIFY(!_server->rendezvousPoints.cancelledToken);
        QVERIFY(notifier().state().didSetupAllData);
    }

    // A cancel reaches one run: the same notifier's next periodic run sends its requests and moves the
    // change times.
    void aCancelEndsOneRunOnly()
    {
        _server->rendezvousPoints.hold = Gate();
        _server->rendezvousPoints.reply = {.rendezvousPoints = {{point(1, u"a"_s)}}, .latestUpdatedAt = u"t1"_s};
        QCoro::Task<> first = notifier().fetchLocalDb();
        QTRY_COMPARE(_server->rendezvousPoints.asked.size(), 1);
        // The request is still at the gate, so its answer finds the token cancelled once the gate
        // opens.
        notifier().cancel();
        _server->rendezvousPoints.hold.open();
        awaitTask(std::move(first));
        // The cancelled request stored nothing, raised its flag and gave its gate turn back.
        QVERIFY(_server->rendezvousPoints.cancelledToken);
        QVERIFY(!stored(Key::kRendezvousPointUpdatedAt));
        QVERIFY(idsOf(database(), hv::rendezvousPointSchema()).isEmpty());
        QVERIFY(state().didSetupRendezvousPoint);

        _server->rendezvousPoints.cancelledToken = false;
        // The notifier is not invalidated in between, so a fresh token has to come from the run
        // itself.
        awaitTask(notifier().fetchLocalDb());
        QVERIFY(!_server->rendezvousPoints.cancelledToken);
        QCOMPARE(stored(Key::kRendezvousPointUpdatedAt), std::optional<QString>(u"t1"_s));
        QCOMPARE(idsOf(database(), hv::rendezvousPointSchema()), QList<qint64>{1});
    }

    // A cancel that comes once the reply is in leaves the records it stored shown: the kind's announcement goes out
    // with them. The change time stays, so the next run asks for the same changes.
    void aCancelAfterTheReplyStillAnnouncesWhatItStored()
    {
        // The provider now keeps an empty list, so its single entry at the end proves that it was
        // told to rebuild.
        QCOMPARE(hv::test::awaitProvider(*_container, hv::rendezvousPointProvider).size(), 0);
        _server->rendezvousPoints.hold = Gate();
        _server->rendezvousPoints.reply = {.rendezvousPoints = {{point(1, u"a"_s)}}, .latestUpdatedAt = u"t1"_s};
        QCoro::Task<> run = notifier().fetchLocalDb();
        QTRY_COMPARE(_server->rendezvousPoints.asked.size(), 1);
        // The writer thread held, so the cancel lands between the reply and the end of its write.
        QSemaphore writer;
        // The semaphore starts at zero, so this write blocks the writer thread until release(). It
        // is queued before the gate opens, so the write of the points has to line up behind it.
        QCoro::Task<> holding = database()->write([&writer](hv::WriteTxn &) { writer.acquire(); });
        _server->rendezvousPoints.hold.open();
        QVERIFY(!_server->rendezvousPoints.cancelledToken);
        // The cancel comes after the gate has opened; the other way round, the request would end
        // as cancelled and store nothing.
        notifier().cancel();
        // Has to come before the waits, since neither task can end while the writer is blocked.
        writer.release();
        awaitTask(std::move(holding));
        awaitTask(std::move(run));

        QCOMPARE(idsOf(database(), hv::rendezvousPointSchema()), QList<qint64>{1});
        QCOMPARE(hv::test::awaitProvider(*_container, hv::rendezvousPointProvider).size(), 1);
        QVERIFY(!stored(Key::kRendezvousPointUpdatedAt));
    }

    // A manual sync during a periodic run waits for it, then runs itself and completes.
    void aManualSyncWaitsForThePeriodicRun()
    {
        _server->flightMemoHold = Gate();
        QCoro::Task<> periodic = notifier().fetchLocalDb();
        QTRY_COMPARE(_server->flightMemoSyncs, 1);

        _container->invalidate(hv::updateLocalDbProvider);
        // The record starts afresh here, so it holds only states published once the manual sync is
        // about to begin.
        _states.clear();
        _listener = _container->listen(
            hv::updateLocalDbProvider,
            [this](const SetupLocalDbState &, const SetupLocalDbState &next) { _states.append(next); });
        QCoro::Task<> manual = notifier().updateLocalDb();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QVERIFY(_states.isEmpty());

        _server->flightMemoHold.open();
        awaitTask(std::move(periodic));
        awaitTask(std::move(manual));
        // Two syncs mean that the manual run did this step itself and did not count the periodic
        // run as its own.
        QCOMPARE(_server->flightMemoSyncs, 2);
        QVERIFY(state().didSetupFlightMemo);
        QVERIFY(state().didSetupAllData);
        QVERIFY(hv::SharedPreference::getBool(Key::kDidSetupLocalDb));
    }

    // A failing kind keeps its change time and fails the run; the others store theirs.
    void aFailedCautionRequestFailsTheRunOnly()
    {
        hv::test::DebugPrintCapture capture;
        _server->cautions.failure = TransportErrorKind::badResponse;
        _server->rendezvousPoints.reply = {.latestUpdatedAt = u"rp-after"_s};
        _server->locations.reply = {.latestUpdatedAt = u"l-after"_s};
        // The address step is switched on for this test, so that its unset flag and the missing
        // prefecture time show that it is left out after a failure.
        _container->set(hv::isValidAddressUpdateProvider, true);

        awaitTask(notifier().updateLocalDb());

        const SetupLocalDbState last = state();
        QVERIFY(last.hasError);
        QVERIFY(!last.didSetupCautions);
        QVERIFY(!last.didSetupAddress);
        QVERIFY(!last.didSetupAllData);
        QVERIFY(last.didSetupRendezvousPoint && last.didSetupFlightMemo && last.didSetupSettings);
        QVERIFY(!stored(Key::kCautionUpdatedAt));
        QVERIFY(!stored(Key::kPrefectureUpdatedAt));
        QCOMPARE(stored(Key::kRendezvousPointUpdatedAt), std::optional<QString>(u"rp-after"_s));
        QCOMPARE(stored(Key::kLocationUpdatedAt), std::optional<QString>(u"l-after"_s));
        QCOMPARE(capture.lines().filter(u"fetch diff error: "_s).size(), 1);
    }

    // Of two failures, the one that happened first is logged, whichever step started first.
    void theFirstFailureInTimeIsLogged()
    {
        hv::test::DebugPrintCapture capture;
        // Both steps will fail, but the points request is held at its gate, so the user step fails
        // first.
        _server->rendezvousPoints.hold = Gate();
        _server->rendezvousPoints.failure = TransportErrorKind::badResponse;
        _server->usersSynced = false;
        QCoro::Task<> run = notifier().fetchLocalDb();
        // By the time the count is 1 the user request has failed; only then may the points request
        // fail too.
        QTRY_COMPARE(_server->userFetches, 1);
        _server->rendezvousPoints.hold.open();
        awaitTask(std::move(run));

        const QStringList errors = capture.lines().filter(u"fetch diff error: "_s);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().endsWith(u"fetch diff error: failed: fetch emergency user"_s),
                 qPrintable(errors.first()));
    }

    // A transaction that fails leaves the change time, so the next run asks for the same changes.
    void aFailedTransactionKeepsTheChangeTime()
    {
        const std::shared_ptr<hv::LocalDb> db = database();
        // The trigger lets point 1 in and aborts on 66, so the transaction fails halfway through
        // the batch.
        hv::test::rawExecute(db->path(), R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "RendezvousPoint"
                                             WHEN NEW."id" = 66 BEGIN SELECT RAISE(ABORT, 'refused'); END)");
        awaitTask(hv::SharedPreference::setString(Key::kRendezvousPointUpdatedAt, u"rp-before"_s));
        _server->rendezvousPoints.reply = {.rendezvousPoints = {{point(1, u"a"_s), point(66, u"b"_s)}},
                                           .latestUpdatedAt = u"rp-after"_s};

        awaitTask(notifier().fetchLocalDb());
        QVERIFY(state().hasError);
        QCOMPARE(stored(Key::kRendezvousPointUpdatedAt), std::optional<QString>(u"rp-before"_s));
        // Point 1 is gone as well: the whole transaction was rolled back.
        QVERIFY(idsOf(db, hv::rendezvousPointSchema()).isEmpty());

        _clock.advance(std::chrono::minutes(10));
        awaitTask(notifier().fetchLocalDb());
        QCOMPARE(_server->rendezvousPoints.asked.last(), std::optional<QString>(u"rp-before"_s));
    }

    // Until the block clean-up has run, every run asks for towns and blocks from 23 June 2025.
    void anUnfinishedCleanupForcesTheTownAndBlockTimes()
    {
        awaitTask(hv::SharedPreference::setBool(Key::kCleanupOldBlock1Id, false));
        // These times are later than the forced one, so the check below shows them moved back, not
        // merely filled in.
        for (const QStringView key : {Key::kTown1UpdatedAt, Key::kTown2UpdatedAt, Key::kBlock1UpdatedAt}) {
            awaitTask(hv::SharedPreference::setString(key, u"2026-01-01T00:00:00.000"_s));
        }
        awaitTask(notifier().fetchLocalDb());
        for (const QStringView key : {Key::kTown1UpdatedAt, Key::kTown2UpdatedAt, Key::kBlock1UpdatedAt}) {
            QCOMPARE(stored(key), std::optional<QString>(u"2025-06-23 00:00:00.000"_s));
        }
        QVERIFY(!stored(Key::kPrefectureUpdatedAt));
    }
};

QTEST_GUILESS_MAIN(TestLocalDbUpdater)
#include "tst_local_db_updater.moc"
