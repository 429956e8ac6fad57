/*
 * Runs the first fill of the local database through its notifier, against a real database, stored
 * preferences and a fake server. Each test gets a new container that is signed in and marked as
 * needing setup, and a listener records the states the notifier publishes. Tests shape the
 * `Server` fields before they start the fill, and use closed gates to stop it at a known request
 * while they cancel it, dispose its notifier or start a rival writer. Results are then read from
 * the recorded states, the table counts, the stored update times and the server's request
 * counters.
 */
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "common/constant/preference_key.h"
#include "model/entity/operational_schemas.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/local_db/flight_memos_service.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_read_providers.h"
#include "model/repository/address_repositories.h"
#include "model/repository/caution_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "model/repository/rendezvous_point_files_repository.h"
#include "model/repository/rendezvous_point_repository.h"
#include "setup_fill_fakes.h"
#include "state/app_directory_provider.h"
#include "state/change_list_gate.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/change_list_fakes.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/scripted_http_server.h"
#include "ui/common/local_db/setup_local_db_notifier.h"
#include "ui/common/provider/should_setup_local_db_provider.h"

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

using setup_fill_fakes::Server;
using setup_fill_fakes::server;

// A block archive of one dated entry with two rows.
QByteArray blockArchive(const QString &folder)
{
    // The archive is written to disk and read back as bytes, because the file server serves it as
    // a reply body. The folder must exist and be writable.
    const QString path = folder + u"/served.zip"_s;
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    QuaZipFile entry(&zip);
    // The date in the entry name is what the fill stores as update time: 20250623_101500 becomes
    // "2025-06-23 10:15:00.000" in the first test.
    entry.open(QIODevice::WriteOnly, QuaZipNewInfo(u"block1s_20250623_101500_1.csv"_s));
    entry.write("block1Code,block1Name,longitude,latitude,town2Code\n"
                "13101001001001,1番,139.75,35.68,13101001001\n"
                "01101001001001,1番,141.35,43.06,01101001001\n");
    // The entry has to be closed before the archive, and the archive before the file is read, or
    // the bytes would lack the zip's closing directory.
    entry.close();
    zip.close();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

std::optional<QString> stored(QStringView key)
{
    // Gives nullopt for a key that was never stored, which the tests tell apart from a stored
    // empty string.
    return hv::SharedPreference::getString(key);
}

bool didSetupLocalDb()
{
    return hv::SharedPreference::getBool(Key::kDidSetupLocalDb);
}

template <class R>
qint64 countOf(const std::shared_ptr<hv::LocalDb> &db, const hv::Schema<R> &schema)
{
    // The schema goes in as a pointer argument, so the lambda captures nothing. It has to stay
    // alive until the read ends, which holds because awaitTask waits for the count here.
    return awaitTask(
        db->read([](hv::ReadTxn &txn, const hv::Schema<R> *s) { return txn.collection(*s).count(); }, &schema));
}

// Runs the event loop a few times so that a fill that is free to go on can do so. Tests call it
// before checking that nothing has happened yet.
void turns(int count = 5)
{
    for (int i = 0; i < count; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestSetupLocalDbNotifier final : public QObject
{
    Q_OBJECT

private:
    // The fixed time shows up in the results: the fill stores it as kLocalDbUpdatedAt, "2026-12-15
    // 09:30:00.000".
    hv::test::FakeClock _clock{QDateTime(QDate(2026, 12, 15), QTime(9, 30))};
    std::optional<hv::test::AppFixture> _app;
    // The fakes reach this object through the global `server` pointer, so it has to outlive the
    // container that holds them.
    std::unique_ptr<Server> _server;
    std::unique_ptr<hv::test::ScriptedHttpServer> _files;
    std::unique_ptr<ProviderContainer> _container;
    hv::ProviderSubscription _listener; // keeps the notifier while the test runs, as the dialog does
    QList<SetupLocalDbState> _states;

    // Looks the notifier up on each call. After an invalidate it therefore returns the new
    // instance, and a test that needs the old one must keep its own pointer.
    hv::SetupLocalDbNotifier &notifier() { return _container->notifier(hv::setupLocalDbProvider); }
    bool signedIn() { return _container->read(hv::sessionStateProvider) != nullptr; }
    bool shouldSetup() { return _container->read(hv::shouldSetupLocalDbProvider); }
    std::shared_ptr<hv::LocalDb> database() { return hv::test::awaitProvider(*_container, hv::isarProvider); }

    // Builds a signed-in container with the fakes in place. `extra` is added after the fakes. It
    // can be called again within a test, but close `_listener` first, since it belongs to the
    // container being replaced.
    void makeContainer(std::vector<hv::ProviderOverride> extra = {})
    {
        std::vector<hv::ProviderOverride> overrides{
            hv::directoriesProvider.overrideWithValue(
                std::static_pointer_cast<const hv::Directories>(_app->directories())),
        };
        const std::vector<hv::ProviderOverride> fakes = setup_fill_fakes::fakeServer();
        overrides.insert(overrides.end(), fakes.begin(), fakes.end());
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        _container = std::make_unique<ProviderContainer>(_clock, std::move(overrides),
                                                         [](int, const std::exception_ptr &) { return std::nullopt; });
        // As after an online sign-in of a company whose database was never filled.
        awaitTask(_container->notifier(hv::sessionStateProvider)
                      .login({.accessToken = u"tok"_s, .companyId = u"C001"_s, .userId = u"u1"_s}));
        // Raised so that a test can see a completed fill lower it and a failed or cancelled one
        // leave it up.
        _container->set(hv::shouldSetupLocalDbProvider, true);
        // Cleared before listening, so the list holds only changes from this container. The
        // initial state is not among them: the first entry is the first change.
        _states.clear();
        _listener = _container->listen(
            hv::setupLocalDbProvider,
            [this](const SetupLocalDbState &, const SetupLocalDbState &next) { _states.append(next); });
    }

private slots:
    // The order matters: the global pointer and the served archive have to be ready before
    // makeContainer installs the fakes. The gates start open so that replies pass at once; a test
    // that wants to hold a reply assigns a fresh, closed Gate.
    void init()
    {
        _app.emplace();
        _server = std::make_unique<Server>();
        server = _server.get();
        _server->town1Hold.open();
        _server->rendezvousPointHold.open();
        _server->attachmentHold.open();
        _files = std::make_unique<hv::test::ScriptedHttpServer>();
        _files->setDefault(
            hv::test::ReplyScript::text(200, blockArchive(_app->directories()->documents()), "application/zip"));
        // The empty first entry shows that a URL without content is passed over and the next one
        // still used.
        _server->urlList = {QString(), _files->url(u"/files/block1s.zip"_s).toString()};
        makeContainer();
    }

    // Tears down in reverse: the listener before its container, the container before the servers
    // its providers use, and the app fixture last because the others rely on its directories.
    void cleanup()
    {
        _listener.close();
        _container.reset();
        _files.reset();
        server = nullptr;
        _server.reset();
        _app.reset();
    }

    void aFillEmptiesEverythingBringsItAllAndCompletes()
    {
        // The nextPage values are deliberately out of sequence. Only their presence counts: after
        // 99 and 7 the fill still asks for pages 2 and 3.
        _server->town1NextPages = {99, 7, std::nullopt};
        // Rows of an earlier company, and a provider read before the fill.
        const std::shared_ptr<hv::LocalDb> db = database();
        awaitTask(db->write([](hv::WriteTxn &txn) {
            txn.collection(hv::cautionSchema())
                .put(std::make_shared<hv::Caution>(hv::Caution{.cautionId = 99, .cautionName = u"old"_s}));
        }));
        // Reading the provider now makes it hold the old caution, so the later read proves that
        // the fill refreshes it and not just the table.
        QCOMPARE(hv::test::awaitProvider(*_container, hv::cautionsProvider).size(), 1);
        // A block pass of the earlier data, pending at page 5.
        awaitTask(hv::SharedPreference::setInt(5));
        awaitTask(hv::SharedPreference::setString(Key::kBlock1LatestUpdatedAt, u"pinned"_s));

        awaitTask(notifier().setupLocalDb());

        // The address step ends alone, before any other flag can rise.
        QCOMPARE(_states.first(), SetupLocalDbState{.didSetupAddress = true});
        const SetupLocalDbState all{.didSetupAllData = true,
                                    .didSetupAddress = true,
                                    .didSetupRendezvousPoint = true,
                                    .didSetupFlightMemo = true,
                                    .didSetupCautions = true,
                                    .didSetupSettings = true};
        // One state for the address step, one for each of the four steps that follow it, and one
        // for the end make six. The order of the middle four is left open; index 4 only has to
        // show all five row flags without didSetupAllData.
        QCOMPARE(_states.size(), 6);
        QCOMPARE(_states.last(), all);
        QCOMPARE(_states.at(4), all.copyWith(&SetupLocalDbState::didSetupAllData, false));
        QVERIFY(didSetupLocalDb());
        QVERIFY(!shouldSetup());
        QVERIFY(signedIn());

        // Pages follow the counter until a page without nextPage.
        QCOMPARE(_server->town1Pages, (QList<qint64>{1, 2, 3}));
        QCOMPARE(_server->town2Pages, QList<qint64>{1});
        // One row per served page: three pages give three rows.
        QCOMPARE(countOf(db, hv::town1Schema()), 3);
        QCOMPARE(countOf(db, hv::cautionSchema()), 1);
        QCOMPARE(countOf(db, hv::emergencyUserSchema()), 1);
        // No group is served, yet g-time is expected below: an empty list still stores its update
        // time.
        QCOMPARE(countOf(db, hv::locationGroupSchema()), 0);
        QCOMPARE(countOf(db, hv::locationSchema()), 1);
        QCOMPARE(countOf(db, hv::rendezvousPointSchema()), 1);
        // Block rows are split over two partitions, so the archive's two rows are counted as a
        // sum, whichever partition each one lands in.
        QCOMPARE(countOf(db, hv::block1PartSchema<hv::Block1Partition::part1>()) +
                     countOf(db, hv::block1PartSchema<hv::Block1Partition::part2>()),
                 2);
        const QList<std::shared_ptr<hv::Caution>> cautions = hv::test::awaitProvider(*_container, hv::cautionsProvider);
        QCOMPARE(cautions.size(), 1);
        // Caution 99 was put in before the fill and 3 came from the server, so the id tells
        // replacement from a mere count of one.
        QCOMPARE(cautions.first()->cautionId, 3);

        // The block, town1 and town2 times all come from the archive's entry name. The city time
        // is a stored empty string, which is not the same as a missing key.
        const QList<std::pair<QStringView, QString>> keys{{Key::kLocalDbUpdatedAt, u"2026-12-15 09:30:00.000"_s},
                                                          {Key::kPrefectureUpdatedAt, u"p-time"_s},
                                                          {Key::kCityUpdatedAt, u""_s},
                                                          {Key::kBlock1UpdatedAt, u"2025-06-23 10:15:00.000"_s},
                                                          {Key::kTown2UpdatedAt, u"2025-06-23 10:15:00.000"_s},
                                                          {Key::kTown1UpdatedAt, u"2025-06-23 10:15:00.000"_s},
                                                          {Key::kRendezvousPointUpdatedAt, u"rp-time"_s},
                                                          {Key::kFlightMemosUpdatedAt, u"2026-04-10 00:00:00.000"_s},
                                                          {Key::kCautionUpdatedAt, u"c-time"_s},
                                                          {Key::kLocationGroupUpdatedAt, u"g-time"_s},
                                                          {Key::kLocationUpdatedAt, u"l-time"_s}};
        for (const auto &[key, value] : keys) {
            QCOMPARE(stored(key), std::optional<QString>(value));
        }
        QVERIFY(hv::SharedPreference::getBool(Key::kCleanupOldBlock1Id));
        // The next update starts its block pass afresh, at page 1.
        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
        QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u""_s));
    }

    void aCancelDuringTheTownPagesEndsThePagingAfterTheRunningPage()
    {
        _server->town1NextPages = {2, 3, std::nullopt};
        _server->holdTown1Page = 2;
        // A fresh gate replaces the one that init opened, so the reply to page 2 waits.
        _server->town1Hold = Gate();
        QCoro::Task<> fill = notifier().setupLocalDb();
        // Waits for the request for page 2 to be on its way, so the cancel lands in the middle of
        // a page.
        QTRY_COMPARE(_server->town1Pages.size(), 2);
        // The flags are checked straight after the cancel, while the sign-out is polled for
        // because it ends later.
        notifier().cancel();
        QVERIFY(!didSetupLocalDb());
        QVERIFY(shouldSetup());
        QTRY_VERIFY(!signedIn());

        _server->town1Hold.open();
        awaitTask(std::move(fill));
        // Page 2 names a next page, yet page 3 is never asked for. The running page is still
        // written, so two rows remain, and the town2 step does not start.
        QCOMPARE(_server->town1Pages, (QList<qint64>{1, 2}));
        QVERIFY(_server->town2Pages.isEmpty());
        QCOMPARE(countOf(database(), hv::town1Schema()), 2);
        QVERIFY(!_states.contains(SetupLocalDbState{}.copyWith(&SetupLocalDbState::didSetupAllData, true)));
        QVERIFY(!didSetupLocalDb());
    }

    // A failed parallel step lets the others end, then reports the first failure that occurred.
    void aFailedStepIsReportedAfterTheOthersEnd_data()
    {
        // Each column says whether one step succeeds; `logged` is the single message expected.
        QTest::addColumn<bool>("flightMemoSynced");
        QTest::addColumn<bool>("usersSynced");
        QTest::addColumn<bool>("rendezvousPointsFail");
        QTest::addColumn<QString>("logged");
        QTest::newRow("flight memos") << false << true << false << u"failed: fetch flight memo"_s;
        QTest::newRow("offline users") << true << false << false << u"failed: fetch emergency user"_s;
        // The rendezvous points start first but fail last.
        QTest::newRow("two failures") << true << false << true << u"failed: fetch emergency user"_s;
    }

    void aFailedStepIsReportedAfterTheOthersEnd()
    {
        QFETCH(bool, flightMemoSynced);
        QFETCH(bool, usersSynced);
        QFETCH(bool, rendezvousPointsFail);
        QFETCH(QString, logged);
        if (!flightMemoSynced) {
            // Queues one failing reply for the memo request.
            _server->flightMemos->diffReplies.push_back([] {
                return Result<hv::ApiFlightMemosDiff>(hv::test::transportFailure(TransportErrorKind::connectionError));
            });
        }
        _server->usersSynced = usersSynced;
        if (rendezvousPointsFail) {
            _server->rendezvousPointFailure = TransportErrorKind::badResponse;
            // Keeps the rendezvous points' failure back until the offline users have failed, which
            // makes the order of the two failures certain.
            _server->rendezvousPointHold = Gate();
        }
        hv::test::DebugPrintCapture capture;
        QCoro::Task<> fill = notifier().setupLocalDb();
        if (rendezvousPointsFail) {
            // The offline-user step fails first: its failure is thrown right after its fetch.
            QTRY_COMPARE(_server->userFetches, 1);
            // The fetch is counted before its failure is dealt with, so the failure gets time to
            // register before the gate opens.
            QTest::qWait(100);
            QCOMPARE(_server->rendezvousPointRequests, 1);
            _server->rendezvousPointHold.open();
        }
        awaitTask(std::move(fill));

        // Steps that succeeded keep their ticks although the run as a whole failed.
        const SetupLocalDbState last = _states.last();
        QVERIFY(last.hasError);
        QVERIFY(!last.didSetupAllData);
        QCOMPARE(last.didSetupFlightMemo, flightMemoSynced);
        QCOMPARE(last.didSetupSettings, usersSynced);
        QCOMPARE(last.didSetupRendezvousPoint, !rendezvousPointsFail);
        QVERIFY(last.didSetupCautions);
        // hasError rises only after the other steps' flags.
        QVERIFY(!_states.at(_states.size() - 2).hasError);
        const QStringList errors = capture.lines().filter(u"fetch diff error: "_s);
        // With two failures there is still one line, and it names the earlier one, not the step
        // that was started first.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().endsWith(u"fetch diff error: "_s + logged), qPrintable(errors.first()));
        QVERIFY(!didSetupLocalDb());
        QVERIFY(shouldSetup());
    }

    void theAddressStepDecidesWhetherTheOthersRun_data()
    {
        // The two cases differ in what an address problem means for the rest of the run.
        QTest::addColumn<bool>("syncUrlFails");
        QTest::addColumn<QStringList>("urlList");
        QTest::addColumn<bool>("othersRun");
        QTest::newRow("no URL list") << true << QStringList() << false;
        // With nothing but empty URLs the address row is ticked and the other steps run, but the
        // run still ends with an error and stores no block time.
        QTest::newRow("only empty URLs") << false << QStringList{QString(), QString()} << true;
    }

    void theAddressStepDecidesWhetherTheOthersRun()
    {
        QFETCH(bool, syncUrlFails);
        QFETCH(QStringList, urlList);
        QFETCH(bool, othersRun);
        _server->syncUrlFails = syncUrlFails;
        _server->urlList = urlList;
        hv::test::DebugPrintCapture capture;
        awaitTask(notifier().setupLocalDb());

        const SetupLocalDbState last = _states.last();
        QVERIFY(last.hasError);
        QCOMPARE(last.didSetupAddress, othersRun);
        // The request counter shows whether the parallel steps were started at all, which the
        // flags alone would not tell from a failed step.
        QCOMPARE(_server->rendezvousPointRequests, othersRun ? 1 : 0);
        QCOMPARE(last.didSetupSettings, othersRun);
        QVERIFY(!last.didSetupAllData);
        // The block message is logged when the URL list cannot be had, and not when the list
        // merely holds empty URLs.
        QCOMPARE(capture.lines().filter(u"fetch diff error: failed: fetch block1s"_s).size(), othersRun ? 0 : 1);
        QVERIFY(!stored(Key::kBlock1UpdatedAt).has_value());
        QVERIFY(!didSetupLocalDb());
    }

    // The fill puts whole lists into emptied collections and uses no deleted ids: a record that a list names both
    // ways stays.
    void aWholeListNamingARecordBothWaysKeepsIt()
    {
        // 3 is the id of the caution the server also sends as a record. Applying the deletions
        // after the puts would leave that table empty.
        _server->deletedIds = {7, 3, 1};
        awaitTask(notifier().setupLocalDb());
        QVERIFY(_states.last().didSetupAllData);
        const std::shared_ptr<hv::LocalDb> db = database();
        QCOMPARE(countOf(db, hv::rendezvousPointSchema()), 1);
        QCOMPARE(countOf(db, hv::cautionSchema()), 1);
        QCOMPARE(countOf(db, hv::locationSchema()), 1);
        QCOMPARE(hv::test::awaitProvider(*_container, hv::cautionsProvider).size(), 1);
    }

    void aCancelledChangeListIsSkippedAndTheFillStillCompletes()
    {
        // A cancelled transfer is treated apart from other failures: the step is ticked and no
        // error is raised. No rows and no update time are stored for it.
        _server->cautionFailure = TransportErrorKind::cancelled;
        awaitTask(notifier().setupLocalDb());
        QCOMPARE(countOf(database(), hv::cautionSchema()), 0);
        QVERIFY(!stored(Key::kCautionUpdatedAt).has_value());
        QVERIFY(_states.last().didSetupCautions);
        QVERIFY(_states.last().didSetupAllData);
    }

    void aCancelAfterDisposalStopsTheRunWithoutEndingTheSession()
    {
        // Holds the fill after its clear, inside the rendezvous-point step.
        _server->rendezvousPointHold = Gate();
        awaitTask(hv::SharedPreference::setBool(Key::kDidSetupLocalDb, true)); // to see it go
        // Lowered here so that a cancel from a disposed notifier would show if it raised the flag
        // again.
        _container->set(hv::shouldSetupLocalDbProvider, false);
        QCoro::Task<> fill = notifier().setupLocalDb();
        QTRY_COMPARE(_server->rendezvousPointRequests, 1);
        const std::shared_ptr<hv::LocalDb> db = database();
        // The provider now holds an empty list read in mid-run. The last check expects one point,
        // so the end of the run has to refresh it even without a live notifier.
        QCOMPARE(hv::test::awaitProvider(*_container, hv::rendezvousPointProvider).size(), 0); // read before the end

        // A QPointer goes null when its object is deleted, so it shows that the old notifier still
        // exists when cancel is called. The call has to come before the event loop runs again.
        QPointer<hv::SetupLocalDbNotifier> disposed(&notifier());
        _container->invalidate(hv::setupLocalDbProvider); // the old notifier goes on the next turn
        // Cleared after the invalidate, so whatever the old notifier might still publish would
        // stand out at the end.
        _states.clear();
        QVERIFY(disposed);
        disposed->cancel();
        QVERIFY(!didSetupLocalDb());
        QVERIFY(!shouldSetup());
        // Gives a sign-out the chance to run before the session is found intact; a cancel from a
        // live notifier would have ended it.
        turns();
        QVERIFY(signedIn());

        _server->rendezvousPointHold.open();
        awaitTask(std::move(fill));
        // The run writes its point after the disposal but publishes no state and does not mark the
        // database as filled.
        QVERIFY(_states.isEmpty());
        QVERIFY(!didSetupLocalDb());
        // The run ended past its clear: the read providers show what it wrote.
        QCOMPARE(hv::test::awaitProvider(*_container, hv::rendezvousPointProvider).size(), 1);
    }

    void aDatabaseThatCannotOpenIsAnError()
    {
        // The listener belongs to the container that makeContainer is about to replace, so it is
        // closed first.
        _listener.close();
        // The co_return is never reached, but it makes the lambda a coroutine: the exception then
        // travels in the task and surfaces where the database is awaited, not at the call.
        makeContainer({hv::isarProvider.overrideWith([](hv::Ref) -> QCoro::Task<std::shared_ptr<hv::LocalDb>> {
            throw std::runtime_error("disk full");
            co_return std::shared_ptr<hv::LocalDb>();
        })});
        hv::test::DebugPrintCapture capture;
        awaitTask(notifier().setupLocalDb());
        // The error is the sole state, and no request was sent: the database is opened before the
        // server is asked for anything.
        QCOMPARE(_states, QList<SetupLocalDbState>{SetupLocalDbState{.hasError = true}});
        QCOMPARE(capture.lines().filter(u"fetch diff error: disk full"_s).size(), 1);
        QCOMPARE(_server->prefectureRequests, 0);
    }

    // The clear waits for a cancelled run of the previous sign-in and for a change-list pull in flight.
    void theClearWaitsForEarlierWriters()
    {
        _server->attachment = true;
        // The first run stops in the download of the attachment, after its clear and before its
        // last writes.
        _server->attachmentHold = Gate();
        QCoro::Task<> first = notifier().setupLocalDb();
        QTRY_COMPARE(_server->downloads.size(), 1);
        notifier().cancel();
        // The sign-out does not wait for the held run, so a second sign-in can overlap with it.
        QTRY_VERIFY(!signedIn());

        // A new sign-in and its dialog's fresh notifier.
        awaitTask(_container->notifier(hv::sessionStateProvider)
                      .login({.accessToken = u"tok2"_s, .companyId = u"C002"_s, .userId = u"u1"_s}));
        _container->invalidate(hv::setupLocalDbProvider);
        QCoro::Task<> second = notifier().setupLocalDb();
        turns();
        // The one request is the first run's. The second fill has not begun to fetch, since
        // clearing now would let the first run write old rows into the new company's tables.
        QCOMPARE(_server->prefectureRequests, 1);

        // The gate stays open, so the second run's own download passes without a further step.
        _server->attachmentHold.open();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(_server->prefectureRequests, 2);
        QVERIFY(_states.last().didSetupAllData);

        // A rendezvous-point pull holding its turn holds the next fill before its clear.
        const std::shared_ptr<hv::ChangeListGate> gate = _container->read(hv::changeListGateProvider);
        // Taking the turn by hand stands for a pull in progress. The key is the one whose rows
        // that pull would change.
        hv::ChangeListPull pull = awaitTask(gate->acquire(Key::kRendezvousPointUpdatedAt));
        _container->invalidate(hv::setupLocalDbProvider);
        QCoro::Task<> third = notifier().setupLocalDb();
        turns();
        QCOMPARE(_server->prefectureRequests, 2);
        // Finishing the pull frees the turn and the third fill goes on. The time "pulled" does not
        // survive: the fill stores rp-time over it.
        awaitTask(pull.advance(u"pulled"_s));
        awaitTask(std::move(third));
        QCOMPARE(_server->prefectureRequests, 3);
        QCOMPARE(stored(Key::kRendezvousPointUpdatedAt), std::optional<QString>(u"rp-time"_s));
    }

    // A memo pull of the previous sign-in still on its way holds the fill before its clear: what it brings is
    // cleared, and the fill asks for every memo, whatever time that pull stored.
    void aMemoPullOnItsWayHoldsTheFillBeforeItsClear()
    {
        // The pull sends this time with its request, which identifies it in diffAsks later.
        awaitTask(hv::SharedPreference::setString(Key::kFlightMemosUpdatedAt, u"old-time"_s));
        const std::shared_ptr<hv::test::FakeFlightMemoRepository> memos = _server->flightMemos;
        // Holds the reply to the pull, so the service is still busy when the fill starts.
        memos->hold = Gate();
        hv::FlightMemo old;
        old.flightMemoId = 5;
        old.location.locationId = 1;
        old.takeoffDate = _clock.now();
        // Just one reply is queued and the pull uses it up; the fill's own request gets the
        // repository's usual answer.
        memos->diffReplies.push_back([old] {
            return Result<hv::ApiFlightMemosDiff>(Success<hv::ApiFlightMemosDiff>{
                {.latestUpdatedAt = u"old-pull"_s, .flightMemos = QList<hv::FlightMemo>{old}, .deletedIds = {}}});
        });
        const std::shared_ptr<hv::FlightMemosService> service = _container->read(hv::flightMemosServiceProvider);
        QCoro::Task<bool> pull = service->sync();
        // The pull must have sent its request before the fill starts, or the fill could be the
        // first to ask and take the queued reply.
        QTRY_COMPARE(memos->diffAsks.size(), 1);

        QCoro::Task<> fill = notifier().setupLocalDb();
        turns();
        // No prefecture request yet: the fill is still waiting for the pull and has cleared
        // nothing.
        QCOMPARE(_server->prefectureRequests, 0);
        memos->hold.open();
        QVERIFY(awaitTask(std::move(pull)));
        awaitTask(std::move(fill));
        QVERIFY(_states.last().didSetupAllData);
        // The second request carries an empty time and not "old-pull", so the fill gets the whole
        // list and not just changes since the pull.
        QCOMPARE(memos->diffAsks, (QList<std::optional<QString>>{u"old-time"_s, u""_s}));
        // Memo 5 was written by the pull and then removed by the clear. Had the clear come first,
        // it would still be here.
        QCOMPARE(countOf(database(), hv::flightMemoSchema()), 0);
        QCOMPARE(stored(Key::kFlightMemosUpdatedAt), std::optional<QString>(u"2026-04-10 00:00:00.000"_s));
    }
};

// The notifier needs an event loop but no widgets, so a main without a GUI is enough.
QTEST_GUILESS_MAIN(TestSetupLocalDbNotifier)
#include "tst_setup_local_db_notifier.moc"
