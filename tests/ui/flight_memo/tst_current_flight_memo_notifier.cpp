// Today's flight memo as the panel and the map's pin edit it: the stored one dated today or a new one of the
// base, the failures of its creation, the 25-entry limit, the entry edits, the saves one at a time and
// their failures; the stored memos' reloads and deletions.
#include <chrono>
#include <memory>
#include <optional>

#include <QTest>

#include "flight_memo_fakes.h"
#include "state/change_announcements.h"
#include "state/provider_container.h"
#include "state/session_state_notifier.h"
#include "state/work_before_end.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/flight_memo_repository_fake.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"

using namespace Qt::StringLiterals;
using hv::ApiFlightMemo;
using hv::CurrentFlightMemoNotifier;
using hv::test::awaitTask;
using hv::test::memoOn;

enum class Step {
    deleteThenAdd,
    cancelDuringSave,
    pinAddsAcrossDisposal,
    editBeforeThePullLands,
    threePinAddsAcrossTwoPulls,
    deletedByAPullThenAdd,
    patchNotFound,
    signOutWhileASaveWaits,
    changedElsewhere,
};
Q_DECLARE_METATYPE(Step)

namespace {

QCoro::Task<> dropResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

} // namespace

class TestCurrentFlightMemoNotifier final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::ProviderContainer> _container;
    hv::ProviderSubscription _memo;
    std::shared_ptr<hv::test::StoredFlightMemos> _stored;
    std::shared_ptr<hv::test::FakeFlightMemoRepository> _server;
    int _creations = 0;

    // The user at `base` with these stored memos; the current memo is listened to until it has settled.
    void start(std::shared_ptr<hv::Location> base, const QList<hv::FlightMemo> &stored)
    {
        auto memos = std::make_shared<hv::test::StoredFlightMemos>(stored);
        _stored = memos;
        _server = std::make_shared<hv::test::FakeFlightMemoRepository>();
        for (const hv::FlightMemo &memo : std::as_const(stored)) {
            _server->held.insert(memo.flightMemoId, memo);
        }
        // A pull brings what the server holds.
        memos->onSync = [this] { pullFromServer(); };
        _container.emplace(*_clock, hv::test::memoFakes(memos, _server));
        _container->set(hv::loginUserProvider, hv::test::userAt(u"heli_cs"_s, std::move(base)));
        listenToMemo();
        QTRY_VERIFY(!_container->read(hv::flightMemosNotifierProvider).isLoading());
    }
    void listenToMemo()
    {
        _memo = _container->listen(hv::currentFlightMemoNotifierProvider,
                                   [](const std::optional<ApiFlightMemo> &, const std::optional<ApiFlightMemo> &) {});
    }
    // `userId` of the company signs in, at `base`.
    void signIn(const QString &userId, const std::shared_ptr<hv::Location> &base)
    {
        awaitTask(_container->notifier(hv::sessionStateProvider)
                      .login({.accessToken = u"token-"_s + userId, .companyId = u"C001"_s, .userId = userId}));
        const std::shared_ptr<hv::User> user = hv::test::userAt(u"heli_cs"_s, base);
        user->userId = userId;
        _container->set(hv::loginUserProvider, user);
        QTRY_VERIFY(_container->read(hv::currentFlightMemoNotifierProvider).has_value());
    }
    // A pull of the change list: the store holds what the server holds, and the memos reload.
    // A pull of the update lands what the server holds, numbered as every pull is.
    void pullFromServer()
    {
        const std::shared_ptr<hv::FlightMemoPulls> pulls = _container->read(hv::flightMemoPullsProvider);
        pulls->landed = ++pulls->begun;
        _stored->setMemos(_server->held.values());
        hv::announceChange(*_container, hv::flightMemosChangedProvider);
    }
    // The next save's reply, and the next pull, wait for the gate returned.
    std::shared_ptr<hv::test::Gate> holdNextSave()
    {
        return _server->heldSaves.emplace_back(std::make_shared<hv::test::Gate>());
    }
    // The pull after the next save waits for the gate returned; the pull the save makes before its write does not.
    std::shared_ptr<hv::test::Gate> holdPullAfterNextSave()
    {
        auto before = std::make_shared<hv::test::Gate>();
        before->open();
        _stored->heldSyncs.push_back(std::move(before));
        return _stored->heldSyncs.emplace_back(std::make_shared<hv::test::Gate>());
    }
    // The notifier goes with its last listener, as when the map's pin is cleared, and a new one comes.
    void disposeAndListenAgain()
    {
        _memo = {};
        QTRY_VERIFY(!_container->exists(hv::currentFlightMemoNotifierProvider));
        listenToMemo();
    }
    // As the map's pin adds a point: the base first on an empty memo.
    void addFromPin(const QString &name)
    {
        if (notifier().state()->destinations.isEmpty()) {
            QVERIFY(notifier().addDestinationToLastCommon(u"基地病院1"_s, 35.66, 139.32));
        }
        QVERIFY(notifier().addDestinationToLastCommon(name, 35.7, 139.4));
    }
    static QStringList namesOf(const QList<hv::Destination> &entries)
    {
        QStringList names;
        for (const hv::Destination &entry : entries) {
            names << entry.rendezvousPointName;
        }
        return names;
    }
    // The saves the server got, in order: "POST names" or "PATCH id names".
    QStringList sentRequests() const
    {
        QStringList sent;
        for (const ApiFlightMemo &memo : _server->saves) {
            const QString names = namesOf(memo.destinations.list()).join(u',');
            sent << (memo.flightMemoId ? u"PATCH %1 "_s.arg(*memo.flightMemoId) + names : u"POST "_s + names);
        }
        return sent;
    }
    CurrentFlightMemoNotifier &notifier() { return _container->notifier(hv::currentFlightMemoNotifierProvider); }
    bool creatable() { return _container->read(hv::currentFlightMemoNotifierProvider).has_value(); }

