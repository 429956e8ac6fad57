#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "model/map/map_tile.h"
#include "model/map/tile_download_queue.h"
#include "state/provider.h"

class QImage;

namespace hv {

class Clock;
class MapPainterInformation;
class MapRepository;

namespace detail {
class TileCache;
} // namespace detail

// The answers to one loadMapTiles call: one tileLoaded or tileFailed per listed tile, then finished once.
// Deleting the batch drops the answers still to come, not the loads: they go on and fill the cache.
class TileLoadBatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TileLoadBatch)

public:
    ~TileLoadBatch() override;

    // The answers still to come.
    [[nodiscard]] int pendingCount() const { return _pending; }

signals:
    // The tile's load ended; its image is in memory unless the file was empty or could not be decoded, or
    // the load was a background one, which ends with the file on disk.
    void tileLoaded(hv::MapTile tile);
    // The tile has no file and its download failed or was dropped before it started.
    void tileFailed(hv::MapTile tile, QString error);
    void finished();

private:
    friend class detail::TileCache;

    explicit TileLoadBatch(int count);
    // Emits the tile's answer (a failure when error is not empty), then finished after the last one.
    void answer(const MapTile &tile, const QString &error = {});
    void finishIfDone();

    int _pending;
    bool _finished = false;
};

// Bounds of the tile cache.
namespace tile_cache {
inline constexpr int kMaxMemoryTiles = 3000;
inline constexpr std::int64_t kTileMaxAgeSeconds = 604800;
inline constexpr int kMaxTileDownloads = 6;
// A tile image whose header declares a larger side is refused before decoding, as corrupt: a broken or hostile
// file must not allocate gigabytes.
inline constexpr int kMaxImageSide = 1024;
} // namespace tile_cache

// The map's raster tiles: decoded images in a memory table of at most tile_cache::kMaxMemoryTiles, evicted first
// in, first out (a lookup does not refresh a tile), over one PNG file per tile below the folder, <folder>/<tile
// path>, downloaded again when older than tile_cache::kTileMaxAgeSeconds. Files stay across runs and logouts and
// are deleted only when they cannot be decoded.
//
// One cache per provider container (mapImageDictionaryProvider), shared by the map page and the tile pre-fetch
// of the periodic update, so no load depends on a map page having opened. The table, the download queue and the
// waiting batches belong to the UI thread; file checks, reads and decoding run on a two-thread pool of the
// cache's own, so tiles never wait behind other work of the global pool. Loads under way hold the table and
// finish into it after the container has let the cache go; only their downloads are refused by then.
class MapImageDictionary final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapImageDictionary)

public:
    // Tiles below `folder` (nothing loads when it is empty), downloaded through `repository`; the clock dates
    // the files until close.
    MapImageDictionary(QString folder, std::shared_ptr<MapRepository> repository, const Clock &clock);
    ~MapImageDictionary() override;

    [[nodiscard]] QString baseFolder() const;
    // Downloads from now on fail, and those waiting are dropped; files still load. The provider closes the
    // cache when its container ends.
    void close();

    // True when the memory table holds an image under a tile path ("map/13/7252/3234.png").
    [[nodiscard]] bool exists(const QString &path) const;
    // The tile's image in memory, for painting: no copy, and the table's order stays. Valid until the
    // table next changes; nullptr when the tile is not in memory.
    [[nodiscard]] const QImage *image(const MapTile &tile) const;
    [[nodiscard]] int memoryTileCount() const;
    [[nodiscard]] int runningDownloadCount() const;
    [[nodiscard]] int waitingDownloadCount() const;
    // The background lists whose files are being checked or whose loads are not all queued yet.
    [[nodiscard]] int preparingListCount() const;
    // Drops the loads of the class (of every class without one) that wait for their download or have not
    // reached it yet: their batches get tileFailed. Downloads under way finish and fill their files.
    void dropWaitingLoads(std::optional<TileDownloadClass> downloadClass = std::nullopt);

    // The loadMapTiles calls of this cache.
    [[nodiscard]] std::uint64_t loadCallCount() const;

    // Loads the tiles (those of information.getMapTiles() when none are given) into memory. Tiles already
    // in memory are answered on the next turn of the event loop, so the caller connects first; the others
    // from their file or, when that is missing or too old, after a download. One load runs per tile however
    // many calls ask for it; downloads start newest call first. Background loads (the pre-fetch) end once the
    // tile's file is fresh on disk and decode nothing, unless a foreground call asks for the same tile. A
    // background list may hold thousands of tiles: its files are checked in one task on the pool, and its
    // loads queued a slice per turn of the event loop, so its answers, those of tiles in memory included,
    // come after that check.
    [[nodiscard]] std::unique_ptr<TileLoadBatch>
    loadMapTiles(const MapPainterInformation &information, QList<MapTile> tiles = {},
                 TileDownloadClass downloadClass = TileDownloadClass::foreground);
    // The same for a list of tiles alone.
    [[nodiscard]] std::unique_ptr<TileLoadBatch>
    loadMapTiles(const QList<MapTile> &tiles, TileDownloadClass downloadClass = TileDownloadClass::foreground);

signals:
    // A tile left the memory table to keep it within kMaxMemoryTiles; reported on a later turn. A layer
    // that shows the tile asks for it again (it comes back from its file).
    void tileEvicted(hv::MapTile tile);

private:
    // The table, the jobs and the downloads, held also by the loads under way.
    std::shared_ptr<detail::TileCache> _cache;
};

namespace map_detail {
[[nodiscard]] std::shared_ptr<MapImageDictionary> makeMapImageDictionary(Ref ref);
} // namespace map_detail

// The run's tile cache: its folder the application-support folder of directoriesProvider (a failed lookup fails
// the provider), its downloads through mapRepositoryProvider. When the session ends (sessionStateProvider becomes
// null), every load whose download has not started is dropped: queued tiles must not go out without a bearer or
// under the next user's.
inline constexpr Provider<std::shared_ptr<MapImageDictionary>> mapImageDictionaryProvider{
    &map_detail::makeMapImageDictionary};

} // namespace hv
