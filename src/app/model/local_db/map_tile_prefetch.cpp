#include "model/local_db/map_tile_prefetch.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <QObject>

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
    if (!container || container->read(sessionStateProvider) != session) {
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
    QList<MapTile> tiles = flightMemoTiles(viewport, *today, live->maxScale());
    self->startLoads(viewport, std::move(tiles));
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
