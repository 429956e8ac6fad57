/*
 * Stands in for the server side of the local database fill: a set of fake repositories that answer
 * with small fixed records. They share one Server object, reached through a global pointer, which
 * holds both the test's settings (failures, holds, page order, deleted ids) and what the fakes
 * note down (request counts, pages, downloads). A test points `server` at its object first, then
 * gives the overrides from fakeServer() to its container. The fakes read the settings while a
 * request runs, so a change takes effect without rebuilding them.
 */
#include "setup_fill_fakes.h"

#include <memory>
#include <optional>

#include <QDir>
#include <QFile>

#include "common/constant/preference_key.h"
#include "model/local_db/emergency_users_service_provider.h"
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

using namespace Qt::StringLiterals;
using hv::Result;
using hv::Success;

namespace setup_fill_fakes {

// The fakes use this without a null check, so it must be set before the first request. A held
// request reads it again after it resumes, so the Server must also outlive all requests still
// waiting.
Server *server = nullptr;

namespace {

// Counts its requests and ignores the time it is asked from, so a second fill receives the same
// prefecture again.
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
        // The codes of the address fakes form a chain: prefecture 13, city 13101, town1 13101001
        // and town2 13101001001, each naming its parent's code.
        auto city = std::make_shared<hv::City>(hv::City{.cityCode = u"13101"_s, .prefectureCode = u"13"_s});
        co_return Success<hv::ApiCities>{{.cities = {{city}}}}; // no latestUpdatedAt: "" is stored
    }
};

// The diff request always fails, so rows at this level can come from this fake only through the
// paged request.
class FakeTown1s final : public hv::Town1sRepository
{
public:
    QCoro::Task<Result<hv::ApiTown1Diff>> fetchTown1sDiff(std::optional<QString>) override
    {
        co_return hv::test::transportFailure(TransportErrorKind::other);
    }
    QCoro::Task<Result<hv::ApiTown1>> fetchTown1s(qint64 page) override
    {
        // The page is noted before the hold, so a test can see that the request has arrived while
        // its answer is still outstanding.
        server->town1Pages.append(page);
        // Just the chosen page waits; the other pages are answered without touching the hold.
        if (page == server->holdTown1Page) {
            co_await server->town1Hold;
        }
        // The page number ends the code: page 1 gives 13101001 and page 2 gives 13101002. The
        // scheme suits single digits, as page 10 would make the code one character longer.
        auto town =
            std::make_shared<hv::Town1>(hv::Town1{.town1Code = u"1310100%1"_s.arg(page), .cityCode = u"13101"_s});
        // A code the store refuses is skipped; the rows beside it and the town2 level still go.
        auto refused = std::make_shared<hv::Town1>(hv::Town1{.town1Code = u"1310!00"_s, .cityCode = u"13101"_s});
        // Pages count from 1 and the entries from 0, so page 1 looks up entry 0. The test thus
        // decides which page follows which, and the order need not be ascending.
        const std::optional<qint64> next = server->town1NextPages.value(page - 1);
        // The refused row stands first, so a store that stopped at it would lose the good row too.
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
    // No next page is given, so this level ends after one page. Its row belongs to 13101001, the
    // town1 that page 1 of the fake above delivers.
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
    // This repository has no Result type, so a failure is shown by nullopt, which is distinct from
    // a successful answer with an empty list.
    QCoro::Task<std::optional<hv::ApiAdressSyncurl>> fetchSync() override
    {
        if (server->syncUrlFails) {
            co_return std::nullopt;
        }
        co_return hv::ApiAdressSyncurl{.urlList = server->urlList};
    }
};

// The request is counted first, then held, and the settings are read after the hold. A test can
// therefore wait for the count to rise, choose a failure, an attachment or deleted ids, and
// release the request with that outcome.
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
        // The file entry is what gives the point something to download; without it the point has
        // no reference files.
        if (server->attachment) {
            point.referenceFiles = QList<std::shared_ptr<hv::FileDetail>>{std::make_shared<hv::FileDetail>(
                hv::FileDetail{.fileId = u"f1"_s, .url = u"https://files.example/a.pdf"_s, .fileName = u"a.pdf"_s})};
        }
        co_return Success<hv::ApiRendezvousPoints>{
            {.rendezvousPoints = {{std::make_shared<hv::RendezvousPoint>(point)}},
             .deletedIds = server->deletedIds,
             .latestUpdatedAt = u"rp-time"_s}};
    }
};

