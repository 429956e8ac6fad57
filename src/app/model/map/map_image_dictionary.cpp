#include "model/map/map_image_dictionary.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "common/util/log.h"
#include "model/api/file_download.h"
#include "model/map/map_painter_information.h"
#include "model/repository/map_repository.h"
#include "platform/clock.h"
#include "platform/directories.h"
#include "platform/resume_later.h"
#include "state/app_directory_provider.h"
#include "state/detach.h"
#include "state/provider.h"
#include "state/session_state_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

class TileCacheClosed final : public std::runtime_error
{
public:
    TileCacheClosed() : std::runtime_error("the tile cache is closed") {}
};

enum class TileFileAge { missing, fresh, stale };

// On a worker. A file is fresh up to and including kTileMaxAgeSeconds after its last change; instants are
// compared, so a change of daylight-saving time in between moves nothing.
TileFileAge checkTileFile(QString file, QDateTime now)
{
    const QFileInfo info(file);
    if (!info.exists()) {
        return TileFileAge::missing;
    }
    const QDateTime expiry = info.lastModified().addSecs(tile_cache::kTileMaxAgeSeconds);
    return now > expiry ? TileFileAge::stale : TileFileAge::fresh;
}

// One distinct tile of a background list: where it stands in the list (each place gets its answer) and how
// old its file is.
struct CheckedTile {
    MapTileKey key;
    std::vector<qsizetype> places;
    TileFileAge age = TileFileAge::missing;
};

// On a worker: the distinct tiles of a background list in the order they first appear, each with the age of
// its file. Stops checking once the list is dropped; what is left counts as missing and is dropped anyway.
std::vector<CheckedTile> checkTileList(QList<MapTile> tiles, QString folder, QDateTime now,
                                       std::shared_ptr<const std::atomic<bool>> dropped)
{
    QHash<MapTileKey, std::size_t> seen;
    seen.reserve(tiles.size());
    std::vector<CheckedTile> checked;
    for (qsizetype place = 0; place < tiles.size(); ++place) {
        const MapTileKey key = MapTileKey::of(tiles.at(place));
        const auto found = seen.constFind(key);
        if (found == seen.cend()) {
            seen.insert(key, checked.size());
            checked.push_back({key, {place}});
        } else {
            checked[*found].places.push_back(place);
        }
    }
    for (CheckedTile &tile : checked) {
        if (dropped->load()) {
            break;
        }
        tile.age = checkTileFile(folder + u'/' + tile.key.toPath(), now);
    }
    return checked;
}

struct DecodedTile {
    enum class Outcome { image, empty, missing, refused };

    Outcome outcome = Outcome::missing;
    QImage image;
    // Why there is no image, for the debug log.
    QString error;
};

bool isOpaque(const QImage &premultiplied)
{
    for (int row = 0; row < premultiplied.height(); ++row) {
        const auto *pixels = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(row));
        for (int column = 0; column < premultiplied.width(); ++column) {
            if (qAlpha(pixels[column]) != 255) {
                return false;
            }
        }
    }
    return true;
}

// The formats QPainter draws onto the map without converting: converted once here, not on every frame.
QImage paintReady(const QImage &decoded)
{
    if (!decoded.hasAlphaChannel()) {
        return decoded.convertToFormat(QImage::Format_RGB32);
    }
    QImage premultiplied = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (isOpaque(premultiplied)) {
        return premultiplied.convertToFormat(QImage::Format_RGB32);
    }
    return premultiplied;
}

// Deletes a file that cannot be shown, so that the next request downloads the tile again.
DecodedTile refuse(const QString &file, QString error)
{
    QFile::remove(file);
    return {DecodedTile::Outcome::refused, {}, std::move(error)};
}