private slots:
    void init()
    {
        _app.emplace();
        _clock.emplace();
    }

    void cleanup()
    {
        _memo = {};
        _container.reset();
        _stored.reset();
        _server.reset();
        _clock.reset();
        _app.reset();
    }

    // Which memo is today's, in the local time zone; a new one is dated local midnight of today and carries
    // the base; without a base, or for a base without speed while nothing stored is today's, there is none,
    // until a memo of today is stored.
    void todaysMemo_data()
    {
        QTest::addColumn<bool>("hasBase");
        QTest::addColumn<bool>("baseHasSpeed");
        QTest::addColumn<QList<int>>("storedDays");
        QTest::addColumn<std::optional<qint64>>("memoId");
        QTest::addColumn<bool>("created");

        QTest::newRow("stored today") << true << true << QList<int>{0, -1} << std::optional<qint64>(10) << true;
        QTest::newRow("only yesterday's") << true << true << QList<int>{-1} << std::optional<qint64>() << true;
        QTest::newRow("nothing stored") << true << true << QList<int>{} << std::optional<qint64>() << true;
        QTest::newRow("base without speed, stored today")
            << true << false << QList<int>{0} << std::optional<qint64>(10) << true;
        QTest::newRow("base without speed, nothing today")
            << true << false << QList<int>{-1} << std::optional<qint64>() << false;
        QTest::newRow("no base") << false << true << QList<int>{} << std::optional<qint64>() << false;
    }

    void todaysMemo()
    {
        QFETCH(bool, hasBase);
        QFETCH(bool, baseHasSpeed);
        QFETCH(QList<int>, storedDays);
        QFETCH(std::optional<qint64>, memoId);
        QFETCH(bool, created);
        const auto base = hv::test::baseOne(baseHasSpeed);
        QList<hv::FlightMemo> stored;
        for (const int days : storedDays) {
            stored.append(memoOn(*_clock, 10 - stored.size(), *base, days, 2));
        }
        // Another base's memo of today is never this user's.
        auto other = hv::test::baseOne();
        other->locationId = 2;
        stored.append(memoOn(*_clock, 99, *other, 0, 3));
        start(hasBase ? base : nullptr, stored);
        QCOMPARE(creatable(), created);
        if (!created) {
            if (hasBase) {
                // A memo of today pulled later makes one.
                _stored->setMemos({memoOn(*_clock, 11, *base, 0, 1)});
                hv::announceChange(*_container, hv::flightMemosChangedProvider);
                QTRY_VERIFY(creatable());
                QCOMPARE(notifier().state()->flightMemoId, std::optional<qint64>(11));
            }
            return;
        }
        const ApiFlightMemo &memo = *notifier().state();
        QCOMPARE(memo.flightMemoId, memoId);
        QCOMPARE(memo.location.locationId, 1);
        QCOMPARE(memo.takeoffDate.toLocalTime(), QDateTime(_clock->now().toLocalTime().date(), QTime(0, 0)));
        QCOMPARE(memo.destinations.size(), memoId ? 2 : 0);
    }

    // 24 entries take one more; 25 refuse and stay as they were. An index equal to the count appends, 0
    // replaces the departure entry; cancel restores the memo as created.
    void entries()
    {
        const auto base = hv::test::baseOne();
        start(base, {memoOn(*_clock, 7, *base, 0, 24)});
        const ApiFlightMemo created = *notifier().state();
        QVERIFY(notifier().addDestinationToLastCommon(u"(座標指定)"_s, 35.5, 139.5));
        QCOMPARE(notifier().state()->destinations.size(), 25);
        QCOMPARE(notifier().state()->destinations.at(24).rendezvousPointName, u"(座標指定)"_s);
        const ApiFlightMemo full = *notifier().state();
        QVERIFY(!notifier().addDestinationToLastCommon(u"もう一つ"_s, 1, 2));
        QCOMPARE(notifier().state()->destinations, full.destinations);

        notifier().updateDestinationCommon(0, u"出発"_s, 1, 2);
        QCOMPARE(notifier().state()->destinations.at(0),
                 (hv::Destination{.rendezvousPointName = u"出発"_s, .latitude = 1, .longitude = 2}));
        notifier().updateDestinationCommon(25, u"末尾"_s, 3, 4);
        QCOMPARE(notifier().state()->destinations.size(), 26);
        notifier().canceled();
        QCOMPARE(notifier().state()->destinations, created.destinations);
    }

    // The first save posts and the next patches, each after a pull of its own; a second save started while the
    // first travels waits and then patches with the id of the first reply, sending the memo as it is then. An
    // edit made while a save travels survives its reply; cancel after a save shows the saved memo.
    void savesRunOneAtATime()
    {
        const auto base = hv::test::baseOne();
        start(base, {});
        QVERIFY(notifier().addDestinationToLastCommon(u"基地病院1"_s, 35.66, 139.32));
        awaitTask(notifier().updateFlightMemo());
        QCOMPARE(_server->posted.size(), 1);
        QCOMPARE(notifier().state()->flightMemoId, std::optional<qint64>(100));
        // One pull before the write, one after it.
        QCOMPARE(_stored->syncs, 2);

        notifier().updateRemark(u"風強し"_s);
        awaitTask(notifier().updateFlightMemo());
        QCOMPARE(_server->patched.size(), 1);
        QCOMPARE(_server->patched.at(0).remarks, u"風強し"_s);

        notifier().addDestinationToLastCommon(u"地点A"_s, 35.7, 139.4);
        notifier().canceled();
        QCOMPARE(notifier().state()->remarks, u"風強し"_s);
        QCOMPARE(notifier().state()->destinations.size(), 1);
        QCOMPARE(notifier().state()->flightMemoId, std::optional<qint64>(100));
    }

    // A second save asked for while the first travels waits for it and patches what was saved after it; an edit
    // made after both stays unsaved, shown over the replies.
    void concurrentSavesPostOnce()
    {
        const auto base = hv::test::baseOne();
        start(base, {});
        _server->hold = hv::test::Gate();
        notifier().addDestinationToLastCommon(u"基地病院1"_s, 35.66, 139.32);
        QCoro::Task<> first = notifier().updateFlightMemo();
        notifier().addDestinationToLastCommon(u"地点A"_s, 35.7, 139.4);
        QCoro::Task<> second = notifier().updateFlightMemo();
        QTRY_COMPARE(_server->posted.size(), 1);
        // Edited while the first save travels: kept over its reply.
        notifier().updateRemark(u"途中"_s);
        _server->hold.open();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(_server->posted.size(), 1);
        QCOMPARE(_server->posted.at(0).destinations.size(), 1);
        QCOMPARE(_server->patched.size(), 1);
        QCOMPARE(_server->patched.at(0).flightMemoId, std::optional<qint64>(100));
        QCOMPARE(_server->patched.at(0).destinations.size(), 2);
        QCOMPARE(_server->patched.at(0).remarks, QString());
        QCOMPARE(notifier().state()->remarks, u"途中"_s);
        QCOMPARE(notifier().state()->flightMemoId, std::optional<qint64>(100));
    }

    void editDuringSaveSurvivesReply()
    {
        const auto base = hv::test::baseOne();
        start(base, {});
        _server->hold = hv::test::Gate();
        notifier().addDestinationToLastCommon(u"基地病院1"_s, 35.66, 139.32);
        QCoro::Task<> saving = notifier().updateFlightMemo();
        QTRY_COMPARE(_server->posted.size(), 1);
        notifier().addDestinationToLastCommon(u"地点A"_s, 35.7, 139.4);
        _server->hold.open();
        awaitTask(std::move(saving));
        QCOMPARE(notifier().state()->destinations.size(), 2);
        QCOMPARE(notifier().state()->flightMemoId, std::optional<qint64>(100));
    }

    // A save on its way is work the program's end waits for, until its write has reached the server and the pull
    // after it has brought the write into the store, so that the next start shows it.
    void aSaveOnItsWayHoldsTheEnd()
    {
        const auto base = hv::test::baseOne();
        start(base, {});
        const auto pullBefore = _stored->heldSyncs.emplace_back(std::make_shared<hv::test::Gate>());
        const auto pullAfter = _stored->heldSyncs.emplace_back(std::make_shared<hv::test::Gate>());
        notifier().addDestinationToLastCommon(u"基地病院1"_s, 35.66, 139.32);
        QCoro::Task<> saving = notifier().updateFlightMemo();
        const std::shared_ptr<hv::WorkBeforeEnd> work = _container->read(hv::workBeforeEndProvider);
        QCoro::Task<bool> waiting = work->finished(std::chrono::seconds(5));

        pullBefore->open();
        awaitTask(std::move(saving));
        QCOMPARE(_server->posted.size(), 1);
        QTRY_COMPARE(_stored->syncs, 2);
        QVERIFY(work->pending());
        QVERIFY(!waiting.isReady());

        pullAfter->open();
        QVERIFY(awaitTask(std::move(waiting)));
        QVERIFY(!work->pending());
    }

    // A refused or failed save keeps the memo and is reported once, with no pull after it; a cancelled one is not
    // reported. A save whose own pull fails sends nothing and is reported too.
    void failedSaveIsReported_data()
    {
        QTest::addColumn<hv::TransportErrorKind>("kind");
        QTest::addColumn<quint64>("reports");
        QTest::newRow("refused") << hv::TransportErrorKind::badResponse << quint64{1};
        QTest::newRow("no connection") << hv::TransportErrorKind::connectionError << quint64{1};
        QTest::newRow("cancelled") << hv::TransportErrorKind::cancelled << quint64{0};
    }
    void failedSaveIsReported()
    {
        QFETCH(hv::TransportErrorKind, kind);
        QFETCH(quint64, reports);
        const auto base = hv::test::baseOne();
        start(base, {});
        quint64 heard = 0;
        const hv::ProviderSubscription failures =
            _container->listen(hv::flightMemoSaveFailureProvider, [&heard](quint64, quint64) { ++heard; });
        _server->saveReplies.push_back(
            [kind](const ApiFlightMemo &) { return hv::Result<hv::FlightMemo>(hv::test::transportFailure(kind)); });
        notifier().addDestinationToLastCommon(u"基地病院1"_s, 35.66, 139.32);
        const ApiFlightMemo edited = *notifier().state();
        awaitTask(notifier().updateFlightMemo());
        QCOMPARE(heard, reports);
        QCOMPARE(*notifier().state(), edited);
        QCOMPARE(_stored->syncs, 1);
        // Saved again: posted again.
        awaitTask(notifier().updateFlightMemo());
        QCOMPARE(_server->posted.size(), 2);
        QCOMPARE(heard, reports);
        // The pull before the write fails: nothing is sent, the failure shows and the memo stays.
        notifier().updateRemark(u"未保存"_s);
        _stored->synced = false;
        awaitTask(notifier().updateFlightMemo());
        QCOMPARE(_server->saves.size(), 2);
        QCOMPARE(heard, reports + 1);
        QCOMPARE(notifier().state()->remarks, u"未保存"_s);
    }

    // While the memos load today's memo is a new one; once they are loaded the same notifier shows today's
    // stored memo. A change of the stored memo shows at once, with the unsaved edits kept on it; a cancel drops
    // the edits only; another memo of today replaces the memo shown.
    void followsTheStore()
    {
        const auto base = hv::test::baseOne();
        auto memos =
            std::make_shared<hv::test::StoredFlightMemos>(QList<hv::FlightMemo>{memoOn(*_clock, 7, *base, 0, 2)});
        _stored = memos;
        _container.emplace(*_clock,
                           std::vector<hv::ProviderOverride>{hv::flightMemosServiceProvider.overrideWith(
                               [memos](hv::Ref) -> std::shared_ptr<hv::FlightMemosService> { return memos; })});
        _container->set(hv::loginUserProvider, hv::test::userAt(u"heli_cs"_s, base));
        QList<std::optional<qint64>> ids;
        _memo =
            _container->listen(hv::currentFlightMemoNotifierProvider,
                               [&ids](const std::optional<ApiFlightMemo> &, const std::optional<ApiFlightMemo> &next) {
                                   ids.append(next ? next->flightMemoId : std::nullopt);
                               });
        QTRY_VERIFY(_container->read(hv::flightMemosNotifierProvider).hasValue());
        QCOMPARE(notifier().state()->flightMemoId, std::optional<qint64>(7));
        CurrentFlightMemoNotifier *created = &notifier();
        notifier().updateRemark(u"編集中"_s);
        awaitTask(_container->notifier(hv::flightMemosNotifierProvider).reload());
        QCOMPARE(&notifier(), created);
        QCOMPARE(notifier().state()->remarks, u"編集中"_s);
        // A bump that reloads the same memo of today keeps the notifier; one that brings another makes it again.
        memos->setMemos({memoOn(*_clock, 7, *base, 0, 2), memoOn(*_clock, 6, *base, -1)});
        hv::announceChange(*_container, hv::flightMemosChangedProvider);
        QTRY_COMPARE(_container->read(hv::flightMemosNotifierProvider).value()->flightMemos.size(), 2);
        QCOMPARE(&notifier(), created);
        // Another computer's change of the same memo while the remark is unsaved: the change shows, and the edit
        // stays on it.
        memos->setMemos({memoOn(*_clock, 7, *base, 0, 3)});
        hv::announceChange(*_container, hv::flightMemosChangedProvider);
        QTRY_COMPARE(_container->read(hv::flightMemosNotifierProvider).value()->flightMemos.size(), 1);
        QCOMPARE(&notifier(), created);
        QCOMPARE(notifier().state()->remarks, u"編集中"_s);
        QCOMPARE(notifier().state()->destinations.size(), 3);
        notifier().canceled();
        QCOMPARE(notifier().state()->destinations.size(), 3);
        QCOMPARE(notifier().state()->remarks, QString());
        // Another memo of today (the first one deleted elsewhere) makes it again.
        memos->setMemos({memoOn(*_clock, 8, *base, 0, 1)});
        hv::announceChange(*_container, hv::flightMemosChangedProvider);
        QTRY_COMPARE(notifier().state()->flightMemoId, std::optional<qint64>(8));
        QCOMPARE(notifier().state()->destinations.size(), 1);
    }

    // What the user does while requests travel, in which order the save replies and the pulls after them land,
    // and what today's memo and the server end with. A deletion in the history leaves today's memo as it is,
    // refused or accepted; a cancel during a save lands on what the server stored; adds from the map's pin with
    // the pin cleared between them post once, and the later patch carries every entry; an edit made after a
    // reply survives the pull that follows it, a new memo's own id coming in with the pull included; three pin
    // adds over two pulls each patch every entry; a memo deleted by a pull is forgotten, so the next save posts
    // only what is shown; a patch answered "not found" (the memo deleted after the save's pull) is made once more
    // onto what a new pull finds, a new memo starting at the base's departure entry; a save still waiting at a
    // sign-out goes under its own session's token; a change made elsewhere shows, with an unsaved addition kept on
    // it after the entry it followed.
    void memoOverRequests_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("storedToday");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<std::optional<qint64>>("memoId");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<quint64>("reports");

        const QStringList stored{u"地点0"_s, u"地点1"_s};
        const auto entries = [&stored](const QStringList &added) { return stored + added; };
        const auto patch7 = [&stored](const QStringList &added) -> QString {
            return u"PATCH 7 "_s + (stored + added).join(u',');
        };
        QTest::newRow("refused deletion, then an add")
            << Step::deleteThenAdd << true << true << std::optional<qint64>(7) << entries({u"A"_s})
            << QStringList{patch7({u"A"_s})} << quint64{0};
        QTest::newRow("accepted deletion held, an add meanwhile")
            << Step::deleteThenAdd << true << false << std::optional<qint64>(7) << entries({u"A"_s})
            << QStringList{patch7({u"A"_s})} << quint64{0};
        QTest::newRow("cancel during a held save, then an add")
            << Step::cancelDuringSave << false << false << std::optional<qint64>(100)
            << QStringList{u"基地病院1"_s, u"A"_s, u"B"_s}
            << QStringList{u"POST 基地病院1,A"_s, u"PATCH 100 基地病院1,A,B"_s} << quint64{0};
        QTest::newRow("two pin adds across a disposal")
            << Step::pinAddsAcrossDisposal << false << false << std::optional<qint64>(100)
            << QStringList{u"基地病院1"_s, u"A"_s, u"B"_s}
            << QStringList{u"POST 基地病院1,A"_s, u"PATCH 100 基地病院1,A,B"_s} << quint64{0};
        QTest::newRow("stored memo, an add after the reply, before the pull")
            << Step::editBeforeThePullLands << true << false << std::optional<qint64>(7) << entries({u"A"_s, u"B"_s})
            << QStringList{patch7({u"A"_s}), patch7({u"A"_s, u"B"_s})} << quint64{0};
        QTest::newRow("new memo, an add after the reply, before the pull")
            << Step::editBeforeThePullLands << false << false << std::optional<qint64>(100)
            << QStringList{u"基地病院1"_s, u"A"_s, u"B"_s}
            << QStringList{u"POST 基地病院1,A"_s, u"PATCH 100 基地病院1,A,B"_s} << quint64{0};
        QTest::newRow("three pin adds across two pulls")
            << Step::threePinAddsAcrossTwoPulls << true << false << std::optional<qint64>(7)
            << entries({u"A"_s, u"B"_s, u"C"_s})
            << QStringList{patch7({u"A"_s}), patch7({u"A"_s, u"B"_s}), patch7({u"A"_s, u"B"_s, u"C"_s})} << quint64{0};
        QTest::newRow("saved memo deleted by a pull, then an add")
            << Step::deletedByAPullThenAdd << true << false << std::optional<qint64>(101)
            << QStringList{u"基地病院1"_s, u"B"_s} << QStringList{patch7({u"A"_s}), u"POST 基地病院1,B"_s}
            << quint64{0};
        QTest::newRow("patch answered not found, made once more")
            << Step::patchNotFound << true << false << std::optional<qint64>(100) << QStringList{u"基地病院1"_s, u"A"_s}
            << QStringList{patch7({u"A"_s}), u"POST 基地病院1,A"_s} << quint64{0};
        QTest::newRow("sign-out while a second save waits")
            << Step::signOutWhileASaveWaits << true << false << std::optional<qint64>(7) << entries({u"A"_s, u"B"_s})
            << QStringList{patch7({u"A"_s}), patch7({u"A"_s, u"B"_s})} << quint64{0};
        QTest::newRow("changed elsewhere, nothing unsaved")
            << Step::changedElsewhere << true << false << std::optional<qint64>(7) << entries({u"地点2"_s})
            << QStringList{} << quint64{0};
        QTest::newRow("changed elsewhere, then an add")
            << Step::changedElsewhere << true << true << std::optional<qint64>(7)
            << QStringList{u"地点0"_s, u"地点1"_s, u"A"_s, u"地点2"_s} << QStringList{u"PATCH 7 地点0,地点1,A,地点2"_s}
            << quint64{0};
    }
    void memoOverRequests()
    {
        QFETCH(Step, step);
        QFETCH(bool, storedToday);
        QFETCH(bool, refused);
        QFETCH(std::optional<qint64>, memoId);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, requests);
        QFETCH(quint64, reports);
        const auto base = hv::test::baseOne();
        QList<hv::FlightMemo> stored;
        if (storedToday) {
            stored << memoOn(*_clock, 7, *base, 0, 2);
        }
        if (step == Step::deleteThenAdd) {
            stored << memoOn(*_clock, 6, *base, -1);
        }
        start(base, stored);
        quint64 heard = 0;
        const hv::ProviderSubscription failures =
            _container->listen(hv::flightMemoSaveFailureProvider, [&heard](quint64, quint64) { ++heard; });
        const hv::ProviderSubscription deletion =
            _container->listen(hv::flightMemoDeletionProvider, [](hv::FlightMemoDeletion, hv::FlightMemoDeletion) {});
        QCoro::Task<> first;
        QCoro::Task<> second;
        QCoro::Task<> third;
        switch (step) {
        case Step::deleteThenAdd: {
            _server->hold = hv::test::Gate();
            if (refused) {
                _server->deleteFailure = hv::test::transportFailure(hv::TransportErrorKind::badResponse);
            }
            _stored->setMemos({memoOn(*_clock, 7, *base, 0, 2)});
            first = dropResult(_container->notifier(hv::flightMemosNotifierProvider).deleteFlightMemos({6}));
            QCOMPARE(_container->read(hv::flightMemoDeletionProvider), hv::FlightMemoDeletion::running);
            QCOMPARE(notifier().state()->flightMemoId, std::optional<qint64>(7));
            QVERIFY(notifier().addDestinationToLastCommon(u"A"_s, 35.7, 139.4));
            second = notifier().updateFlightMemo();
            _server->hold.open();
            awaitTask(std::move(first));
            awaitTask(std::move(second));
            QCOMPARE(_container->read(hv::flightMemoDeletionProvider),
                     refused ? hv::FlightMemoDeletion::refused : hv::FlightMemoDeletion::idle);
            QCOMPARE(_container->read(hv::flightMemosNotifierProvider).value()->flightMemos.size(), refused ? 2 : 1);
            break;
        }
        case Step::cancelDuringSave:
            _server->hold = hv::test::Gate();
            addFromPin(u"A"_s);
            first = notifier().updateFlightMemo();
            QTRY_COMPARE(_server->posted.size(), 1);
            notifier().canceled();
            _server->hold.open();
            awaitTask(std::move(first));
            QCOMPARE(notifier().state()->destinations.size(), 2);
            addFromPin(u"B"_s);
            awaitTask(notifier().updateFlightMemo());
            break;
        case Step::pinAddsAcrossDisposal:
            _server->hold = hv::test::Gate();
            addFromPin(u"A"_s);
            first = notifier().updateFlightMemo();
            disposeAndListenAgain();
            addFromPin(u"B"_s);
            second = notifier().updateFlightMemo();
            disposeAndListenAgain();
            _server->hold.open();
            awaitTask(std::move(first));
            awaitTask(std::move(second));
            QTRY_COMPARE(notifier().state()->flightMemoId, std::optional<qint64>(100));
            break;
        case Step::editBeforeThePullLands: {
            const std::shared_ptr<hv::test::Gate> pull = holdPullAfterNextSave();
            addFromPin(u"A"_s);
            awaitTask(notifier().updateFlightMemo());
            addFromPin(u"B"_s);
            pull->open();
            QCOMPARE(namesOf(notifier().state()->destinations.list()), entries);
            awaitTask(notifier().updateFlightMemo());
            break;
        }
        case Step::threePinAddsAcrossTwoPulls: {
            const std::shared_ptr<hv::test::Gate> firstReply = holdNextSave();
            const std::shared_ptr<hv::test::Gate> secondReply = holdNextSave();
            const std::shared_ptr<hv::test::Gate> firstPull = holdPullAfterNextSave();
            const std::shared_ptr<hv::test::Gate> secondPull = holdPullAfterNextSave();
            addFromPin(u"A"_s);
            first = notifier().updateFlightMemo();
            addFromPin(u"B"_s);
            second = notifier().updateFlightMemo();
            firstReply->open();
            awaitTask(std::move(first));
            QTRY_COMPARE(_server->saves.size(), 2);
            firstPull->open();
            addFromPin(u"C"_s);
            third = notifier().updateFlightMemo();
            secondReply->open();
            awaitTask(std::move(second));
            awaitTask(std::move(third));
            secondPull->open();
            break;
        }
        case Step::deletedByAPullThenAdd:
            addFromPin(u"A"_s);
            awaitTask(notifier().updateFlightMemo());
            // Deleted on the server (another computer's history), and pulled.
            _server->held.remove(7);
            pullFromServer();
            QCOMPARE(notifier().state()->flightMemoId, std::optional<qint64>());
            QVERIFY(notifier().state()->destinations.isEmpty());
            _server->nextId = 101;
            addFromPin(u"B"_s);
            awaitTask(notifier().updateFlightMemo());
            break;
        case Step::patchNotFound:
            // Deleted elsewhere between the save's pull and its write.
            _server->saveReplies.push_back([this](const ApiFlightMemo &) {
                _server->held.remove(7);
                return hv::Result<hv::FlightMemo>(hv::test::httpFailure(404));
            });
            addFromPin(u"A"_s);
            awaitTask(notifier().updateFlightMemo());
            break;
        case Step::signOutWhileASaveWaits: {
            signIn(u"u1"_s, base);
            const std::shared_ptr<hv::test::Gate> reply = holdNextSave();
            addFromPin(u"A"_s);
            first = notifier().updateFlightMemo();
            addFromPin(u"B"_s);
            second = notifier().updateFlightMemo();
            awaitTask(_container->notifier(hv::sessionStateProvider).logout());
            signIn(u"u2"_s, base);
            // The store is the next session's: the waiting save reads the whole list under its own token.
            _server->diffReplies.push_back([this] {
                return hv::Result<hv::ApiFlightMemosDiff>(hv::Success<hv::ApiFlightMemosDiff>{
                    {.latestUpdatedAt = u"t"_s, .flightMemos = _server->held.values()}});
            });
            reply->open();
            awaitTask(std::move(first));
            awaitTask(std::move(second));
            QCOMPARE(_server->bearers, (QList<hv::SessionBearer>{u"token-u1"_s, u"token-u1"_s}));
            // The next user's memo is what the server holds.
            pullFromServer();
            break;
        }
        case Step::changedElsewhere:
            if (refused) {
                // Unsaved while the change comes: kept, and the save carries it after the stored entries.
                addFromPin(u"A"_s);
            }
            _server->held.insert(7, memoOn(*_clock, 7, *base, 0, 3));
            pullFromServer();
            if (refused) {
                awaitTask(notifier().updateFlightMemo());
            }
            break;
        }
        QCOMPARE(notifier().state()->flightMemoId, memoId);
        QCOMPARE(namesOf(notifier().state()->destinations.list()), entries);
        QCOMPARE(sentRequests(), requests);
        QCOMPARE(heard, reports);
    }

    // Another computer filled the memo while the crew's addition was unsaved: the save reports the addition as a
    // full memo and writes nothing; the memo shown is what the server holds.
    void anAdditionThatFindsTheMemoFullIsReported()
    {
        const auto base = hv::test::baseOne();
        start(base, {memoOn(*_clock, 7, *base, 0, 24)});
        quint64 full = 0;
        const hv::ProviderSubscription notices =
            _container->listen(hv::flightMemoFullProvider, [&full](quint64, quint64) { ++full; });
        QVERIFY(notifier().addDestinationToLastCommon(u"A"_s, 35.7, 139.4));
        _server->held.insert(7, memoOn(*_clock, 7, *base, 0, 25));
        awaitTask(notifier().updateFlightMemo());
        QCOMPARE(full, quint64{1});
        // Without the addition the memo is what the server holds: nothing to write.
        QCOMPARE(_server->saves.size(), 0);
        QCOMPARE(notifier().state()->destinations.size(), 25);
        QCOMPARE(notifier().state()->destinations.at(24).rendezvousPointName, u"地点24"_s);
    }

    // The memos reload while the memo shown follows a save's reply that the store has not caught up with: what the
    // reload shows before it has read is the older store, and following it would take the saved addition for the
    // crew's own unsaved one, so that its removal since the reply came undone once the reload ends.
    void aReloadKeepsARemovalMadeAfterASaveReply()
    {
        const auto base = hv::test::baseOne();
        start(base, {memoOn(*_clock, 7, *base, 0, 2)});
        const std::shared_ptr<hv::test::Gate> pullAfterSave = holdPullAfterNextSave();
        addFromPin(u"A"_s);
        awaitTask(notifier().updateFlightMemo());
        QCOMPARE(notifier().state()->destinations.size(), 3);
        notifier().remove(2);
        pullFromServer();
        QTRY_VERIFY(!_container->read(hv::flightMemosNotifierProvider).isLoading());
        QCOMPARE(_container->read(hv::flightMemosNotifierProvider).value()->flightMemos.at(0).destinations.size(), 3);
        QCOMPARE(notifier().state()->destinations.size(), 2);
        pullAfterSave->open();
        awaitTask(notifier().updateFlightMemo());
        QCOMPARE(_server->held.value(7).destinations.size(), 2);
        QCOMPARE(notifier().state()->destinations.size(), 2);
    }

    // A save of the previous session that fails after the next sign-in is not reported to the next user.
    void failureOfThePreviousSessionIsNotReported()
    {
        const auto base = hv::test::baseOne();
        start(base, {});
        quint64 heard = 0;
        const hv::ProviderSubscription failures =
            _container->listen(hv::flightMemoSaveFailureProvider, [&heard](quint64, quint64) { ++heard; });
        _server->hold = hv::test::Gate();
        _server->saveReplies.push_back([](const ApiFlightMemo &) {
            return hv::Result<hv::FlightMemo>(hv::test::transportFailure(hv::TransportErrorKind::badResponse));
        });
        addFromPin(u"A"_s);
        QCoro::Task<> saving = notifier().updateFlightMemo();
        QTRY_COMPARE(_server->posted.size(), 1);
        awaitTask(_container->notifier(hv::sessionStateProvider)
                      .login({.accessToken = u"next"_s, .companyId = u"C002"_s, .userId = u"u2"_s}));
        _server->hold.open();
        awaitTask(std::move(saving));
        QCOMPARE(heard, quint64{0});
    }

    // A stale pick beyond the list changes nothing; remove moves the following entries up; a point without
    // coordinates is refused, one without a name enters as "-".
    void entryEdits()
    {
        const auto base = hv::test::baseOne();
        start(base, {memoOn(*_clock, 7, *base, 0, 3)});
        const ApiFlightMemo before = *notifier().state();
        notifier().updateDestinationCommon(5, u"遠く"_s, 1, 2);
        notifier().remove(3);
        QCOMPARE(*notifier().state(), before);
        notifier().remove(1);
        QCOMPARE(notifier().state()->destinations.size(), 2);
        QCOMPARE(notifier().state()->destinations.at(1).rendezvousPointName, u"地点2"_s);
        hv::RendezvousPoint point;
        point.latitude = 35.1;
        QVERIFY(!notifier().addDestinationToLast(point));
        point.longitude = 139.1;
        QVERIFY(notifier().addDestinationToLast(point));
        QCOMPARE(notifier().state()->destinations.at(2).rendezvousPointName, u"-"_s);
        point.rendezvousPointName = u"ランデブー"_s;
        notifier().updateDestination(0, point);
        QCOMPARE(notifier().state()->destinations.at(0).rendezvousPointName, u"ランデブー"_s);
    }
};

QTEST_MAIN(TestCurrentFlightMemoNotifier)
#include "tst_current_flight_memo_notifier.moc"
