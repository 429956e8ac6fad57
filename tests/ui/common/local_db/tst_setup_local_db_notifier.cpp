#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "common/constant/preference_key.h"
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

// What the fake server answers, and what it was asked. A step whose failure is set fails with it.
struct Server {
    QList<std::optional<qint64>> town1NextPages{std::nullopt};
    qint64 holdTown1Page = 0; // that page's reply waits for town1Hold
    Gate town1Hold;
    QList<qint64> town1Pages, town2Pages;
    int prefectureRequests = 0;
    int rendezvousPointRequests = 0;
    QStringList urlList;
    bool syncUrlFails = false;
    std::optional<TransportErrorKind> rendezvousPointFailure, cautionFailure;
    Gate rendezvousPointHold;
    bool flightMemoSynced = true;
    bool usersSynced = true;
    int userFetches = 0;
    bool attachment = false; // one reference file on the rendezvous point
    Gate attachmentHold;
    QStringList downloads;
};
Server *server = nullptr;

class FakePrefectures final : public hv::PrefecturesRepository
{
public:
    QCoro::Task<Result<hv::ApiPrefectures>> fetchPrefecturesDiff(std::optional<QString>,
                                                                 std::optional<hv::CancellationToken>) override
    {
        ++server->prefectureRequests;
        auto tokyo = std::make_shared<hv::Prefecture>(hv::Prefecture{u"13"_s, u"東京都"_s});
        co_return Success<hv::ApiPrefectures>{{.prefectures = {{tokyo}}, .latestUpdatedAt = u"p-time"_s}};
    }
};

class FakeCities final : public hv::CitiesRepository
{
public:
    QCoro::Task<Result<hv::ApiCities>> fetchCitiesDiff(std::optional<QString>,
                                                       std::optional<hv::CancellationToken>) override
    {
        auto city = std::make_shared<hv::City>(hv::City{.cityCode = u"13101"_s, .prefectureCode = u"13"_s});
        co_return Success<hv::ApiCities>{{.cities = {{city}}}}; // no latestUpdatedAt: "" is stored
    }
};

class FakeTown1s final : public hv::Town1sRepository
{
public:
    QCoro::Task<Result<hv::ApiTown1Diff>> fetchTown1sDiff(std::optional<QString>) override
    {
        co_return hv::test::transportFailure(TransportErrorKind::other);
    }
    QCoro::Task<Result<hv::ApiTown1>> fetchTown1s(qint64 page) override
    {
        server->town1Pages.append(page);
        if (page == server->holdTown1Page) {
            co_await server->town1Hold;
        }
        auto town =
            std::make_shared<hv::Town1>(hv::Town1{.town1Code = u"1310100%1"_s.arg(page), .cityCode = u"13101"_s});
        // A code the store refuses is skipped; the rows beside it and the town2 level still go.
        auto refused = std::make_shared<hv::Town1>(hv::Town1{.town1Code = u"1310!00"_s, .cityCode = u"13101"_s});
        const std::optional<qint64> next = server->town1NextPages.value(page - 1);
        co_return Success<hv::ApiTown1>{{.town1s = {{refused, town}}, .page = page, .nextPage = next}};
    }
};

class FakeTown2s final : public hv::Town2sRepository
{
public:
    QCoro::Task<Result<hv::ApiTown2Diff>> fetchTown2sDiff(std::optional<QString>) override
    {
        co_return hv::test::transportFailure(TransportErrorKind::other);
    }
    QCoro::Task<Result<hv::ApiTown2>> fetchTown2s(qint64 page) override
    {
        server->town2Pages.append(page);
        auto town = std::make_shared<hv::Town2>(hv::Town2{.town2Code = u"13101001001"_s, .town1Code = u"13101001"_s});
        co_return Success<hv::ApiTown2>{{.town2s = {{town}}, .page = page}};
    }
};

class FakeSyncUrl final : public hv::AddressSyncurlRepository
{
public:
    QCoro::Task<std::optional<hv::ApiAdressSyncurl>> fetchSync() override
    {
        if (server->syncUrlFails) {
            co_return std::nullopt;
        }
        co_return hv::ApiAdressSyncurl{.urlList = server->urlList};
    }
};