// On a worker: the file's first image, scaled to the tile's size and in a paint-ready format. The header
// is checked before anything is decoded (QImageReader::setAllocationLimit would limit every image of the
// process, photos included).
DecodedTile readTileFile(QString file, QSize tileSize)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        if (!source.exists()) {
            return {DecodedTile::Outcome::missing, {}, u"no file "_s + file};
        }
        return refuse(file, u"unreadable "_s + file + u": "_s + source.errorString());
    }
    // Checked before it is read: a file larger than any tile is no tile.
    if (source.size() > fileDownloadLimits().tileBytes) {
        return refuse(file, u"oversized tile file "_s + file);
    }
    QByteArray bytes = source.readAll();
    source.close();
    if (bytes.isEmpty()) {
        return {DecodedTile::Outcome::empty, {}, {}};
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > tile_cache::kMaxImageSide ||
        declared.height() > tile_cache::kMaxImageSide) {
        return refuse(file, u"refused image size in "_s + file);
    }
    if (declared != tileSize) {
        reader.setScaledSize(tileSize);
    }
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        return refuse(file, u"undecodable "_s + file + u": "_s + reader.errorString());
    }
    return {DecodedTile::Outcome::image, paintReady(decoded), {}};
}

QCoro::Task<> fetchTile(std::shared_ptr<MapRepository> repository, QString url, QString file)
{
    QCoro::Task<> fetching = repository->fetchMap(std::move(url), std::move(file));
    co_await fetching;
}

QString failureText(const std::exception_ptr &error)
{
    const QString text = exceptionText(error);
    return text.isEmpty() ? u"the tile download failed"_s : text;
}

} // namespace

namespace detail {

// Where a tile's load is: checking its file, waiting for or running its download, or reading the file.
enum class TileJobStage { checking, downloading, reading };

// One answer owed to a batch.
struct TileWaiter {
    QPointer<TileLoadBatch> batch;
    MapTile tile;
};

// The one load of a tile, with every batch that waits for it.
struct TileJob {
    MapTileKey key;
    MapTile tile;
    QString file;
    // The clock's time when the load was asked for, read on the UI thread.
    QDateTime now;
    TileDownloadOrder order;
    std::vector<TileWaiter> waiters;
    TileJobStage stage = TileJobStage::checking;
    // Dropped before its download started; a newer load of the tile is another job.
    bool dropped = false;
};

// A background list from its call until each of its tiles is answered or has its load: dropped with the
// waiting loads of its class. The flag is read by the file checks on the pool.
struct BackgroundList {
    std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
};

// One answer for each place of the tile in its list.
std::vector<TileWaiter> waitersOf(const CheckedTile &tile, const QList<MapTile> &tiles,
                                  const QPointer<TileLoadBatch> &batch)
{
    std::vector<TileWaiter> waiters;
    waiters.reserve(tile.places.size());
    for (const qsizetype place : tile.places) {
        waiters.push_back({batch, tiles.at(place)});
    }
    return waiters;
}

// The cache's state, held by its MapImageDictionary and by the loads under way, which finish into it.
class TileCache final : public std::enable_shared_from_this<TileCache>
{
public:
    static std::shared_ptr<TileCache> make(QString folder, std::shared_ptr<MapRepository> repository,
                                           const Clock &clock)
    {
        auto cache = std::make_shared<TileCache>(std::move(folder), std::move(repository), clock);
        cache->downloads = std::make_unique<TileDownloadQueue>(
            tile_cache::kMaxTileDownloads, [weak = std::weak_ptr<TileCache>(cache)](MapTile tile) {
                const std::shared_ptr<TileCache> owner = weak.lock();
                if (!owner || owner->_clock == nullptr) {
                    throw TileCacheClosed();
                }
                return fetchTile(owner->_repository, mapTileUrl(tile.zoomLevel, tile.x, tile.y), owner->fileOf(tile));
            });
        return cache;
    }