// Fails on its own setting, so cautions can fail while the rendezvous points succeed. `deletedIds`
// however is shared: the points, the cautions and the locations all send the same ids.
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
        co_return Success<hv::ApiCautions>{
            {.cautions = {{caution}}, .deletedIds = server->deletedIds, .latestUpdatedAt = u"c-time"_s}};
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
        // A location with the fixed id 1; putting that id in `deletedIds` makes one answer both
        // deliver and delete it.
        auto base = std::make_shared<hv::Location>(hv::Location{.locationId = 1, .locationName = u"本部"_s});
        co_return Success<hv::ApiLocation>{
            {.locations = QList{base}, .deletedIds = server->deletedIds, .latestUpdatedAt = u"l-time"_s}};
    }
};

class FakeFiles final : public hv::RendezvousPointFilesRepository
{
public:
    // Both strings are taken by value, so they live in the coroutine and are still valid after the
    // hold. The url is noted before the wait, which lets a test see a download that has started
    // but not finished.
    QCoro::Task<void> fetchFiles(QString url, QString path) override
    {
        server->downloads.append(url);
        co_await server->attachmentHold;
        // Opening a file for writing does not create its folders, so they are made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            // The task has no result value to carry an error, so a failed write reaches the
            // awaiting caller as an exception.
            throw std::runtime_error("cannot write");
        }
        file.write("%PDF");
    }
};

QCoro::Task<Result<QList<std::shared_ptr<hv::EmergencyUser>>>> fetchUsers()
{
    // Failed fetches are counted too, so the count gives attempts, not successes.
    ++server->userFetches;
    if (!server->usersSynced) {
        co_return hv::test::transportFailure(TransportErrorKind::connectionError);
    }
    auto user = std::make_shared<hv::EmergencyUser>(
        hv::EmergencyUser{.userId = u"em1"_s, .companyId = u"C001"_s, .salt = u"s"_s, .passwordHash = u"h"_s});
    co_return Success<QList<std::shared_ptr<hv::EmergencyUser>>>{{user}};
}

// Joins the two strings in place of hashing them, so a test can work out the outcome by hand: "pw"
// with the salt "s" gives "pws".
QCoro::Task<QString> noHash(QString password, QString salt)
{
    co_return password + salt;
}

} // namespace

// The flight memo repository is the one entry that hands out an object owned by the Server, so
// `flightMemos` must be set before that provider is first read. The emergency users entry keeps
// the real service and replaces just its fetch and hash functions.
std::vector<hv::ProviderOverride> fakeServer()
{
    return {hv::test::fakeOf<FakePrefectures>(hv::prefecturesRepositoryProvider),
            hv::test::fakeOf<FakeCities>(hv::citiesRepositoryProvider),
            hv::test::fakeOf<FakeTown1s>(hv::town1sRepositoryProvider),
            hv::test::fakeOf<FakeTown2s>(hv::town2sRepositoryProvider),
            hv::test::fakeOf<FakeSyncUrl>(hv::addressSyncurlRepositoryProvider),
            hv::test::fakeOf<FakeRendezvousPoints>(hv::rendezvousPointRepositoryProvider),
            hv::test::fakeOf<FakeFiles>(hv::rendezvousPointFilesRepositoryProvider),
            hv::test::fakeOf<FakeCautions>(hv::cautionRepositoryProvider),
            hv::test::fakeOf<FakeLocationGroups>(hv::locationGroupRepositoryProvider),
            hv::test::fakeOf<FakeLocations>(hv::locationRepositoryProvider),
            hv::flightMemoRepositoryProvider.overrideWith(
                [](hv::Ref) -> std::shared_ptr<hv::FlightMemoRepository> { return server->flightMemos; }),
            hv::emergencyUsersServiceProvider.overrideWith(
                [](hv::Ref ref) { return std::make_shared<hv::EmergencyUsersService>(ref, &fetchUsers, &noHash); })};
}

} // namespace setup_fill_fakes
