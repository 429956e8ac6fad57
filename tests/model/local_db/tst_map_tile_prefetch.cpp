#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include "http_server_core.h"
#include "model/api/file_download.h"
#include "model/entity/account_attribute.h"
#include "model/local_db/flight_memos_service.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/map_tile_prefetch.h"
#include "model/map/map_image_dictionary.h"
#include "model/map/map_painter_information.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/http_test_helpers.h"
#include "support/map_tile_files.h"
#include "support/printable.h"

using namespace Qt::StringLiterals;
using namespace hv;
using namespace hv::test;

namespace {

// Every wait of these tests ends long before this, or the case fails.
constexpr int kWaitLimitMs = 60000;
constexpr qint64 kBaseId = 7;
constexpr double kMaxScale = 64.0;

using TileKey = std::tuple<int, int, int>;

struct GeoPoint {
    double latitude = 0.0;
    double longitude = 0.0;
};

TileKey keyOf(const MapTile &tile)
{
    return {tile.zoomLevel, tile.x, tile.y};
}

std::set<TileKey> distinct(const QList<MapTile> &tiles)
{
    std::set<TileKey> keys;
    for (const MapTile &tile : tiles) {
        keys.insert(keyOf(tile));
    }
    return keys;
}

// A tile server on 127.0.0.1: answers each tile request with the tile's coded PNG, at once (on the next turn)
// or, while held, when the test lets it; records the requests and the most that waited for an answer at once.
class TileServer final
{
public:
    TileServer() : _core([this](const dev::HttpRequestRecord &request) { return received(request); })
    {
        _core.listen();
    }

    [[nodiscard]] QString origin() const { return u"http://127.0.0.1:"_s + QString::number(_core.port()); }
    [[nodiscard]] const QList<MapTile> &requested() const { return _requested; }
    [[nodiscard]] int waiting() const { return static_cast<int>(_waiting.size()); }
    [[nodiscard]] int mostWaiting() const { return _mostWaiting; }

    void hold() { _held = true; }
    // Answers what waits and, from now on, every request as it comes.
    void answerAll()
    {
        _held = false;
        answer(std::numeric_limits<int>::max());
    }
    // Answers the oldest waiting requests.
    void answer(int count)
    {
        while (count-- > 0 && !_waiting.empty()) {
            const auto [promise, tile] = _waiting.front();
            _waiting.pop_front();
            promise->addResult(dev::ReplyScript::text(200, codedTilePng(tile), "image/png"));
            promise->finish();
        }
    }

private:
    dev::ReplyScript received(const dev::HttpRequestRecord &request)
    {
        // .../EPSG4612/z/x/y.png
        const QList<QByteArray> parts = request.path.chopped(4).split('/');
        const MapTile tile{.x = parts.at(parts.size() - 2).toInt(),
                           .y = parts.last().toInt(),
                           .zoomLevel = parts.at(parts.size() - 3).toInt()};
        _requested.append(tile);
        auto promise = std::make_shared<QPromise<dev::ReplyScript>>();
        promise->start();
        dev::ReplyScript script;
        script.later = std::make_shared<QFuture<dev::ReplyScript>>(promise->future());
        _waiting.emplace_back(promise, tile);
        _mostWaiting = std::max(_mostWaiting, waiting());
        if (!_held) {
            QMetaObject::invokeMethod(
                &_core, [this] { answer(_held ? 0 : std::numeric_limits<int>::max()); }, Qt::QueuedConnection);
        }
        return script;
    }

    dev::HttpServerCore _core;
    bool _held = false;
    std::deque<std::pair<std::shared_ptr<QPromise<dev::ReplyScript>>, MapTile>> _waiting;
    QList<MapTile> _requested;
    int _mostWaiting = 0;
};

// The reads of the stored memos: held until the test opens the gate, then counted as they return.
struct MemoReads {
    Gate gate;
    int done = 0;
};

class HeldFlightMemos final : public FlightMemosService
{
public:
    HeldFlightMemos(Ref ref, MemoReads &reads) : FlightMemosService(std::move(ref)), _reads(reads) {}