    TileCache(QString folder, std::shared_ptr<MapRepository> repository, const Clock &clock)
        : folder(std::move(folder)), _repository(std::move(repository)), _clock(&clock)
    {
        // File checks, reads and decodes never wait behind an archive import or other work of the global pool.
        // Two keep the disk busy without starving the rest of the program.
        _pool.setMaxThreadCount(2);
        _pool.setObjectName(u"map tiles"_s);
    }

    const QString folder;
    // Carries the cache's signals while it lives.
    QPointer<MapImageDictionary> events;
    std::unique_ptr<TileDownloadQueue> downloads;

    // Downloads fail from now on; the clock may end.
    void close()
    {
        _clock = nullptr;
        dropBackgroundLists();
        downloads->cancelWaiting();
    }

    [[nodiscard]] const QImage *image(const MapTileKey &key) const
    {
        const auto found = _images.constFind(key);
        return found == _images.cend() ? nullptr : &found->image;
    }

    [[nodiscard]] int size() const { return static_cast<int>(_images.size()); }
    [[nodiscard]] int preparingLists() const { return static_cast<int>(_backgroundLists.size()); }
    [[nodiscard]] std::uint64_t calls() const { return _calls; }

    std::unique_ptr<TileLoadBatch> load(const QList<MapTile> &tiles, TileDownloadClass downloadClass);
    void dropWaiting(std::optional<TileDownloadClass> downloadClass);

private:
    struct Entry {
        QImage image;
        MapTile tile;
        std::list<MapTileKey>::iterator place;
    };

    // A background list of thousands: its files are checked on the pool in one task, not one task each, and
    // its loads are queued a slice per turn, so the UI thread never stalls on it.
    static constexpr std::size_t kBackgroundSlice = 256;

    // The file's age is checked first unless the caller knows it.
    static QCoro::Task<> run(std::shared_ptr<TileCache> cache, std::shared_ptr<TileJob> job,
                             std::optional<TileFileAge> checked = std::nullopt);
    std::unique_ptr<TileLoadBatch> loadInBackground(const QList<MapTile> &tiles);
    static QCoro::Task<> queueBackground(std::shared_ptr<TileCache> cache, QList<MapTile> tiles,
                                         QPointer<TileLoadBatch> batch, std::uint64_t call, QDateTime time,
                                         std::shared_ptr<BackgroundList> list);
    // Joins the tile's load under way, or starts one for a file of that age; false when there is neither
    // and the file is fresh.
    bool joinOrStart(const MapTile &tile, std::vector<TileWaiter> waiters, const TileDownloadOrder &order,
                     const QDateTime &time, std::optional<TileFileAge> age);
    void dropBackgroundLists();

    [[nodiscard]] QString fileOf(const MapTile &tile) const { return folder + u'/' + tile.path(); }
    [[nodiscard]] QDateTime now() const { return _clock != nullptr ? _clock->now() : QDateTime::currentDateTime(); }
    void finish(const std::shared_ptr<TileJob> &job, DecodedTile decoded);
    void fail(const std::shared_ptr<TileJob> &job, const QString &error);
    void endJob(const std::shared_ptr<TileJob> &job);
    void store(const MapTileKey &key, const MapTile &tile, QImage image);
    void forget(const MapTileKey &key);
    // Answers on a later turn: the caller of load may not have connected yet, and a receiver must not
    // re-enter the cache in the middle of a change.
    static void answerLater(std::vector<TileWaiter> waiters, QString error);

