#include "model/map/tile_download_queue.h"

#include <algorithm>
#include <coroutine>
#include <exception>
#include <functional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <QHash>

#include "platform/resume_later.h"
#include "state/detach.h"

namespace hv {

namespace detail {

// One tile's download while it waits or runs, with everyone who awaits it.
struct TileDownload {
    MapTile tile;
    MapTileKey key;
    TileDownloadOrder order;
    bool running = false;
    // The class it started as; a raise after the start changes nothing.
    bool runsInBackground = false;
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

// Download order; two tiles never share a place, but the key settles it all the same.
struct StartsFirst {
    bool operator()(const std::shared_ptr<TileDownload> &a, const std::shared_ptr<TileDownload> &b) const
    {
        if (startsBefore(a->order, b->order)) {
            return true;
        }
        if (startsBefore(b->order, a->order)) {
            return false;
        }
        return std::tie(a->key.zoomLevel, a->key.x, a->key.y) < std::tie(b->key.zoomLevel, b->key.x, b->key.y);
    }
};

// Shared with the running downloads, so that one may end after the queue is gone.
struct TileDownloadQueueState {
    int maxRunning = 1;
    TileDownloadQueue::Fetch fetch;
    // Waiting and running downloads.
    QHash<MapTileKey, std::shared_ptr<TileDownload>> downloads;
    // The waiting ones in download order, best first: a pre-fetch queues thousands, and each start and each
    // new tile must not walk them all. A download's order changes only while it is out of this set.
    std::set<std::shared_ptr<TileDownload>, StartsFirst> waiting;
    int running = 0;
    int runningBackground = 0;
    bool starting = false;
    bool startAgain = false;

    // Starts waiting downloads, best first, while slots are free. A fetch that completes without suspending
    // ends inside this call; it asks again instead of recursing.
    static void startWaiting(const std::shared_ptr<TileDownloadQueueState> &state);
    static QCoro::Task<> run(std::shared_ptr<TileDownloadQueueState> state, std::shared_ptr<TileDownload> download);
    void cancelWaiting(const std::function<bool(const TileDownload &)> &matches);

    int maxBackground() const { return std::max(1, maxRunning / 2); }

    std::shared_ptr<TileDownload> bestWaiting() const { return waiting.empty() ? nullptr : *waiting.begin(); }

    // Moves a waiting download up to `order`; false when it does not start earlier there.
    bool raise(const std::shared_ptr<TileDownload> &download, const TileDownloadOrder &order)
    {
        if (download->running || !startsBefore(order, download->order)) {
            return false;
        }
        waiting.erase(download);
        download->order = order;
        waiting.insert(download);
        return true;
    }

    static void complete(TileDownload &download, std::exception_ptr error)
    {
        download.error = std::move(error);
        download.done = true;
        resumeLater(std::exchange(download.waiters, {}));
    }
};

void TileDownloadQueueState::startWaiting(const std::shared_ptr<TileDownloadQueueState> &state)
{
    if (state->starting) {
        state->startAgain = true;
        return;
    }
    state->starting = true;
    do {
        state->startAgain = false;
        while (state->running < state->maxRunning) {
            const std::shared_ptr<TileDownload> next = state->bestWaiting();
            if (!next) {
                break;
            }
            // The best waiting one is a background download only when no foreground one waits.
            const bool background = next->order.downloadClass == TileDownloadClass::background;
            if (background && state->runningBackground >= state->maxBackground()) {
                break;
            }
            state->waiting.erase(state->waiting.begin());
            next->running = true;
            next->runsInBackground = background;
            ++state->running;
            if (background) {
                ++state->runningBackground;
            }
            detach(run(state, next));
        }
    } while (state->startAgain);
    state->starting = false;
}

QCoro::Task<> TileDownloadQueueState::run(std::shared_ptr<TileDownloadQueueState> state,
                                          std::shared_ptr<TileDownload> download)
{
    std::exception_ptr error;
    try {
        QCoro::Task<> fetching = state->fetch(download->tile);
        co_await fetching;
    } catch (...) {
        error = std::current_exception();
    }
    state->downloads.remove(download->key);
    --state->running;
    if (download->runsInBackground) {
        --state->runningBackground;
    }
    complete(*download, std::move(error));
    startWaiting(state);
}

} // namespace detail

namespace {

// Named where it is awaited: GCC 12 may destroy a temporary of a co_await expression twice.
struct DownloadAwaiter {
    std::shared_ptr<detail::TileDownload> download;

