#pragma once

#include <cstdint>
#include <memory>

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "model/entity/flight_memo.h"
#include "model/map/map_tile.h"
#include "state/provider.h"

namespace hv {

struct Auth;
class MapImageDictionary;
class MapPainterInformation;
class ProviderContainer;
class TileLoadBatch;

// Loads the map tiles around today's flight memo of the user's base into the tile cache, so that a crew
// that loses the network in flight still sees its base and every destination at zoom levels 17 to 10.
// The loads are background downloads of the cache: they wait while the map on screen waits for tiles, take
// at most half of the download slots, and stop once the tile's file is on disk (a pre-fetched tile is not
// decoded into memory, where it would push out the tiles on screen). One pre-fetch at a time per container
// (mapTilePrefetchProvider): a new one drops what the previous one still has queued.
class MapTilePrefetch final : public std::enable_shared_from_this<MapTilePrefetch>
{
public:
    explicit MapTilePrefetch(std::shared_ptr<MapImageDictionary> tiles);
    ~MapTilePrefetch();
    Q_DISABLE_COPY_MOVE(MapTilePrefetch)

    // The levels loaded, from the top down.
    static constexpr int kTopZoomLevel = 17;
    static constexpr int kBottomZoomLevel = 10;

    // Reads the signed-in user's base, its stored memos and the live viewport through the container, lists
    // the tiles of today's memo on a worker and starts their loads; completes once they are started. Nothing
    // without a base or without a memo dated today, and nothing when the session changed or a newer run began
    // while it waited.
    [[nodiscard]] QCoro::Task<> fetchMapFromFlightMemo(QPointer<ProviderContainer> container);

    // The tiles of the viewport's visible range labelled with zoomLevel, 256 pixels drawn 1:1 at offset 0:
    // x in the outer order, y in the inner.
    [[nodiscard]] static QList<MapTile> getMapTile(const MapPainterInformation &information, int zoomLevel);
    // For each level from the top down (scale maxScale halved at each step), for the memo's base and then
    // its destinations in order: the viewport centred on the point, and its getMapTile appended. A point
    // the projection cannot place (not finite, or beyond the tile pyramid's latitudes or ±180°) is skipped.
    [[nodiscard]] static QList<MapTile> flightMemoTiles(MapPainterInformation &viewport, const FlightMemo &memo,
                                                        double maxScale);

    // The batch of the pre-fetch under way, until its finished; nullptr when none is.
    [[nodiscard]] TileLoadBatch *currentBatch() const { return _batch.get(); }

private:
    static QCoro::Task<> fetch(std::shared_ptr<MapTilePrefetch> self, QPointer<ProviderContainer> container);
    // The run is still the newest and its session still the signed-in one.
    [[nodiscard]] bool isCurrent(std::uint64_t run, const QPointer<ProviderContainer> &container,
                                 const std::shared_ptr<const Auth> &session) const;
    void startLoads(const MapPainterInformation &viewport, QList<MapTile> tiles);

    std::shared_ptr<MapImageDictionary> _tiles;
    // Only one batch is listened to; the one before it stops answering when it is replaced.
    std::unique_ptr<TileLoadBatch> _batch;
    // The runs begun, the newest last.
    std::uint64_t _runs = 0;
};

namespace map_detail {
[[nodiscard]] std::shared_ptr<MapTilePrefetch> makeMapTilePrefetch(Ref ref);
} // namespace map_detail

// The pre-fetch into the container's tile cache.
inline constexpr Provider<std::shared_ptr<MapTilePrefetch>> mapTilePrefetchProvider{&map_detail::makeMapTilePrefetch};

} // namespace hv