    std::shared_ptr<MapRepository> _repository;
    // Null once closed.
    const Clock *_clock;
    QThreadPool _pool;
    QHash<MapTileKey, Entry> _images;
    // Insertion order, oldest first; a lookup leaves it as it is.
    std::list<MapTileKey> _order;
    QHash<MapTileKey, std::shared_ptr<TileJob>> _jobs;
    std::vector<std::shared_ptr<BackgroundList>> _backgroundLists;
    std::uint64_t _calls = 0;
};

std::unique_ptr<TileLoadBatch> TileCache::load(const QList<MapTile> &tiles, TileDownloadClass downloadClass)
{
    if (downloadClass == TileDownloadClass::background && !folder.isEmpty()) {
        return loadInBackground(tiles);
    }
    std::unique_ptr<TileLoadBatch> batch(new TileLoadBatch(static_cast<int>(tiles.size())));
    const QPointer<TileLoadBatch> target(batch.get());
    const std::uint64_t call = ++_calls;
    const QDateTime time = now();
    std::vector<TileWaiter> ready;
    std::vector<TileWaiter> homeless;
    for (qsizetype index = 0; index < tiles.size(); ++index) {
        const MapTile &tile = tiles.at(index);
        const MapTileKey key = MapTileKey::of(tile);
        if (_images.contains(key)) {
            ready.push_back({target, tile});
            continue;
        }
        if (folder.isEmpty()) {
            homeless.push_back({target, tile});
            continue;
        }
        const TileDownloadOrder order{downloadClass, call, static_cast<int>(index)};
        joinOrStart(tile, {{target, tile}}, order, time, std::nullopt);
    }
    answerLater(std::move(ready), {});
    answerLater(std::move(homeless), u"the tile cache has no folder"_s);
    QMetaObject::invokeMethod(
        batch.get(), [target] { target->finishIfDone(); }, Qt::QueuedConnection);
    return batch;
}

bool TileCache::joinOrStart(const MapTile &tile, std::vector<TileWaiter> waiters, const TileDownloadOrder &order,
                            const QDateTime &time, std::optional<TileFileAge> age)
{
    const MapTileKey key = MapTileKey::of(tile);
    if (const std::shared_ptr<TileJob> job = _jobs.value(key)) {
        job->waiters.insert(job->waiters.end(), waiters.begin(), waiters.end());
        // Asked again by a newer call: its download moves to the front.
        if (startsBefore(order, job->order)) {
            job->order = order;
            downloads->raise(key, order);
        }
        return true;
    }
    if (age == TileFileAge::fresh) {
        return false;
    }
    auto job = std::make_shared<TileJob>(TileJob{key, tile, fileOf(tile), time, order, std::move(waiters)});
    _jobs.insert(key, job);
    detach(run(shared_from_this(), std::move(job), age));
    return true;
}

std::unique_ptr<TileLoadBatch> TileCache::loadInBackground(const QList<MapTile> &tiles)
{
    std::unique_ptr<TileLoadBatch> batch(new TileLoadBatch(static_cast<int>(tiles.size())));
    const QPointer<TileLoadBatch> target(batch.get());
    auto list = std::make_shared<BackgroundList>();
    _backgroundLists.push_back(list);
    detach(queueBackground(shared_from_this(), tiles, target, ++_calls, now(), std::move(list)));
    QMetaObject::invokeMethod(
        batch.get(), [target] { target->finishIfDone(); }, Qt::QueuedConnection);
    return batch;
}

QCoro::Task<> TileCache::queueBackground(std::shared_ptr<TileCache> cache, QList<MapTile> tiles,
                                         QPointer<TileLoadBatch> batch, std::uint64_t call, QDateTime time,
                                         std::shared_ptr<BackgroundList> list)
{
    QFuture<std::vector<CheckedTile>> checking =
        QtConcurrent::run(&cache->_pool, &checkTileList, tiles, cache->folder, time,
                          std::shared_ptr<const std::atomic<bool>>(list->dropped));
    const std::vector<CheckedTile> checked = co_await checking;
    std::size_t next = 0;
    while (next < checked.size() && !list->dropped->load()) {
        const std::size_t end = std::min(next + kBackgroundSlice, checked.size());
        std::vector<TileWaiter> ready;
        for (; next < end; ++next) {
            const CheckedTile &tile = checked[next];
            std::vector<TileWaiter> waiters = waitersOf(tile, tiles, batch);
            const MapTile &first = tiles.at(tile.places.front());
            const TileDownloadOrder order{TileDownloadClass::background, call, static_cast<int>(tile.places.front())};
            if (cache->_images.contains(tile.key) || !cache->joinOrStart(first, waiters, order, time, tile.age)) {
                ready.insert(ready.end(), waiters.begin(), waiters.end());
            }
        }
        answerLater(std::move(ready), {});
        if (next < checked.size()) {
            const NextTurn nextTurn;
            co_await nextTurn;
        }
    }
    // Dropped before its turn: the rest fails as a dropped download does.
    std::vector<TileWaiter> dropped;
    for (; next < checked.size(); ++next) {
        std::vector<TileWaiter> waiters = waitersOf(checked[next], tiles, batch);
        dropped.insert(dropped.end(), waiters.begin(), waiters.end());
    }
    answerLater(std::move(dropped), failureText(std::make_exception_ptr(TileDownloadCancelled())));
    std::erase(cache->_backgroundLists, list);
}

void TileCache::dropBackgroundLists()
{
    for (const std::shared_ptr<BackgroundList> &list : std::exchange(_backgroundLists, {})) {
        list->dropped->store(true);
    }
}

void TileCache::dropWaiting(std::optional<TileDownloadClass> downloadClass)
{
    for (auto it = _jobs.begin(); it != _jobs.end();) {
        const std::shared_ptr<TileJob> job = *it;
        const bool ofClass = !downloadClass || job->order.downloadClass == *downloadClass;
        const bool started = job->stage == TileJobStage::reading ||
                             (job->stage == TileJobStage::downloading && downloads->isRunning(job->key));
        if (!ofClass || started) {
            ++it;
            continue;
        }
        job->dropped = true;
        it = _jobs.erase(it);
    }
    if (!downloadClass || *downloadClass == TileDownloadClass::background) {
        dropBackgroundLists();
    }
    if (downloadClass) {
        downloads->cancelWaiting(*downloadClass);
    } else {
        downloads->cancelWaiting();
    }
}

QCoro::Task<> TileCache::run(std::shared_ptr<TileCache> cache, std::shared_ptr<TileJob> job,
                             std::optional<TileFileAge> checked)
{
    TileFileAge age = TileFileAge::missing;
    if (checked) {
        age = *checked;
    } else {
        QFuture<TileFileAge> checking = QtConcurrent::run(&cache->_pool, &checkTileFile, job->file, job->now);
        age = co_await checking;
    }
    if (age != TileFileAge::fresh) {
        if (job->dropped) {
            cache->fail(job, failureText(std::make_exception_ptr(TileDownloadCancelled())));
            co_return;
        }
        job->stage = TileJobStage::downloading;
        std::optional<QString> failure;
        try {
            QCoro::Task<> downloading = cache->downloads->download(job->tile, job->order);
            co_await downloading;
        } catch (...) {
            failure = failureText(std::current_exception());
        }
        if (failure && age == TileFileAge::missing) {
            cache->fail(job, *failure);
            co_return;
        }
        if (failure) {
            // Offline the old file is better than a blank square; it is fetched again at its next load.
            log.debug(u"map tile kept without refresh: "_s + job->key.toPath() + u": "_s + *failure);
        }
    }
    job->stage = TileJobStage::reading;
    if (job->order.downloadClass == TileDownloadClass::background) {
        // Nobody shows it yet: the file is what the pre-fetch is for.
        cache->endJob(job);
        answerLater(std::exchange(job->waiters, {}), {});
        co_return;
    }
    const QSize tileSize(job->tile.width > 0 ? job->tile.width : MapPainterInformation::kTileSize,
                         job->tile.height > 0 ? job->tile.height : MapPainterInformation::kTileSize);
    QFuture<DecodedTile> reading = QtConcurrent::run(&cache->_pool, &readTileFile, job->file, tileSize);
    DecodedTile decoded = co_await reading;
    cache->finish(job, std::move(decoded));
}

void TileCache::finish(const std::shared_ptr<TileJob> &job, DecodedTile decoded)
{
    endJob(job);
    switch (decoded.outcome) {
    case DecodedTile::Outcome::image:
        store(job->key, job->tile, std::move(decoded.image));
        break;
    case DecodedTile::Outcome::empty:
        // A blank tile until its file changes.
        break;
    case DecodedTile::Outcome::missing:
    case DecodedTile::Outcome::refused:
        log.debug(decoded.error);
        forget(job->key);
        break;
    }
    answerLater(std::exchange(job->waiters, {}), {});
}

void TileCache::fail(const std::shared_ptr<TileJob> &job, const QString &error)
{
    endJob(job);
    answerLater(std::exchange(job->waiters, {}), error);
}

void TileCache::endJob(const std::shared_ptr<TileJob> &job)
{
    const auto found = _jobs.constFind(job->key);
    if (found != _jobs.cend() && *found == job) {
        _jobs.erase(found);
    }
}

void TileCache::store(const MapTileKey &key, const MapTile &tile, QImage image)
{
    const auto found = _images.find(key);
    if (found != _images.end()) {
        found->image = std::move(image);
        return;
    }
    _order.push_back(key);
    _images.insert(key, Entry{std::move(image), tile, std::prev(_order.end())});
    std::vector<MapTile> evicted;
    while (_images.size() > tile_cache::kMaxMemoryTiles) {
        const MapTileKey oldest = _order.front();
        _order.pop_front();
        evicted.push_back(_images.take(oldest).tile);
    }
    if (!evicted.empty() && events) {
        MapImageDictionary *target = events;
        QMetaObject::invokeMethod(
            target,
            [target, evicted = std::move(evicted)] {
                for (const MapTile &gone : evicted) {
                    emit target->tileEvicted(gone);
                }
            },
            Qt::QueuedConnection);
    }
}

void TileCache::forget(const MapTileKey &key)
{
    const auto found = _images.find(key);
    if (found != _images.end()) {
        _order.erase(found->place);
        _images.erase(found);
    }
}

void TileCache::answerLater(std::vector<TileWaiter> waiters, QString error)
{
    // Each run of one batch's answers is posted to that batch, so a batch deleted before its turn drops them,
    // and the answers arrive in order whether or not the cache still lives.
    for (auto first = waiters.begin(); first != waiters.end();) {
        const auto last = std::find_if(first, waiters.end(),
                                       [&first](const TileWaiter &waiter) { return waiter.batch != first->batch; });
        const QPointer<TileLoadBatch> batch = first->batch;
        if (batch) {
            QList<MapTile> tiles;
            for (auto it = first; it != last; ++it) {
                tiles.append(it->tile);
            }
            QMetaObject::invokeMethod(
                batch.get(),
                [batch, tiles = std::move(tiles), error] {
                    for (const MapTile &tile : tiles) {
                        if (!batch) {
                            return;
                        }
                        batch->answer(tile, error);
                    }
                },
                Qt::QueuedConnection);
        }
        first = last;
    }
}

} // namespace detail