    QCoro::Task<ApiFlightMemos> fetch(qint64 locationId) override
    {
        co_await _reads.gate;
        QCoro::Task<ApiFlightMemos> stored = FlightMemosService::fetch(locationId);
        ApiFlightMemos memos = co_await stored;
        ++_reads.done;
        co_return memos;
    }

private:
    MemoReads &_reads;
};

// Holds every thread of the global pool, where the pre-fetch builds its list, until released or destroyed.
class HeldGlobalPool final
{
public:
    HeldGlobalPool() : _threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < _threads; ++i) {
            QThreadPool::globalInstance()->start([this] { _release.acquire(); });
        }
    }
    ~HeldGlobalPool() { release(); }
    Q_DISABLE_COPY_MOVE(HeldGlobalPool)

    void release()
    {
        _release.release(std::exchange(_threads, 0));
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    int _threads;
    QSemaphore _release;
};

Destination destination(double latitude, double longitude)
{
    return Destination{.rendezvousPointName = u"P"_s, .latitude = latitude, .longitude = longitude};
}

FlightMemo memoOn(QDate day, double latitude, double longitude, QList<Destination> destinations)
{
    return FlightMemo{.flightMemoId = 1,
                      .location = MemoLocation{.locationId = kBaseId, .latitude = latitude, .longitude = longitude},
                      .takeoffDate = day.startOfDay(Qt::LocalTime),
                      .destinations = std::move(destinations)};
}

// Today's memo of the tests: the base and two destinations a few kilometres apart.
FlightMemo todaysMemo(QDate today)
{
    return memoOn(today, 35.36, 138.72, {destination(35.40, 138.80), destination(35.30, 138.65)});
}

QStringList pathsOf(const std::set<TileKey> &keys)
{
    QStringList paths;
    for (const auto &[zoomLevel, x, y] : keys) {
        paths.append(MapTile{.x = x, .y = y, .zoomLevel = zoomLevel}.path());
    }
    paths.sort();
    return paths;
}

} // namespace

class MapTilePrefetchTest final : public QObject
{
    Q_OBJECT

private:
    std::optional<AppFixture> _app;
    std::unique_ptr<TileServer> _server;
    std::unique_ptr<FakeClock> _clock;
    std::unique_ptr<ProviderContainer> _container;
    ProviderSubscription _livePage;

    QDate today() const { return _clock->now().date(); }

    void storeMemos(QList<FlightMemo> memos)
    {
        const std::shared_ptr<LocalDb> db = awaitProvider(*_container, isarProvider);
        awaitTask(db->write(
            [](WriteTxn &txn, QList<FlightMemo> all) {
                auto collection = txn.collection(flightMemoSchema());
                collection.clear();
                collection.putAll(all);
            },
            std::move(memos)));
    }

    // The map page's viewport, kept while the page would be open.
    void openPage(double width, double height)
    {
        _livePage = _container->listen(mapPainterInformationProvider, [](const auto &, const auto &) {});
        _container->read(mapPainterInformationProvider)->setDeviceSize(width, height);
    }

    // The list the pre-fetch of the memo builds for a display of that size.
    static QList<MapTile> expectedTiles(const FlightMemo &memo, double width, double height)
    {
        MapPainterInformation viewport;
        viewport.setDeviceSize(width, height);
        return MapTilePrefetch::flightMemoTiles(viewport, memo, kMaxScale);
    }

    // The container's tile cache and pre-fetch.
    MapImageDictionary &cache() { return *_container->read(mapImageDictionaryProvider); }
    MapTilePrefetch &prefetcher() { return *_container->read(mapTilePrefetchProvider); }

    void prefetch() { awaitTask(prefetcher().fetchMapFromFlightMemo(_container.get())); }

