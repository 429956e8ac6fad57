// The tile pre-fetch around a 25-entry flight memo against the development server: from the start of the
// pre-fetch until every distinct tile's file is on disk, against curl fetching the same URLs three at a time
// (the pre-fetch's share of the six download slots); the longest stall of the event loop from the start of a
// pre-fetch until its batch has finished, into an empty cache folder and again over the files it left, against
// one frame at 60 Hz; the longest stall of a cold pre-fetch while its tiles download from the development
// server and are written to disk, against the same frame; and how long a map load of 63 missing tiles takes when it is
// issued one second into a pre-fetch, against the same load on an idle queue. Each pass starts from an empty cache
// folder; medians of five passes after one warm-up.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGlobal>

#include "bench_support.h"
#include "model/entity/account_attribute.h"
#include "model/entity/operational_schemas.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/map_tile_prefetch.h"
#include "model/map/map_image_dictionary.h"
#include "model/map/map_painter_information.h"
#include "model/repository/map_repository.h"
#include "platform/http/server_origins.h"
#include "platform/system_clock.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"

using namespace Qt::StringLiterals;
using namespace hv;
using namespace hv::bench;

namespace {

constexpr int kPasses = 5;
constexpr int kDestinations = 24;
constexpr double kBaseLatitude = 35.36;
constexpr double kBaseLongitude = 138.72;
constexpr double kWidth = 1920;
constexpr double kHeight = 1080;
constexpr qint64 kBaseId = 1;
// One frame at 60 Hz: a stall shorter than this drops no frame.
constexpr double kFrameMs = 16.0;

double msSince(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

FlightMemo benchMemo()
{
    QList<Destination> destinations;
    for (int i = 1; i <= kDestinations; ++i) {
        destinations.append(Destination{.rendezvousPointName = u"P"_s + QString::number(i),
                                        .latitude = kBaseLatitude,
                                        .longitude = kBaseLongitude + 0.05 * i});
    }
    return FlightMemo{.flightMemoId = 1,
                      .location =
                          MemoLocation{.locationId = kBaseId, .latitude = kBaseLatitude, .longitude = kBaseLongitude},
                      .takeoffDate = QDate::currentDate().startOfDay(Qt::LocalTime),
                      .destinations = std::move(destinations)};
}

using TileKey = std::tuple<int, int, int>;

std::vector<MapTile> distinctTiles(const QList<MapTile> &tiles)
{
    std::set<TileKey> seen;
    std::vector<MapTile> result;
    for (const MapTile &tile : tiles) {
        if (seen.insert({tile.zoomLevel, tile.x, tile.y}).second) {
            result.push_back(tile);
        }
    }
    return result;
}

// The 63 tiles of a 1920 x 1080 map at zoom 13 far from the memo's area.
QList<MapTile> farMapTiles()
{
    MapPainterInformation viewport(43.06, 141.35);
    viewport.setDeviceSize(kWidth, kHeight);
    viewport.setLocation(43.06, 141.35, 4.0);
    return MapTilePrefetch::getMapTile(viewport, 13);
}

// Runs the event loop until the batch has finished.
void waitFinished(TileLoadBatch *batch)
{
    if (batch == nullptr) {
        fail(u"no batch"_s);
    }
    QEventLoop loop;
    QObject::connect(batch, &TileLoadBatch::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

// A fresh profile signed in as the demo user, its memo stored and the map page's viewport live.
struct Pass {
    test::AppFixture profile;
    SystemClock clock;
    std::unique_ptr<ProviderContainer> container;
    ProviderSubscription livePage;

    Pass(const DevServerProcess &server, const Auth &auth)
    {
        ServerOrigins::use(server.gateway, server.authServer);
        wait(completed(SharedPreference::login(auth)));
        wait(completed(TokenStorage::write(*auth.accessToken)));
        SharedPreference::saveAccountAttribute(
            AccountAttribute{.location = std::make_shared<Location>(Location{.locationId = kBaseId})});
        container = std::make_unique<ProviderContainer>(
            clock, std::vector{directoriesProvider.overrideWithValue(
                       std::static_pointer_cast<const Directories>(profile.directories()))});
        const std::shared_ptr<LocalDb> db = test::awaitProvider(*container, isarProvider);
        wait(completed(db->write([](WriteTxn &txn) { txn.collection(flightMemoSchema()).put(benchMemo()); })));
        livePage = container->listen(mapPainterInformationProvider, [](const auto &, const auto &) {});
        container->read(mapPainterInformationProvider)->setDeviceSize(kWidth, kHeight);
    }
    ~Pass()
    {
        tiles().dropWaitingLoads();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if (tiles().runningDownloadCount() == 0 && prefetch().currentBatch() == nullptr) {
                loop.quit();
            }
        });
        poll.start(5);
        loop.exec();
        livePage.close();
        container.reset();
    }
    Q_DISABLE_COPY_MOVE(Pass)

    MapImageDictionary &tiles() { return *container->read(mapImageDictionaryProvider); }
    MapTilePrefetch &prefetch() { return *container->read(mapTilePrefetchProvider); }
    void startPrefetch() { wait(completed(prefetch().fetchMapFromFlightMemo(container.get()))); }
};

struct ColdPass {
    double ms = 0.0;
    // The longest stalls: from the start of the pre-fetch into the empty folder until its whole list waits in
    // the download queue; of the whole of it, its downloads included; and of a second pre-fetch over the files
    // it left, until that batch has finished.
    double coldStartStallMs = 0.0;
    double coldStallMs = 0.0;
    double warmStallMs = 0.0;
    double startMs = 0.0;
};

// Runs the event loop until the cache has queued every list.
void waitQueued(Pass &pass)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&pass, &loop] {
        if (pass.tiles().preparingListCount() == 0) {
            loop.quit();
        }
    });
    poll.start(1);
    loop.exec();
}