std::optional<MapTileKey> MapTileKey::fromPath(QStringView path)
{
    static constexpr QStringView prefix = u"map/";
    static constexpr QStringView suffix = u".png";
    if (!path.startsWith(prefix) || !path.endsWith(suffix)) {
        return std::nullopt;
    }
    const QList<QStringView> parts =
        path.sliced(prefix.size(), path.size() - prefix.size() - suffix.size()).split(u'/');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    bool zoomOk = false;
    bool xOk = false;
    bool yOk = false;
    const MapTileKey key{parts.at(0).toInt(&zoomOk), parts.at(1).toInt(&xOk), parts.at(2).toInt(&yOk)};
    // Only the text MapTile::path writes: no sign, blank or leading zero of another spelling.
    if (!zoomOk || !xOk || !yOk || key.toPath() != path) {
        return std::nullopt;
    }
    return key;
}

QString MapTileKey::toPath() const
{
    return MapTile{.x = x, .y = y, .zoomLevel = zoomLevel}.path();
}

TileLoadBatch::TileLoadBatch(int count) : _pending(count) {}

TileLoadBatch::~TileLoadBatch() = default;

void TileLoadBatch::answer(const MapTile &tile, const QString &error)
{
    const QPointer<TileLoadBatch> self(this);
    --_pending;
    if (error.isEmpty()) {
        emit tileLoaded(tile);
    } else {
        emit tileFailed(tile, error);
    }
    if (self) {
        finishIfDone();
    }
}