class FakeRendezvousPoints final : public hv::test::RendezvousPointChangeListFake
{
public:
    QCoro::Task<Result<hv::ApiRendezvousPoints>>
    fetchRendezvousPointsDiff(std::optional<QString>, std::optional<hv::CancellationToken>) override
    {
        ++server->rendezvousPointRequests;
        co_await server->rendezvousPointHold;
        if (server->rendezvousPointFailure) {
            co_return hv::test::transportFailure(*server->rendezvousPointFailure);
        }
        hv::RendezvousPoint point{.rendezvousPointId = 7, .rendezvousPointName = u"A"_s};
        point.locationName = u"Loc"_s;
        point.gpsNumber = u"12"_s;
        if (server->attachment) {
            point.referenceFiles = QList<std::shared_ptr<hv::FileDetail>>{std::make_shared<hv::FileDetail>(
                hv::FileDetail{.fileId = u"f1"_s, .url = u"https://files.example/a.pdf"_s, .fileName = u"a.pdf"_s})};
        }
        co_return Success<hv::ApiRendezvousPoints>{
            {.rendezvousPoints = {{std::make_shared<hv::RendezvousPoint>(point)}}, .latestUpdatedAt = u"rp-time"_s}};
    }
};

class FakeCautions final : public hv::test::CautionChangeListFake
{
public:
    QCoro::Task<Result<hv::ApiCautions>> fetchCautionsDiff(std::optional<QString>,
                                                           std::optional<hv::CancellationToken>) override
    {
        if (server->cautionFailure) {
            co_return hv::test::transportFailure(*server->cautionFailure);
        }
        auto caution = std::make_shared<hv::Caution>(hv::Caution{.cautionId = 3, .cautionName = u"鉄塔"_s});
        co_return Success<hv::ApiCautions>{{.cautions = {{caution}}, .latestUpdatedAt = u"c-time"_s}};
    }
};

class FakeLocationGroups final : public hv::test::LocationGroupChangeListFake
{
public:
    QCoro::Task<Result<hv::ApiLocationGroup>> fetchLocationGroupsDiff(std::optional<QString>,
                                                                      std::optional<hv::CancellationToken>) override
    {
        co_return Success<hv::ApiLocationGroup>{{.latestUpdatedAt = u"g-time"_s}}; // no list: nothing stored
    }
};

class FakeLocations final : public hv::test::LocationChangeListFake
{
public:
    QCoro::Task<Result<hv::ApiLocation>> fetchLocationsDiff(std::optional<QString>,
                                                            std::optional<hv::CancellationToken>) override
    {
        auto base = std::make_shared<hv::Location>(hv::Location{.locationId = 1, .locationName = u"本部"_s});
        co_return Success<hv::ApiLocation>{{.locations = QList{base}, .latestUpdatedAt = u"l-time"_s}};
    }
};

class FakeFiles final : public hv::RendezvousPointFilesRepository
{
public:
    QCoro::Task<void> fetchFiles(QString url, QString path) override
    {
        server->downloads.append(url);
        co_await server->attachmentHold;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            throw std::runtime_error("cannot write");
        }
        file.write("%PDF");
    }
};

class FakeFlightMemos final : public hv::FlightMemosService
{
public:
    QCoro::Task<bool> sync() override { co_return server->flightMemoSynced; }
};

QCoro::Task<Result<QList<std::shared_ptr<hv::EmergencyUser>>>> fetchUsers()
{
    ++server->userFetches;
    if (!server->usersSynced) {
        co_return hv::test::transportFailure(TransportErrorKind::connectionError);
    }
    auto user = std::make_shared<hv::EmergencyUser>(
        hv::EmergencyUser{.userId = u"em1"_s, .companyId = u"C001"_s, .salt = u"s"_s, .passwordHash = u"h"_s});
    co_return Success<QList<std::shared_ptr<hv::EmergencyUser>>>{{user}};
}

QCoro::Task<QString> noHash(QString password, QString salt)
{
    co_return password + salt;
}