// A pre-fetch into an empty folder, and a second one over its files.
ColdPass prefetchCold(const DevServerProcess &server, const Auth &auth, const std::vector<MapTile> &tiles)
{
    Pass pass(server, auth);
    StallMeter stalls;
    StallMeter startStalls;
    ColdPass result;
    QElapsedTimer timer;
    timer.start();
    stalls.start();
    startStalls.start();
    pass.startPrefetch();
    waitQueued(pass);
    result.coldStartStallMs = startStalls.stop();
    result.startMs = msSince(timer);
    waitFinished(pass.prefetch().currentBatch());
    result.coldStallMs = stalls.stop();
    result.ms = msSince(timer);
    for (const MapTile &tile : tiles) {
        if (!QFile::exists(pass.tiles().baseFolder() + u'/' + tile.path())) {
            fail(u"the pre-fetch left out "_s + tile.path());
        }
    }
    stalls.start();
    pass.startPrefetch();
    waitFinished(pass.prefetch().currentBatch());
    result.warmStallMs = stalls.stop();
    return result;
}

// The map's load of 63 missing tiles, issued one second into a pre-fetch or on an idle queue.
double mapLatency(const DevServerProcess &server, const Auth &auth, bool duringPrefetch)
{
    Pass pass(server, auth);
    if (duringPrefetch) {
        pass.startPrefetch();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<TileLoadBatch> batch = pass.tiles().loadMapTiles(farMapTiles());
    waitFinished(batch.get());
    return msSince(timer);
}

double curlBaseline(const DevServerProcess &server, const QString &headerFile, const std::vector<MapTile> &tiles)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(u"curl.config"_s);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(u"cannot write the curl config"_s);
    }
    ServerOrigins::use(server.gateway, server.authServer);
    for (const MapTile &tile : tiles) {
        const QString target = folder.filePath(tile.path());
        QDir().mkpath(QFileInfo(target).path());
        file.write("url = \"" + mapTileUrl(tile.zoomLevel, tile.x, tile.y).toUtf8() + "\"\noutput = \"" +
                   target.toUtf8() + "\"\n");
    }
    file.close();
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    curl.start(u"curl"_s, {u"--silent"_s, u"--no-progress-meter"_s, u"--fail"_s, u"--parallel"_s, u"--parallel-max"_s,
                           u"3"_s, u"-H"_s, u"@"_s + headerFile, u"-K"_s, config});
    if (!curl.waitForFinished(600000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0) {
        fail(u"curl failed"_s);
    }
    return msSince(timer);
}