void TileLoadBatch::finishIfDone()
{
    if (_pending == 0 && !_finished) {
        _finished = true;
        emit finished();
    }
}

MapImageDictionary::MapImageDictionary(QString folder, std::shared_ptr<MapRepository> repository, const Clock &clock)
    : _cache(detail::TileCache::make(std::move(folder), std::move(repository), clock))
{
    _cache->events = this;
}

MapImageDictionary::~MapImageDictionary()
{
    close();
}

QString MapImageDictionary::baseFolder() const
{
    return _cache->folder;
}

void MapImageDictionary::close()
{
    _cache->close();
}

void MapImageDictionary::dropWaitingLoads(std::optional<TileDownloadClass> downloadClass)
{
    _cache->dropWaiting(downloadClass);
}

bool MapImageDictionary::exists(const QString &path) const
{
    const std::optional<MapTileKey> key = MapTileKey::fromPath(path);
    return key && _cache->image(*key) != nullptr;
}

const QImage *MapImageDictionary::image(const MapTile &tile) const
{
    return _cache->image(MapTileKey::of(tile));
}

int MapImageDictionary::memoryTileCount() const
{
    return _cache->size();
}

int MapImageDictionary::runningDownloadCount() const
{
    return _cache->downloads->runningCount();
}

int MapImageDictionary::waitingDownloadCount() const
{
    return _cache->downloads->waitingCount();
}

