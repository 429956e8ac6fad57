#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include "model/map/map_tile.h"
#include "model/map/map_tile_key.h"

namespace hv {

// Who asks for a tile. Downloads of a class that comes earlier in this list start before any of a later
// class: the map on screen first, then the pre-fetch of tiles nobody looks at yet. A background download
// starts only while no foreground one waits, and background downloads hold at most half of the slots (at
// least one), so the map's own tiles find a free slot at once.
enum class TileDownloadClass { foreground, background };

// The place of one tile in the download queue: its class, the call that asked for it (numbered upwards, so a
// newer call has a higher number) and its index in that call's list.
struct TileDownloadOrder final {
    TileDownloadClass downloadClass = TileDownloadClass::foreground;
    std::uint64_t call = 0;
    int index = 0;

    // Earlier class first; within a class the newest call first, and a call's tiles in its list order.
    [[nodiscard]] friend bool startsBefore(const TileDownloadOrder &a, const TileDownloadOrder &b)
    {
        if (a.downloadClass != b.downloadClass) {
            return a.downloadClass < b.downloadClass;
        }
        if (a.call != b.call) {
            return a.call > b.call;
        }
        return a.index < b.index;
    }

    friend bool operator==(const TileDownloadOrder &, const TileDownloadOrder &) = default;
};

namespace detail {
struct TileDownloadQueueState;
} // namespace detail

// The tile downloads of the cache, on the UI thread: at most maxRunning at once, the waiting ones started
// in download order, and one download per tile however many ask for it. After a fast pan the tiles on
// screen must not wait behind those of viewports long gone, and the network layer's own per-host queue
// serves first come, first served: keeping at most as many downloads running as it opens connections
// leaves that queue empty, so the order here is the order on the wire.
class TileDownloadQueue final
{
public:
    // Fetches one tile into its file; fails with the download's error.
    using Fetch = std::function<QCoro::Task<>(MapTile tile)>;

    TileDownloadQueue(int maxRunning, Fetch fetch);
    // Waiting downloads fail as cancelled; running ones end on their own.
    ~TileDownloadQueue();
    Q_DISABLE_COPY_MOVE(TileDownloadQueue)

    // Completes when the tile's download has ended, and fails with its error. A tile already waiting or
    // running takes the caller as one more waiter of the same download; a waiting one moves up to `order`
    // when that starts before its own. Waiters resume on a later turn of the event loop.
    [[nodiscard]] QCoro::Task<> download(MapTile tile, TileDownloadOrder order);
    // Moves a waiting tile up to `order` when that starts before its own; nothing for another tile.
    void raise(const MapTileKey &key, TileDownloadOrder order);
    // Fails every waiting download as cancelled, so its waiters resume; running ones go on.
    void cancelWaiting();
    // The same for the waiting downloads of one class.
    void cancelWaiting(TileDownloadClass downloadClass);

    [[nodiscard]] int runningCount() const;
    // The running downloads that started as background ones.
    [[nodiscard]] int runningBackgroundCount() const;
    [[nodiscard]] int waitingCount() const;
    [[nodiscard]] bool isWaiting(const MapTileKey &key) const;
    [[nodiscard]] bool isRunning(const MapTileKey &key) const;

private:
    std::shared_ptr<detail::TileDownloadQueueState> _state;
};

// The error of a download that was dropped from the queue before it started.
class TileDownloadCancelled final : public std::exception
{
public:
    const char *what() const noexcept override { return "the tile download was cancelled"; }
};

} // namespace hv