// One warm-up, then the median of kPasses.
double medianOf(const std::function<double()> &pass)
{
    pass();
    std::vector<double> values;
    for (int i = 0; i < kPasses; ++i) {
        values.push_back(pass());
    }
    return median(values);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir work;
    if (!work.isValid()) {
        fail(u"cannot create a work folder"_s);
    }
    DevServerProcess server({u"--tile-style"_s, u"coded"_s});
    ServerOrigins::use(server.gateway, server.authServer);
    const std::shared_ptr<const Auth> session = login();
    Auth auth = *session;
    const dev::DemoAccount account = dev::DevServer::demoAccount();
    auth.companyId = account.companyId;
    auth.userId = account.userId;
    auth.role = account.role;
    const QString headerFile = work.filePath(u"headers"_s);
    writeBearerHeaderFile(headerFile, auth.accessToken->toUtf8());

    MapPainterInformation viewport;
    viewport.setDeviceSize(kWidth, kHeight);
    const QList<MapTile> list = MapTilePrefetch::flightMemoTiles(viewport, benchMemo(), viewport.maxScale());
    const std::vector<MapTile> tiles = distinctTiles(list);
    std::printf("memo: %d points, %lld list entries, %zu distinct tiles\n", kDestinations + 1,
                static_cast<long long>(list.size()), tiles.size());
    std::fflush(stdout);

    prefetchCold(server, auth, tiles);
    std::vector<double> coldMs;
    std::vector<double> startMs;
    std::vector<double> coldStartStallMs;
    std::vector<double> coldStallMs;
    std::vector<double> warmStallMs;
    for (int i = 0; i < kPasses; ++i) {
        const ColdPass pass = prefetchCold(server, auth, tiles);
        coldMs.push_back(pass.ms);
        startMs.push_back(pass.startMs);
        coldStartStallMs.push_back(pass.coldStartStallMs);
        coldStallMs.push_back(pass.coldStallMs);
        warmStallMs.push_back(pass.warmStallMs);
    }
    // The start: of a pre-fetch into an empty folder until its list is queued, and the whole of one over
    // fresh files.
    const double stallProject = std::max(median(coldStartStallMs), median(warmStallMs));
    std::printf("start into an empty folder: %.1fms until the list is queued, longest stall %.1fms; with its "
                "downloads: longest stall %.1fms\n",
                median(startMs), median(coldStartStallMs), median(coldStallMs));
    std::printf("over its files: longest stall %.1fms\n", median(warmStallMs));
    std::printf("bench: prefetch-ui-stall project=%.1fms baseline=%.0fms ratio=%.2f\n", stallProject, kFrameMs,
                stallProject / kFrameMs);
    const double downloadStall = median(coldStallMs);
    std::printf("bench: prefetch-download-stall project=%.1fms baseline=%.0fms ratio=%.2f\n", downloadStall, kFrameMs,
                downloadStall / kFrameMs);
    std::fflush(stdout);
    // The stall alone, for a quick look: the other figures take minutes more.
    if (application.arguments().contains(u"--ui-stall"_s)) {
        return 0;
    }

    const double coldProject = median(coldMs);
    const double coldBaseline = medianOf([&] { return curlBaseline(server, headerFile, tiles); });
    const double latencyProject = medianOf([&] { return mapLatency(server, auth, true); });
    const double latencyBaseline = medianOf([&] { return mapLatency(server, auth, false); });
    std::printf("bench: prefetch-cold project=%.1fms baseline=%.1fms ratio=%.2f\n", coldProject, coldBaseline,
                coldProject / coldBaseline);
    std::printf("bench: prefetch-map-latency project=%.1fms baseline=%.1fms ratio=%.2f\n", latencyProject,
                latencyBaseline, latencyProject / latencyBaseline);
    return 0;
}
