#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/map/map_tile.h"
#include "model/map/tile_download_queue.h"

class QImage;

namespace hv {

class Directories;
class MapPainterInformation;
class ProviderContainer;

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

// The map's raster tiles: decoded images in a memory table of at most kMaxMemoryTiles, evicted first in,
// first out (a lookup does not refresh a tile), over one PNG file per tile below the application-support
// folder, <folder>/<tile path>, downloaded again when older than kTileMaxAgeSeconds. Files stay across
// runs and logouts and are deleted only when they cannot be decoded.
//
// Static, as the tiles are shared by the map page and the tile pre-fetch of the periodic update. Start-up
// awaits init; the root view's state attaches the provider container whose mapRepositoryProvider downloads
// the tiles and whose clock dates the files, so no load depends on a map page having opened. The table,
// the download queue and the waiting batches belong to the UI thread; file checks, reads and decoding run
// on a two-thread pool of the cache's own, so tiles never wait behind other work of the global pool.
//
// The one object of the class carries the cache's signals.
class MapImageDictionary final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapImageDictionary)

public:
    static constexpr int kMaxMemoryTiles = 3000;
    static constexpr std::int64_t kTileMaxAgeSeconds = 604800;
    static constexpr int kMaxTileDownloads = 6;
    // A tile image whose header declares a larger side is refused before decoding, as corrupt: a broken or
    // hostile file must not allocate gigabytes.
    static constexpr int kMaxImageSide = 1024;

    // Stores the application-support folder. A failed folder lookup propagates and ends the start-up.
    static QCoro::Task<> init(const Directories &directories);
    // Empty until init has run.
    [[nodiscard]] static QString baseFolder();
    // Downloads read mapRepositoryProvider, and ages the clock, of this container until detach. When its
    // session ends (sessionStateProvider becomes null), every load whose download has not started is dropped:
    // queued tiles must not go out without a bearer or under the next user's.
    static void attach(ProviderContainer &container);
    static void detach();
    // Forgets the folder, the container, the images and the waiting downloads; tests call it between cases.
    static void reset();

    // The object whose signals report the cache's changes.
    [[nodiscard]] static MapImageDictionary *instance();

    // True when the memory table holds an image under a tile path ("map/13/7252/3234.png").
    [[nodiscard]] static bool exists(const QString &path);
    // The tile's image in memory, for painting: no copy, and the table's order stays. Valid until the
    // table next changes; nullptr when the tile is not in memory.
    [[nodiscard]] static const QImage *image(const MapTile &tile);
    [[nodiscard]] static int memoryTileCount();
    [[nodiscard]] static int runningDownloadCount();
    [[nodiscard]] static int waitingDownloadCount();
    // Drops the loads of the class (of every class without one) that wait for their download or have not
    // reached it yet: their batches get tileFailed. Downloads under way finish and fill their files.
    static void dropWaitingLoads(std::optional<TileDownloadClass> downloadClass = std::nullopt);

    // The loadMapTiles calls since the last reset.
    [[nodiscard]] static std::uint64_t loadCallCount();

    // Loads the tiles (those of information.getMapTiles() when none are given) into memory. Tiles already
    // in memory are answered on the next turn of the event loop, so the caller connects first; the others
    // from their file or, when that is missing or too old, after a download. One load runs per tile however
    // many calls ask for it; downloads start newest call first. Background loads (the pre-fetch) end once the
    // tile's file is fresh on disk and decode nothing, unless a foreground call asks for the same tile.
    [[nodiscard]] static std::unique_ptr<TileLoadBatch>
    loadMapTiles(const MapPainterInformation &information, QList<MapTile> tiles = {},
                 TileDownloadClass downloadClass = TileDownloadClass::foreground);
    // The same for a list of tiles alone.
    [[nodiscard]] static std::unique_ptr<TileLoadBatch>
    loadMapTiles(QList<MapTile> tiles, TileDownloadClass downloadClass = TileDownloadClass::foreground);

signals:
    // A tile left the memory table to keep it within kMaxMemoryTiles; reported on a later turn. A layer
    // that shows the tile asks for it again (it comes back from its file).
    void tileEvicted(hv::MapTile tile);

private:
    MapImageDictionary() = default;
};

} // namespace hv