    // A new container whose memo reads wait for the test, today's memo stored, the page open, signed in.
    void signInWithHeldReads(MemoReads &reads)
    {
        _container = std::make_unique<ProviderContainer>(
            *_clock, std::vector{directoriesProvider.overrideWithValue(
                                     std::static_pointer_cast<const Directories>(_app->directories())),
                                 flightMemosServiceProvider.overrideWith([&reads](Ref ref) {
                                     return std::shared_ptr<FlightMemosService>(
                                         std::make_shared<HeldFlightMemos>(std::move(ref), reads));
                                 })});
        storeMemos({todaysMemo(today())});
        openPage(1920, 1080);
        awaitTask(_container->notifier(sessionStateProvider)
                      .login({.accessToken = u"tile-token"_s, .companyId = u"C1"_s, .userId = u"pilot"_s}),
                  kTaskLimit);
    }

    [[nodiscard]] bool waitForPrefetchEnd()
    {
        return QTest::qWaitFor([this] { return prefetcher().currentBatch() == nullptr; }, kWaitLimitMs);
    }

private slots:
    void initTestCase()
    {
        // An unknown zone runs silently as UTC, and then both entries would test the same thing.
        QVERIFY2(QDate(2026, 1, 15).startOfDay(Qt::LocalTime).offsetFromUtc() != 0, qgetenv("TZ").constData());
    }

    void init()
    {
        _app.emplace();
        _server = std::make_unique<TileServer>();
        AppFixture::useServers(_server->origin(), _server->origin());
        AppFixture::useDownloadLimits({kPatientLimits, kPatientLimits});
        awaitTask(
            SharedPreference::login(
                Auth{.accessToken = u"tile-token"_s, .companyId = u"C1"_s, .userId = u"pilot"_s, .role = u"heli_cs"_s}),
            kTaskLimit);
        awaitTask(TokenStorage::write(u"tile-token"_s), kTaskLimit);
        SharedPreference::saveAccountAttribute(
            AccountAttribute{.location = std::make_shared<Location>(Location{.locationId = kBaseId})});
        // The clock reads the real time, so the files the downloads write are fresh by it.
        _clock = std::make_unique<FakeClock>(QDateTime::currentDateTime());
        _container = std::make_unique<ProviderContainer>(
            *_clock, std::vector{directoriesProvider.overrideWithValue(
                         std::static_pointer_cast<const Directories>(_app->directories()))});
        storeMemos({todaysMemo(today())});
    }

    void cleanup()
    {
        _server->answerAll();
        cache().dropWaitingLoads();
        QVERIFY(QTest::qWaitFor([this] { return cache().runningDownloadCount() == 0; }, kWaitLimitMs));
        QVERIFY(waitForPrefetchEnd());
        _livePage.close();
        _container.reset();
        _clock.reset();
        _server.reset();
        _app.reset();
    }

    // A logout while the memos are read, or while the list is built on a worker, starts no download.
    void aLogoutDuringTheRunStartsNothing_data()
    {
        QTest::addColumn<bool>("duringBuild");
        QTest::newRow("during the read") << false;
        QTest::newRow("during the build") << true;
    }
    void aLogoutDuringTheRunStartsNothing()
    {
        QFETCH(bool, duringBuild);
        MemoReads reads;
        signInWithHeldReads(reads);
        HeldGlobalPool pool;
        QCoro::Task<> running = prefetcher().fetchMapFromFlightMemo(_container.get());
        if (duringBuild) {
            // The read has returned, so the run waits for its list on the held pool.
            reads.gate.open();
            QVERIFY(QTest::qWaitFor([&reads] { return reads.done == 1; }, kWaitLimitMs));
        }
        awaitTask(_container->notifier(sessionStateProvider).logout(), kTaskLimit);
        reads.gate.open();
        pool.release();
        awaitTask(std::move(running), kTaskLimit);
        QCOMPARE(reads.done, 1);
        QCOMPARE(prefetcher().currentBatch(), nullptr);
        QCOMPARE(cache().loadCallCount(), std::uint64_t{0});
        QTest::qWait(50);
        QCOMPARE(_server->requested().size(), 0);
    }