int MapImageDictionary::preparingListCount() const
{
    return _cache->preparingLists();
}

std::uint64_t MapImageDictionary::loadCallCount() const
{
    return _cache->calls();
}

std::unique_ptr<TileLoadBatch> MapImageDictionary::loadMapTiles(const MapPainterInformation &information,
                                                                QList<MapTile> tiles, TileDownloadClass downloadClass)
{
    if (tiles.isEmpty()) {
        tiles = information.getMapTiles();
    }
    return loadMapTiles(tiles, downloadClass);
}

std::unique_ptr<TileLoadBatch> MapImageDictionary::loadMapTiles(const QList<MapTile> &tiles,
                                                                TileDownloadClass downloadClass)
{
    return _cache->load(tiles, downloadClass);
}

std::shared_ptr<MapImageDictionary> map_detail::makeMapImageDictionary(Ref ref)
{
    const std::shared_ptr<const Directories> directories = ref.read(directoriesProvider);
    std::shared_ptr<MapRepository> repository = ref.read(mapRepositoryProvider);
    auto cache =
        std::make_shared<MapImageDictionary>(directories->applicationSupport(), std::move(repository), ref.clock());
    const std::weak_ptr<MapImageDictionary> weak(cache);
    ref.listen(sessionStateProvider,
               [weak](const std::shared_ptr<const Auth> &, const std::shared_ptr<const Auth> &next) {
                   const std::shared_ptr<MapImageDictionary> owner = weak.lock();
                   if (!next && owner) {
                       owner->dropWaitingLoads();
                   }
               });
    // Loads under way may hold the cache longer than the container lives; they must not read its clock.
    ref.onDispose([weak] {
        if (const std::shared_ptr<MapImageDictionary> owner = weak.lock()) {
            owner->close();
        }
    });
    return cache;
}

} // namespace hv
