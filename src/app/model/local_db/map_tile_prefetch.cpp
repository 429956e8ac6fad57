#include "model/local_db/map_tile_prefetch.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <QFuture>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "common/util/log.h"
#include "model/entity/api_flight_memos.h"
#include "model/local_db/flight_memos_service.h"
#include "model/map/map_image_dictionary.h"
#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

struct GeoPoint {
    double latitude = 0.0;
    double longitude = 0.0;
};

// Memo coordinates come from the server: at ±90° the pixel is infinite, and a NaN would leave the viewport
// where the previous point put it.
bool isPlaceable(const GeoPoint &point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) &&
           std::abs(point.latitude) <= MapPainterInformation::kMaxLatitude && std::abs(point.longitude) <= 180.0;
}

QList<GeoPoint> pointsOf(const FlightMemo &memo)
{
    QList<GeoPoint> points{{memo.location.latitude, memo.location.longitude}};
    for (const Destination &destination : memo.destinations) {
        points.append({destination.latitude, destination.longitude});
    }
    return points;
}

// The list and the private viewport as the list left it.
struct PrefetchList {
    MapPainterInformation viewport;
    QList<MapTile> tiles;
};

// On a worker: thousands of tiles for a full memo, too many to list on the UI thread.
PrefetchList buildList(MapPainterInformation viewport, FlightMemo memo, double maxScale)
{
    QList<MapTile> tiles = MapTilePrefetch::flightMemoTiles(viewport, memo, maxScale);
    return {std::move(viewport), std::move(tiles)};
}

} // namespace

QList<MapTile> MapTilePrefetch::getMapTile(const MapPainterInformation &information, int zoomLevel)
{
    QList<MapTile> tiles;
    for (int x = information.tileStartX(); x <= information.tileEndX(); ++x) {
        for (int y = information.tileStartY(); y <= information.tileEndY(); ++y) {
            if (const std::optional<MapTile> tile = MapTile{.x = x, .y = y, .zoomLevel = zoomLevel}.onGrid()) {
                tiles.append(*tile);
            }
        }
    }
    return tiles;
}

QList<MapTile> MapTilePrefetch::flightMemoTiles(MapPainterInformation &viewport, const FlightMemo &memo,
                                                double maxScale)
{
    QList<GeoPoint> points;
    for (const GeoPoint &point : pointsOf(memo)) {
        if (isPlaceable(point)) {
            points.append(point);
        } else {
            log.debug(u"map pre-fetch skips a point off the map: "_s + QString::number(point.latitude) + u", "_s +
                      QString::number(point.longitude));
        }
    }
    QList<MapTile> tiles;
    for (int level = kTopZoomLevel; level >= kBottomZoomLevel; --level) {
        const double scale = std::ldexp(maxScale, level - kTopZoomLevel);
        for (const GeoPoint &point : points) {
            viewport.setLocation(point.latitude, point.longitude, scale);
            tiles.append(getMapTile(viewport, level));
        }
    }
    return tiles;
}

MapTilePrefetch::MapTilePrefetch(std::shared_ptr<MapImageDictionary> tiles) : _tiles(std::move(tiles)) {}

MapTilePrefetch::~MapTilePrefetch() = default;

QCoro::Task<> MapTilePrefetch::fetchMapFromFlightMemo(QPointer<ProviderContainer> container)
{
    return fetch(shared_from_this(), std::move(container));
}

QCoro::Task<> MapTilePrefetch::fetch(std::shared_ptr<MapTilePrefetch> self, QPointer<ProviderContainer> container)
{
    if (!container) {
        co_return;
    }
    // A newer run replaces this one; a run that resumes after it must not drop the newer one's loads.
    const std::uint64_t run = ++self->_runs;
    // The signed-in user's base, as the user's account attribute names it.
    const std::shared_ptr<const Auth> session = container->read(sessionStateProvider);
    const std::shared_ptr<Location> base = session ? SharedPreference::getLocation() : nullptr;
    if (!base) {
        co_return;
    }
    // Held for the whole call: the provider disposes the service with its last user.
    const std::shared_ptr<FlightMemosService> service = container->read(flightMemosServiceProvider);
    const ApiFlightMemos memos = co_await service->fetch(base->locationId);
    // A logout (or another sign-in) while the memos were read ends this run: its tiles are no one's now.
    if (!self->isCurrent(run, container, session)) {
        co_return;
    }
    const std::optional<FlightMemo> today = memos.currentFlightMemo(container->clock());

    // Read, not watched: without a map page this is a fresh 0 x 0 viewport, which yields the smallest range.
    const std::shared_ptr<MapPainterInformation> live = container->read(mapPainterInformationProvider);
    MapPainterInformation viewport;
    viewport.setMapType();
    viewport.setDeviceSize(live->displayWidth(), live->displayHeight());
    if (!today) {
        co_return;
    }
    QFuture<PrefetchList> building = QtConcurrent::run(&buildList, viewport, *today, live->maxScale());
    PrefetchList list = co_await building;
    if (!self->isCurrent(run, container, session)) {
        co_return;
    }
    self->startLoads(list.viewport, std::move(list.tiles));
}

bool MapTilePrefetch::isCurrent(std::uint64_t run, const QPointer<ProviderContainer> &container,
                                const std::shared_ptr<const Auth> &session) const
{
    return run == _runs && container && container->read(sessionStateProvider) == session;
}

void MapTilePrefetch::startLoads(const MapPainterInformation &viewport, QList<MapTile> tiles)
{
    _batch.reset();
    _tiles->dropWaitingLoads(TileDownloadClass::background);
    _batch = _tiles->loadMapTiles(viewport, std::move(tiles), TileDownloadClass::background);
    TileLoadBatch *batch = _batch.get();
    // A tile that fails is left to the map, which loads it again when it shows it. The batch dies with this
    // object at the latest, and the connection with the batch.
    QObject::connect(batch, &TileLoadBatch::finished, batch, [this, batch] {
        if (_batch.get() == batch) {
            _batch.release()->deleteLater();
        }
    });
}

std::shared_ptr<MapTilePrefetch> map_detail::makeMapTilePrefetch(Ref ref)
{
    return std::make_shared<MapTilePrefetch>(ref.read(mapImageDictionaryProvider));
}

} // namespace hv