    bool await_ready() const { return download->done; }
    void await_suspend(std::coroutine_handle<> waiter) const { download->waiters.push_back(waiter); }
    void await_resume() const {}
};

} // namespace

TileDownloadQueue::TileDownloadQueue(int maxRunning, Fetch fetch)
    : _state(std::make_shared<detail::TileDownloadQueueState>())
{
    _state->maxRunning = std::max(1, maxRunning);
    _state->fetch = std::move(fetch);
}

TileDownloadQueue::~TileDownloadQueue()
{
    cancelWaiting();
}

QCoro::Task<> TileDownloadQueue::download(MapTile tile, TileDownloadOrder order)
{
    // Copied before the first suspension: the queue need not outlive the wait.
    const std::shared_ptr<detail::TileDownloadQueueState> state = _state;
    const MapTileKey key = MapTileKey::of(tile);
    std::shared_ptr<detail::TileDownload> download = state->downloads.value(key);
    if (download) {
        raise(key, order);
    } else {
        download = std::make_shared<detail::TileDownload>();
        download->tile = tile;
        download->key = key;
        download->order = order;
        state->downloads.insert(key, download);
        state->waiting.insert(download);
        detail::TileDownloadQueueState::startWaiting(state);
    }
    const DownloadAwaiter ending{download};
    co_await ending;
    if (download->error) {
        std::rethrow_exception(download->error);
    }
}

void TileDownloadQueue::raise(const MapTileKey &key, TileDownloadOrder order)
{
    const std::shared_ptr<detail::TileDownload> download = _state->downloads.value(key);
    if (download && _state->raise(download, order)) {
        // A background download waiting for a background slot may now be a map tile: a free slot takes it.
        detail::TileDownloadQueueState::startWaiting(_state);
    }
}

void detail::TileDownloadQueueState::cancelWaiting(const std::function<bool(const TileDownload &)> &matches)
{
    const auto cancelled = std::make_exception_ptr(TileDownloadCancelled());
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (!matches(**it)) {
            ++it;
            continue;
        }
        const std::shared_ptr<TileDownload> download = *it;
        it = waiting.erase(it);
        downloads.remove(download->key);
        complete(*download, cancelled);
    }
}

void TileDownloadQueue::cancelWaiting()
{
    _state->cancelWaiting([](const detail::TileDownload &) { return true; });
}

void TileDownloadQueue::cancelWaiting(TileDownloadClass downloadClass)
{
    _state->cancelWaiting([downloadClass](const detail::TileDownload &download) {
        return download.order.downloadClass == downloadClass;
    });
}

int TileDownloadQueue::runningCount() const
{
    return _state->running;
}

int TileDownloadQueue::waitingCount() const
{
    return static_cast<int>(_state->waiting.size());
}

int TileDownloadQueue::runningBackgroundCount() const
{
    return _state->runningBackground;
}

bool TileDownloadQueue::isWaiting(const MapTileKey &key) const
{
    const std::shared_ptr<detail::TileDownload> download = _state->downloads.value(key);
    return download && !download->running;
}

bool TileDownloadQueue::isRunning(const MapTileKey &key) const
{
    const std::shared_ptr<detail::TileDownload> download = _state->downloads.value(key);
    return download && download->running;
}

} // namespace hv