// A block archive of one dated entry with two rows.
QByteArray blockArchive(const QString &folder)
{
    const QString path = folder + u"/served.zip"_s;
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    QuaZipFile entry(&zip);
    entry.open(QIODevice::WriteOnly, QuaZipNewInfo(u"block1s_20250623_101500_1.csv"_s));
    entry.write("block1Code,block1Name,longitude,latitude,town2Code\n"
                "13101001001001,1番,139.75,35.68,13101001001\n"
                "01101001001001,1番,141.35,43.06,01101001001\n");
    entry.close();
    zip.close();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

std::optional<QString> stored(QStringView key)
{
    return hv::SharedPreference::getString(key);
}

bool didSetupLocalDb()
{
    return hv::SharedPreference::getBool(Key::kDidSetupLocalDb);
}

template <class R>
qint64 countOf(const std::shared_ptr<hv::LocalDb> &db, const hv::Schema<R> &schema)
{
    return awaitTask(
        db->read([](hv::ReadTxn &txn, const hv::Schema<R> *s) { return txn.collection(*s).count(); }, &schema));
}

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
    hv::test::FakeClock _clock{QDateTime(QDate(2026, 12, 15), QTime(9, 30))};
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<Server> _server;
    std::unique_ptr<hv::test::ScriptedHttpServer> _files;
    std::unique_ptr<ProviderContainer> _container;
    hv::ProviderSubscription _listener; // keeps the notifier while the test runs, as the dialog does
    QList<SetupLocalDbState> _states;

    hv::SetupLocalDbNotifier &notifier() { return _container->notifier(hv::setupLocalDbProvider); }
    bool signedIn() { return _container->read(hv::sessionStateProvider) != nullptr; }
    bool shouldSetup() { return _container->read(hv::shouldSetupLocalDbProvider); }
    std::shared_ptr<hv::LocalDb> database() { return hv::test::awaitProvider(*_container, hv::isarProvider); }

    void makeContainer(std::vector<hv::ProviderOverride> extra = {})
    {
        std::vector<hv::ProviderOverride> overrides{
            hv::directoriesProvider.overrideWithValue(
                std::static_pointer_cast<const hv::Directories>(_app->directories())),
            hv::test::fakeOf<FakePrefectures>(hv::prefecturesRepositoryProvider),
            hv::test::fakeOf<FakeCities>(hv::citiesRepositoryProvider),
            hv::test::fakeOf<FakeTown1s>(hv::town1sRepositoryProvider),
            hv::test::fakeOf<FakeTown2s>(hv::town2sRepositoryProvider),
            hv::test::fakeOf<FakeSyncUrl>(hv::addressSyncurlRepositoryProvider),
            hv::test::fakeOf<FakeRendezvousPoints>(hv::rendezvousPointRepositoryProvider),
            hv::test::fakeOf<FakeFiles>(hv::rendezvousPointFilesRepositoryProvider),
            hv::test::fakeOf<FakeCautions>(hv::cautionRepositoryProvider),
            hv::test::fakeOf<FakeLocationGroups>(hv::locationGroupRepositoryProvider),
            hv::test::fakeOf<FakeLocations>(hv::locationRepositoryProvider),
            hv::test::fakeOf<FakeFlightMemos>(hv::flightMemosServiceProvider),
            hv::emergencyUsersServiceProvider.overrideWith(
                [](hv::Ref ref) { return std::make_shared<hv::EmergencyUsersService>(ref, &fetchUsers, &noHash); })};
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        _container = std::make_unique<ProviderContainer>(_clock, std::move(overrides),
                                                         [](int, const std::exception_ptr &) { return std::nullopt; });
        // As after an online sign-in of a company whose database was never filled.
        awaitTask(_container->notifier(hv::sessionStateProvider)
                      .login({.accessToken = u"tok"_s, .companyId = u"C001"_s, .userId = u"u1"_s}));
        _container->set(hv::shouldSetupLocalDbProvider, true);
        _states.clear();
        _listener = _container->listen(
            hv::setupLocalDbProvider,
            [this](const SetupLocalDbState &, const SetupLocalDbState &next) { _states.append(next); });
    }

private slots:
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
        _server->urlList = {QString(), _files->url(u"/files/block1s.zip"_s).toString()};
        makeContainer();
    }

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
        _server->town1NextPages = {99, 7, std::nullopt};
        // Rows of an earlier company, and a provider read before the fill.
        const std::shared_ptr<hv::LocalDb> db = database();
        awaitTask(db->write([](hv::WriteTxn &txn) {
            txn.collection(hv::cautionSchema())
                .put(std::make_shared<hv::Caution>(hv::Caution{.cautionId = 99, .cautionName = u"old"_s}));
        }));
        QCOMPARE(hv::test::awaitProvider(*_container, hv::cautionsProvider).size(), 1);
        // A block pass of the earlier data, pending at page 5.
        awaitTask(hv::SharedPreference::setInt(5));
        awaitTask(hv::SharedPreference::setString(Key::kBlock1LatestUpdatedAt, u"pinned"_s));

        awaitTask(notifier().setupLocalDb());

        QCOMPARE(_states.first(), SetupLocalDbState{.didSetupAddress = true});
        const SetupLocalDbState all{.didSetupAllData = true,
                                    .didSetupAddress = true,
                                    .didSetupRendezvousPoint = true,
                                    .didSetupFlightMemo = true,
                                    .didSetupCautions = true,
                                    .didSetupSettings = true};
        QCOMPARE(_states.size(), 6);
        QCOMPARE(_states.last(), all);
        QCOMPARE(_states.at(4), all.copyWith(&SetupLocalDbState::didSetupAllData, false));
        QVERIFY(didSetupLocalDb());
        QVERIFY(!shouldSetup());
        QVERIFY(signedIn());

        // Pages follow the counter until a page without nextPage.
        QCOMPARE(_server->town1Pages, (QList<qint64>{1, 2, 3}));
        QCOMPARE(_server->town2Pages, QList<qint64>{1});
        QCOMPARE(countOf(db, hv::town1Schema()), 3);
        QCOMPARE(countOf(db, hv::cautionSchema()), 1);
        QCOMPARE(countOf(db, hv::emergencyUserSchema()), 1);
        QCOMPARE(countOf(db, hv::locationGroupSchema()), 0);
        QCOMPARE(countOf(db, hv::locationSchema()), 1);
        QCOMPARE(countOf(db, hv::rendezvousPointSchema()), 1);
        QCOMPARE(countOf(db, hv::block1PartSchema<hv::Block1Partition::part1>()) +
                     countOf(db, hv::block1PartSchema<hv::Block1Partition::part2>()),
                 2);
        const QList<std::shared_ptr<hv::Caution>> cautions = hv::test::awaitProvider(*_container, hv::cautionsProvider);
        QCOMPARE(cautions.size(), 1);
        QCOMPARE(cautions.first()->cautionId, 3);

        const QList<std::pair<QStringView, QString>> keys{{Key::kLocalDbUpdatedAt, u"2026-12-15 09:30:00.000"_s},
                                                          {Key::kPrefectureUpdatedAt, u"p-time"_s},
                                                          {Key::kCityUpdatedAt, u""_s},
                                                          {Key::kBlock1UpdatedAt, u"2025-06-23 10:15:00.000"_s},
                                                          {Key::kTown2UpdatedAt, u"2025-06-23 10:15:00.000"_s},
                                                          {Key::kTown1UpdatedAt, u"2025-06-23 10:15:00.000"_s},
                                                          {Key::kRendezvousPointUpdatedAt, u"rp-time"_s},
                                                          {Key::kFlightMemosUpdatedAt, u""_s},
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
        _server->town1Hold = Gate();
        QCoro::Task<> fill = notifier().setupLocalDb();
        QTRY_COMPARE(_server->town1Pages.size(), 2);
        notifier().cancel();
        QVERIFY(!didSetupLocalDb());
        QVERIFY(shouldSetup());
        QTRY_VERIFY(!signedIn());

        _server->town1Hold.open();
        awaitTask(std::move(fill));
        QCOMPARE(_server->town1Pages, (QList<qint64>{1, 2}));
        QVERIFY(_server->town2Pages.isEmpty());
        QCOMPARE(countOf(database(), hv::town1Schema()), 2);
        QVERIFY(!_states.contains(SetupLocalDbState{}.copyWith(&SetupLocalDbState::didSetupAllData, true)));
        QVERIFY(!didSetupLocalDb());
    }

    // A failed parallel step lets the others end, then reports the first failure that occurred.
    void aFailedStepIsReportedAfterTheOthersEnd_data()
    {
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
        _server->flightMemoSynced = flightMemoSynced;
        _server->usersSynced = usersSynced;
        if (rendezvousPointsFail) {
            _server->rendezvousPointFailure = TransportErrorKind::badResponse;
            _server->rendezvousPointHold = Gate();
        }
        hv::test::DebugPrintCapture capture;
        QCoro::Task<> fill = notifier().setupLocalDb();
        if (rendezvousPointsFail) {
            // The offline-user step fails first: its failure is thrown right after its fetch.
            QTRY_COMPARE(_server->userFetches, 1);
            QTest::qWait(100);
            QCOMPARE(_server->rendezvousPointRequests, 1);
            _server->rendezvousPointHold.open();
        }
        awaitTask(std::move(fill));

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
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().endsWith(u"fetch diff error: "_s + logged), qPrintable(errors.first()));
        QVERIFY(!didSetupLocalDb());
        QVERIFY(shouldSetup());
    }

    void theAddressStepDecidesWhetherTheOthersRun_data()
    {
        QTest::addColumn<bool>("syncUrlFails");
        QTest::addColumn<QStringList>("urlList");
        QTest::addColumn<bool>("othersRun");
        QTest::newRow("no URL list") << true << QStringList() << false;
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
        QCOMPARE(_server->rendezvousPointRequests, othersRun ? 1 : 0);
        QCOMPARE(last.didSetupSettings, othersRun);
        QVERIFY(!last.didSetupAllData);
        QCOMPARE(capture.lines().filter(u"fetch diff error: failed: fetch block1s"_s).size(), othersRun ? 0 : 1);
        QVERIFY(!stored(Key::kBlock1UpdatedAt).has_value());
        QVERIFY(!didSetupLocalDb());
    }

    void aCancelledChangeListIsSkippedAndTheFillStillCompletes()
    {
        _server->cautionFailure = TransportErrorKind::cancelled;
        awaitTask(notifier().setupLocalDb());
        QCOMPARE(countOf(database(), hv::cautionSchema()), 0);
        QVERIFY(!stored(Key::kCautionUpdatedAt).has_value());
        QVERIFY(_states.last().didSetupCautions);
        QVERIFY(_states.last().didSetupAllData);
    }

    void aCancelAfterDisposalStopsTheRunWithoutEndingTheSession()
    {
        _server->rendezvousPointHold = Gate();
        awaitTask(hv::SharedPreference::setBool(Key::kDidSetupLocalDb, true)); // to see it go
        _container->set(hv::shouldSetupLocalDbProvider, false);
        QCoro::Task<> fill = notifier().setupLocalDb();
        QTRY_COMPARE(_server->rendezvousPointRequests, 1);
        const std::shared_ptr<hv::LocalDb> db = database();
        QCOMPARE(hv::test::awaitProvider(*_container, hv::rendezvousPointProvider).size(), 0); // read before the end

        QPointer<hv::SetupLocalDbNotifier> disposed(&notifier());
        _container->invalidate(hv::setupLocalDbProvider); // the old notifier goes on the next turn
        _states.clear();
        QVERIFY(disposed);
        disposed->cancel();
        QVERIFY(!didSetupLocalDb());
        QVERIFY(!shouldSetup());
        turns();
        QVERIFY(signedIn());

        _server->rendezvousPointHold.open();
        awaitTask(std::move(fill));
        QVERIFY(_states.isEmpty());
        QVERIFY(!didSetupLocalDb());
        // The run ended past its clear: the read providers show what it wrote.
        QCOMPARE(hv::test::awaitProvider(*_container, hv::rendezvousPointProvider).size(), 1);
    }

    void aDatabaseThatCannotOpenIsAnError()
    {
        _listener.close();
        makeContainer({hv::isarProvider.overrideWith([](hv::Ref) -> QCoro::Task<std::shared_ptr<hv::LocalDb>> {
            throw std::runtime_error("disk full");
            co_return std::shared_ptr<hv::LocalDb>();
        })});
        hv::test::DebugPrintCapture capture;
        awaitTask(notifier().setupLocalDb());
        QCOMPARE(_states, QList<SetupLocalDbState>{SetupLocalDbState{.hasError = true}});
        QCOMPARE(capture.lines().filter(u"fetch diff error: disk full"_s).size(), 1);
        QCOMPARE(_server->prefectureRequests, 0);
    }

    // The clear waits for a cancelled run of the previous sign-in and for a change-list pull in flight.
    void theClearWaitsForEarlierWriters()
    {
        _server->attachment = true;
        _server->attachmentHold = Gate();
        QCoro::Task<> first = notifier().setupLocalDb();
        QTRY_COMPARE(_server->downloads.size(), 1);
        notifier().cancel();
        QTRY_VERIFY(!signedIn());

        // A new sign-in and its dialog's fresh notifier.
        awaitTask(_container->notifier(hv::sessionStateProvider)
                      .login({.accessToken = u"tok2"_s, .companyId = u"C002"_s, .userId = u"u1"_s}));
        _container->invalidate(hv::setupLocalDbProvider);
        QCoro::Task<> second = notifier().setupLocalDb();
        turns();
        QCOMPARE(_server->prefectureRequests, 1);

        _server->attachmentHold.open();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(_server->prefectureRequests, 2);
        QVERIFY(_states.last().didSetupAllData);

        // A rendezvous-point pull holding its turn holds the next fill before its clear.
        const std::shared_ptr<hv::ChangeListGate> gate = _container->read(hv::changeListGateProvider);
        hv::ChangeListPull pull = awaitTask(gate->acquire(Key::kRendezvousPointUpdatedAt));
        _container->invalidate(hv::setupLocalDbProvider);
        QCoro::Task<> third = notifier().setupLocalDb();
        turns();
        QCOMPARE(_server->prefectureRequests, 2);
        awaitTask(pull.advance(u"pulled"_s));
        awaitTask(std::move(third));
        QCOMPARE(_server->prefectureRequests, 3);
        QCOMPARE(stored(Key::kRendezvousPointUpdatedAt), std::optional<QString>(u"rp-time"_s));
    }
};

QTEST_GUILESS_MAIN(TestSetupLocalDbNotifier)
#include "tst_setup_local_db_notifier.moc"