    // Of two runs waiting for their reads, only the newer one starts loads: the older one, resuming first,
    // must not queue a list the newer one then drops.
    void onlyTheNewestRunStartsLoads()
    {
        MemoReads reads;
        signInWithHeldReads(reads);
        QCoro::Task<> older = prefetcher().fetchMapFromFlightMemo(_container.get());
        QCoro::Task<> newer = prefetcher().fetchMapFromFlightMemo(_container.get());
        reads.gate.open();
        awaitTask(std::move(older), kTaskLimit);
        awaitTask(std::move(newer), kTaskLimit);
        QCOMPARE(reads.done, 2);
        QCOMPARE(cache().loadCallCount(), std::uint64_t{1});
        QVERIFY(prefetcher().currentBatch() != nullptr);
    }

    // Levels 17 down to 10, for each level the base and then the destinations, each the visible range of
    // the display with x in the outer order; a point the projection cannot place is left out.
    void buildsTheListLevelByLevel_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("thirdLatitude");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("1920 x 1080") << 1920.0 << 1080.0 << 35.30 << 3 << 9 << 7;
        QTest::newRow("no display size yet") << 0.0 << 0.0 << 35.30 << 3 << 3 << 3;
        QTest::newRow("destination at latitude 90") << 1920.0 << 1080.0 << 90.0 << 2 << 9 << 7;
        QTest::newRow("destination beyond the tile rows") << 1920.0 << 1080.0 << -85.06 << 2 << 9 << 7;
        QTest::newRow("destination without a number") << 1920.0 << 1080.0 << nan << 2 << 9 << 7;
    }
    void buildsTheListLevelByLevel()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, thirdLatitude);
        QFETCH(int, points);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const FlightMemo memo =
            memoOn(today(), 35.36, 138.72, {destination(35.40, 138.80), destination(thirdLatitude, 138.65)});
        MapPainterInformation viewport;
        viewport.setDeviceSize(width, height);
        const QList<MapTile> tiles = MapTilePrefetch::flightMemoTiles(viewport, memo, kMaxScale);

        const int perPoint = columns * rows;
        QCOMPARE(tiles.size(), 8 * points * perPoint);
        for (qsizetype block = 0; block < tiles.size() / perPoint; ++block) {
            const QList<MapTile> range = tiles.mid(block * perPoint, perPoint);
            const int level = 17 - static_cast<int>(block / points);
            for (int i = 0; i < perPoint; ++i) {
                const MapTile &tile = range.at(i);
                QCOMPARE(tile.zoomLevel, level);
                QCOMPARE(tile.x, range.first().x + i / rows);
                QCOMPARE(tile.y, range.first().y + i % rows);
                QCOMPARE(std::make_tuple(tile.width, tile.height, tile.displayScale, tile.offsetX, tile.offsetY),
                         std::make_tuple(256, 256, 1.0, 0.0, 0.0));
            }
            // The point's own tile lies in the middle of its range.
            const GeoPoint point = block % points == 0   ? GeoPoint{35.36, 138.72}
                                   : block % points == 1 ? GeoPoint{35.40, 138.80}
                                                         : GeoPoint{thirdLatitude, 138.65};
            const MapTile &middle = range.at(perPoint / 2);
            QCOMPARE(middle.x,
                     static_cast<int>(MapPainterInformation::pixelXOfLongitude(point.longitude, level) / 256));
            QCOMPARE(middle.y, static_cast<int>(MapPainterInformation::pixelYOfLatitude(point.latitude, level) / 256));
        }
        // The last level is drawn at scale 0.5.
        QCOMPARE(viewport.scale(), 0.5);
        QCOMPARE(viewport.zoomLevel(), 10);
    }

    // Each distinct tile of the list is downloaded once, into its file, at most three at once, and none of
    // them is decoded into memory.
    void downloadsEachDistinctTileOnce_data()
    {
        QTest::addColumn<bool>("pageOpen");
        QTest::addColumn<int>("entries");

        QTest::newRow("live viewport 1920 x 1080") << true << 1512;
        QTest::newRow("no map page ever built") << false << 216;
    }
    void downloadsEachDistinctTileOnce()
    {
        QFETCH(bool, pageOpen);
        QFETCH(int, entries);
        if (pageOpen) {
            openPage(1920, 1080);
        }
        const QList<MapTile> expected = expectedTiles(todaysMemo(today()), pageOpen ? 1920 : 0, pageOpen ? 1080 : 0);
        QCOMPARE(expected.size(), entries);

        prefetch();
        QVERIFY(waitForPrefetchEnd());
        QCOMPARE(_server->requested().size(), static_cast<qsizetype>(distinct(expected).size()));
        QCOMPARE(distinct(_server->requested()), distinct(expected));
        QVERIFY2(_server->mostWaiting() <= 3, QByteArray::number(_server->mostWaiting()).constData());
        QCOMPARE(tileFiles(cache().baseFolder()), pathsOf(distinct(expected)));
        QCOMPARE(cache().memoryTileCount(), 0);
    }

    void loadsNothingWithoutTodaysMemoOrBase_data()
    {
        QTest::addColumn<QString>("situation");

        QTest::newRow("only yesterday's memo") << u"yesterday"_s;
        QTest::newRow("memo of another base") << u"other base"_s;
        QTest::newRow("user without a base") << u"no base"_s;
        QTest::newRow("nobody signed in") << u"signed out"_s;
    }
    void loadsNothingWithoutTodaysMemoOrBase()
    {
        QFETCH(QString, situation);
        if (situation == u"yesterday") {
            storeMemos({memoOn(today().addDays(-1), 35.36, 138.72, {})});
        } else if (situation == u"other base") {
            FlightMemo memo = todaysMemo(today());
            memo.location.locationId = kBaseId + 1;
            storeMemos({memo});
        } else if (situation == u"no base") {
            SharedPreference::saveAccountAttribute(AccountAttribute{.accountAttributeId = 3});
        } else {
            awaitTask(_container->notifier(sessionStateProvider).logout(), kTaskLimit);
        }
        prefetch();
        QVERIFY(prefetcher().currentBatch() == nullptr);
        QCOMPARE(cache().loadCallCount(), std::uint64_t{0});
        QVERIFY(_server->requested().isEmpty());
    }

    // The map's tiles go out before the rest of a pre-fetch that waits.
    void mapLoadsOvertakeThePrefetch()
    {
        openPage(1920, 1080);
        _server->hold();
        prefetch();
        QVERIFY(QTest::qWaitFor([this] { return _server->waiting() == 3; }, kWaitLimitMs));
        QVERIFY(QTest::qWaitFor([this] { return cache().waitingDownloadCount() >= 200; }, kWaitLimitMs));
        const qsizetype before = _server->requested().size();

        QList<MapTile> map;
        for (int x = 0; x < 10; ++x) {
            map.append(MapTile{.x = 100 + x, .y = 100, .zoomLevel = 13});
        }
        const std::unique_ptr<TileLoadBatch> onScreen = cache().loadMapTiles(map);
        bool mapDone = false;
        connect(onScreen.get(), &TileLoadBatch::finished, this, [&mapDone] { mapDone = true; });
        // The map takes the three free slots; its other seven wait ahead of the pre-fetch.
        QVERIFY(QTest::qWaitFor([this] { return _server->waiting() == 6; }, kWaitLimitMs));
        _server->answerAll();
        QVERIFY(QTest::qWaitFor([&mapDone] { return mapDone; }, kWaitLimitMs));
        QCOMPARE(distinct(_server->requested().mid(before, map.size())), distinct(map));
        for (const MapTile &tile : map) {
            QVERIFY(cache().image(tile) != nullptr);
        }
    }

    // After a logout no tile is requested: the queued ones are dropped, the ones under way end in whole
    // files, and no file is left half written.
    void logoutDropsQueuedDownloads()
    {
        openPage(1920, 1080);
        _server->hold();
        prefetch();
        QVERIFY(QTest::qWaitFor([this] { return _server->waiting() == 3; }, kWaitLimitMs));
        _server->answer(3);
        QVERIFY(QTest::qWaitFor([this] { return _server->requested().size() == 6 && _server->waiting() == 3; },
                                kWaitLimitMs));
        awaitTask(_container->notifier(sessionStateProvider).logout(), kTaskLimit);
        const QList<MapTile> requested = _server->requested();

        _server->answerAll();
        QVERIFY(waitForPrefetchEnd());
        QCOMPARE(_server->requested(), requested);
        QCOMPARE(tileFiles(cache().baseFolder()), pathsOf(distinct(requested)));
        for (const MapTile &tile : requested) {
            QCOMPARE(readFile(cache().baseFolder() + u'/' + tile.path()), codedTilePng(tile));
        }
    }

    // Tiles in memory are answered at once and stay there; the pre-fetch adds files only.
    void keepsTheMapsTilesInMemory()
    {
        const QList<MapTile> expected = expectedTiles(todaysMemo(today()), 0, 0);
        const QList<MapTile> shown = expected.mid(0, 9);
        const std::unique_ptr<TileLoadBatch> onScreen = cache().loadMapTiles(shown);
        bool shownDone = false;
        connect(onScreen.get(), &TileLoadBatch::finished, this, [&shownDone] { shownDone = true; });
        QVERIFY(QTest::qWaitFor([&shownDone] { return shownDone; }, kWaitLimitMs));
        QCOMPARE(cache().memoryTileCount(), 9);

        prefetch();
        QVERIFY(waitForPrefetchEnd());
        QCOMPARE(_server->requested().size(), static_cast<qsizetype>(distinct(expected).size()));
        QCOMPARE(distinct(_server->requested()), distinct(expected));
        QCOMPARE(cache().memoryTileCount(), 9);
        for (const MapTile &tile : shown) {
            QVERIFY(cache().image(tile) != nullptr);
        }
    }

    // A new pre-fetch drops what the previous one still had queued.
    void newPrefetchDropsTheQueuedRest()
    {
        openPage(1920, 1080);
        _server->hold();
        prefetch();
        QVERIFY(QTest::qWaitFor([this] { return _server->waiting() == 3; }, kWaitLimitMs));
        const QList<MapTile> first = expectedTiles(todaysMemo(today()), 1920, 1080);

        // Today's memo now flies elsewhere, and the map page is closed.
        const FlightMemo moved = memoOn(today(), 43.06, 141.35, {});
        storeMemos({moved});
        _livePage.close();
        QVERIFY(QTest::qWaitFor([this] { return _container->read(mapPainterInformationProvider)->displayWidth() == 0; },
                                kWaitLimitMs));
        prefetch();
        _server->answerAll();
        QVERIFY(waitForPrefetchEnd());
        const QList<MapTile> second = expectedTiles(moved, 0, 0);
        const std::set<TileKey> secondKeys = distinct(second);
        const auto ofFirstOnly = std::count_if(_server->requested().cbegin(), _server->requested().cend(),
                                               [&](const MapTile &tile) { return !secondKeys.contains(keyOf(tile)); });
        QCOMPARE(static_cast<int>(ofFirstOnly), 3);
        QVERIFY(distinct(first).size() > 3U);
        QCOMPARE(_server->requested().size(), static_cast<qsizetype>(secondKeys.size() + 3));
        QCOMPARE(distinct(_server->requested().mid(3)), secondKeys);
    }
};

QTEST_GUILESS_MAIN(MapTilePrefetchTest)
#include "tst_map_tile_prefetch.moc"
