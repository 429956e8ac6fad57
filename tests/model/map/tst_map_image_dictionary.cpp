#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "model/api/file_download.h"
#include "model/map/map_image_dictionary.h"
#include "model/repository/map_repository.h"
#include "platform/http/transport_error.h"
#include "platform/resume_later.h" // std::coroutine_handle (moc cannot parse <coroutine> itself)
#include "state/app_directory_provider.h"
#include "state/provider.h"
#include "state/provider_container.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/http_test_helpers.h"
#include "support/map_tile_files.h"
#include "support/scripted_http_server.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// Every wait of these tests ends long before this, or the case fails.
constexpr int kWaitLimitMs = 30000;
constexpr qint64 kMaxAge = tile_cache::kTileMaxAgeSeconds;

MapTile tileAt(int zoomLevel, int x, int y)
{
    return MapTile{.x = x, .y = y, .zoomLevel = zoomLevel};
}

// The tiles of a block of columns and rows at one zoom level.
QList<MapTile> tileBlock(int zoomLevel, int firstX, int columns, int firstY, int rows)
{
    QList<MapTile> tiles;
    for (int x = firstX; x < firstX + columns; ++x) {
        for (int y = firstY; y < firstY + rows; ++y) {
            tiles.append(tileAt(zoomLevel, x, y));
        }
    }
    return tiles;
}

QString fileOf(const MapImageDictionary &cache, const MapTile &tile)
{
    return cache.baseFolder() + u'/' + tile.path();
}

// The tile a tile-proxy URL names by its tail z/x/y.png.
MapTile tileOfUrl(const QString &url)
{
    const QStringList parts = url.chopped(4).split(u'/');
    return tileAt(parts.at(parts.size() - 3).toInt(), parts.at(parts.size() - 2).toInt(), parts.last().toInt());
}

// The colour in the middle of the tile's image in memory.
std::optional<QColor> memoryColor(const MapImageDictionary &cache, const MapTile &tile)
{
    const QImage *image = cache.image(tile);
    if (image == nullptr) {
        return std::nullopt;
    }
    return image->pixelColor(image->width() / 2, image->height() / 2);
}

// Fetches a tile as the downloader does, on a later turn: writes its coded PNG, or fails and leaves the file
// as it was. Gated, each fetch waits until the test releases it.
class FakeMapRepository final : public MapRepository
{
public:
    QCoro::Task<void> fetchMap(QString url, QString path) override
    {
        _urls.append(url);
        _mostRunning = std::max(_mostRunning, ++_running);
        if (_gated) {
            _gates.push_back(std::make_unique<Gate>());
            Gate &gate = *_gates.back();
            co_await gate;
        } else {
            const NextTurn nextTurn;
            co_await nextTurn;
        }
        --_running;
        if (_failure) {
            throw *_failure;
        }
        writeTileFile(path, codedTilePng(tileOfUrl(url)));
    }

    void setGated(bool gated) { _gated = gated; }
    void failWith(std::optional<TransportError> failure) { _failure = std::move(failure); }

    // Lets the oldest held fetch go on; false when none is held.
    bool releaseNext()
    {
        for (const std::unique_ptr<Gate> &gate : _gates) {
            if (!gate->isOpen()) {
                gate->open();
                return true;
            }
        }
        return false;
    }
    void releaseAll()
    {
        while (releaseNext()) {
        }
    }

    [[nodiscard]] QList<MapTile> fetched() const
    {
        QList<MapTile> tiles;
        for (const QString &url : _urls) {
            tiles.append(tileOfUrl(url));
        }
        return tiles;
    }
    [[nodiscard]] int fetchCount() const { return static_cast<int>(_urls.size()); }
    [[nodiscard]] int running() const { return _running; }
    [[nodiscard]] int mostRunning() const { return _mostRunning; }

private:
    QStringList _urls;
    bool _gated = false;
    std::optional<TransportError> _failure;
    // Gates stay where they are while fetches add more.
    std::deque<std::unique_ptr<Gate>> _gates;
    int _running = 0;
    int _mostRunning = 0;
};

// The answers of one batch, checked to be one per listed tile and then finished once.
class Answers final
{
public:
    Answers(std::unique_ptr<TileLoadBatch> batch, qsizetype listed)
        : _batch(std::move(batch)), _listed(listed), _finishing(_batch.get(), &TileLoadBatch::finished)
    {
        TileLoadBatch *source = _batch.get();
        QObject::connect(source, &TileLoadBatch::tileLoaded, source, [this](const MapTile &tile) {
            noteAnswer();
            loaded.append(tile);
        });
        QObject::connect(source, &TileLoadBatch::tileFailed, source, [this](const MapTile &tile, const QString &error) {
            noteAnswer();
            failed.append(tile);
            errors.append(error);
        });
        QObject::connect(source, &TileLoadBatch::finished, source, [this] { ++_finished; });
    }
    Q_DISABLE_COPY_MOVE(Answers)

    // Waits on the signal, which wakes at once, where polling would sleep whenever the workers are busy.
    [[nodiscard]] bool waitFinished() { return _finished > 0 || _finishing.wait(kWaitLimitMs); }
    // Finished once, after one answer per listed tile.
    [[nodiscard]] bool isComplete() const
    {
        return _finished == 1 && !_answeredAfterFinish && loaded.size() + failed.size() == _listed;
    }
    [[nodiscard]] qsizetype answerCount() const { return loaded.size() + failed.size(); }
    void drop() { _batch.reset(); }

    QList<MapTile> loaded;
    QList<MapTile> failed;
    QStringList errors;

private:
    void noteAnswer()
    {
        if (_finished > 0) {
            _answeredAfterFinish = true;
        }
    }

    std::unique_ptr<TileLoadBatch> _batch;
    qsizetype _listed;
    int _finished = 0;
    bool _answeredAfterFinish = false;
    QSignalSpy _finishing;
};

std::unique_ptr<Answers> load(MapImageDictionary &cache, const QList<MapTile> &tiles)
{
    return std::make_unique<Answers>(cache.loadMapTiles(tiles), tiles.size());
}

// Sorted by position, so answers that arrive in any order compare.
QList<MapTile> sorted(QList<MapTile> tiles)
{
    std::sort(tiles.begin(), tiles.end(), [](const MapTile &a, const MapTile &b) {
        return std::tie(a.zoomLevel, a.x, a.y, a.offsetX) < std::tie(b.zoomLevel, b.x, b.y, b.offsetX);
    });
    return tiles;
}

TransportError failureOfKind(const QString &kind)
{
    if (kind == u"404") {
        return TransportError(TransportErrorKind::badResponse, TransportReply{404, QString(), {}});
    }
    if (kind == u"refused") {
        return TransportError(TransportErrorKind::connectionError);
    }
    return TransportError(TransportErrorKind::receiveTimeout);
}

} // namespace

class MapImageDictionaryTest final : public QObject
{
    Q_OBJECT

private:
    std::optional<AppFixture> _app;
    std::shared_ptr<FakeMapRepository> _repository;
    std::unique_ptr<FakeClock> _clock;
    std::unique_ptr<ProviderContainer> _container;

    // A new container on a clock at `start`, over the fixture's folders: with the fake repository, or with the
    // real one.
    void useClock(const QDateTime &start, bool realRepository = false)
    {
        _container.reset();
        _clock = std::make_unique<FakeClock>(start);
        _container = makeContainer(*_clock, *_app, realRepository ? nullptr : _repository);
    }

    static std::unique_ptr<ProviderContainer> makeContainer(Clock &clock, const AppFixture &app,
                                                            const std::shared_ptr<MapRepository> &repository)
    {
        std::vector<ProviderOverride> overrides{
            directoriesProvider.overrideWithValue(std::static_pointer_cast<const Directories>(app.directories()))};
        if (repository) {
            overrides.push_back(mapRepositoryProvider.overrideWithValue(repository));
        }
        return std::make_unique<ProviderContainer>(clock, std::move(overrides));
    }

    // The container's tile cache.
    MapImageDictionary &cache() { return *_container->read(mapImageDictionaryProvider); }
    QString fileOf(const MapTile &tile) { return ::fileOf(cache(), tile); }
    std::optional<QColor> memoryColor(const MapTile &tile) { return ::memoryColor(cache(), tile); }
    std::unique_ptr<Answers> load(const QList<MapTile> &tiles) { return ::load(cache(), tiles); }

private slots:
    void init()
    {
        _app.emplace();
        _repository = std::make_shared<FakeMapRepository>();
        useClock({});
    }

    void cleanup()
    {
        _repository->releaseAll();
        _container.reset();
        _clock.reset();
        _repository.reset();
        _app.reset();
    }

    // A tile in memory is answered on the next turn, after the caller connected, without looking at its file.
    void answersTilesInMemoryOnNextTurn()
    {
        const MapTile tile = tileAt(13, 7252, 3234);
        writeTileFile(fileOf(tile), codedTilePng(tile));
        const std::unique_ptr<Answers> first = load({tile});
        QVERIFY(first->waitFinished());
        QVERIFY(first->isComplete());
        QCOMPARE(first->loaded, QList<MapTile>{tile});
        QVERIFY(QFile::remove(fileOf(tile)));

        MapTile onScreen = tile;
        onScreen.offsetX = 751.0;
        const std::unique_ptr<Answers> second = load({onScreen, tile});
        QCOMPARE(second->answerCount(), 0);
        QVERIFY(second->waitFinished());
        QVERIFY(second->isComplete());
        QCOMPARE(second->loaded, (QList<MapTile>{onScreen, tile}));
        QCOMPARE(_repository->fetchCount(), 0);
        QVERIFY(!QFileInfo::exists(fileOf(tile)));
        QCOMPARE(memoryColor(tile), codedTileColor(tile));
    }

    void existsTakesTilePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");

        QTest::newRow("the tile") << u"map/13/7252/3234.png"_s << true;
        QTest::newRow("another tile") << u"map/13/7252/3235.png"_s << false;
        QTest::newRow("leading zero") << u"map/13/07252/3234.png"_s << false;
        QTest::newRow("no folder") << u"13/7252/3234.png"_s << false;
        QTest::newRow("other suffix") << u"map/13/7252/3234.jpg"_s << false;
        QTest::newRow("extra part") << u"map/13/7252/3234/1.png"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void existsTakesTilePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        const MapTile tile = tileAt(13, 7252, 3234);
        writeTileFile(fileOf(tile), codedTilePng(tile));
        const std::unique_ptr<Answers> answers = load({tile});
        QVERIFY(answers->waitFinished());
        QCOMPARE(cache().exists(path), exists);
    }

    // Files are used up to and including seven days after their last change and downloaded again after
    // that; the age is a difference of instants, also across a change of daylight-saving time (this test
    // also runs under TZ=America/Los_Angeles, which moves its clocks on 2024-03-10).
    void refreshesFilesOlderThanSevenDays_data()
    {
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("downloads");

        const QDateTime april(QDate(2024, 4, 1), QTime(9, 0));
        const QDateTime acrossDst(QDate(2024, 3, 9), QTime(3, 0));
        QTest::newRow("april, 604800 s") << april << kMaxAge << false;
        QTest::newRow("april, 604801 s") << april << kMaxAge + 1 << true;
        QTest::newRow("across 2024-03-10, 604800 s") << acrossDst << kMaxAge << false;
        QTest::newRow("across 2024-03-10, 604801 s") << acrossDst << kMaxAge + 1 << true;
        QTest::newRow("across 2024-03-10, 604800 s less one hour") << acrossDst << kMaxAge - 3600 << false;
    }
    void refreshesFilesOlderThanSevenDays()
    {
        QFETCH(QDateTime, modified);
        QFETCH(qint64, age);
        QFETCH(bool, downloads);
        const MapTile tile = tileAt(13, 7252, 3234);
        const QColor old(1, 2, 3);
        const QDateTime written = writeTileFile(fileOf(tile), flatPng(old), modified);
        QVERIFY(written.isValid());
        useClock(written.addSecs(age));

        const std::unique_ptr<Answers> answers = load({tile});
        QVERIFY(answers->waitFinished());
        QVERIFY(answers->isComplete());
        QCOMPARE(answers->loaded, QList<MapTile>{tile});
        QCOMPARE(_repository->fetchCount(), downloads ? 1 : 0);
        QCOMPARE(memoryColor(tile), downloads ? codedTileColor(tile) : old);
    }

    // The 3001st tile stored evicts the first, however often the first was looked up or asked for in
    // between; files stay. The tiles are 16 pixels a side, so the full table stays small.
    void evictsFirstStoredBeyondBound()
    {
        const auto small = [](MapTile tile) {
            tile.width = 16;
            tile.height = 16;
            return tile;
        };
        const QByteArray png = flatPng(QColor(10, 20, 30), {16, 16});
        const MapTile first = small(tileAt(17, 999, 1999));
        writeTileFile(fileOf(first), png);
        QList<MapTile> others;
        for (const MapTile &tile : tileBlock(17, 1000, 60, 2000, 50)) {
            others.append(small(tile));
            writeTileFile(fileOf(tile), png);
        }
        QCOMPARE(others.size(), tile_cache::kMaxMemoryTiles);
        QList<MapTile> evicted;
        const QMetaObject::Connection watching = connect(&cache(), &MapImageDictionary::tileEvicted, this,
                                                         [&evicted](const MapTile &tile) { evicted.append(tile); });

        const std::unique_ptr<Answers> firstLoad = load({first});
        QVERIFY(firstLoad->waitFinished());
        // Lookups and requests of a tile in memory leave its place in the order.
        QVERIFY(cache().image(first) != nullptr);
        QVERIFY(cache().exists(first.path()));
        const std::unique_ptr<Answers> again = load({first});
        QVERIFY(again->waitFinished());
        const std::unique_ptr<Answers> rest = load(others.first(others.size() - 1));
        QVERIFY(rest->waitFinished());
        QCOMPARE(cache().memoryTileCount(), tile_cache::kMaxMemoryTiles);
        QVERIFY(cache().exists(first.path()));
        QVERIFY(evicted.isEmpty());

        const std::unique_ptr<Answers> last = load({others.last()});
        QVERIFY(last->waitFinished());
        QVERIFY(last->isComplete());
        QCOMPARE(cache().memoryTileCount(), tile_cache::kMaxMemoryTiles);
        QVERIFY(!cache().exists(first.path()));
        QVERIFY(cache().exists(others.first().path()));
        QVERIFY(cache().exists(others.last().path()));
        QVERIFY(QFileInfo::exists(fileOf(first)));
        QVERIFY(QFileInfo::exists(fileOf(others.last())));
        QVERIFY(QTest::qWaitFor([&evicted] { return !evicted.isEmpty(); }, kWaitLimitMs));
        QCOMPARE(evicted, QList<MapTile>{first});
        disconnect(watching);
    }

    // One download per tile: a second request, at once or after the first ended, downloads nothing more,
    // and every request still gets one answer per listed tile, with the tile as it listed it.
    void downloadsEachTileOnce_data()
    {
        QTest::addColumn<bool>("concurrent");

        QTest::newRow("after the first") << false;
        QTest::newRow("while the first runs") << true;
    }
    void downloadsEachTileOnce()
    {
        QFETCH(bool, concurrent);
        const QList<MapTile> tiles = tileBlock(13, 7250, 3, 3230, 2);
        QList<MapTile> elsewhere;
        for (MapTile tile : tiles) {
            tile.offsetX = 100.0;
            elsewhere.append(tile);
        }
        std::unique_ptr<Answers> first = load(tiles);
        if (!concurrent) {
            QVERIFY(first->waitFinished());
        }
        const std::unique_ptr<Answers> second = load(elsewhere);
        QVERIFY(first->waitFinished());
        QVERIFY(second->waitFinished());

        QVERIFY(first->isComplete());
        QVERIFY(second->isComplete());
        QCOMPARE(sorted(first->loaded), sorted(tiles));
        QCOMPARE(sorted(second->loaded), sorted(elsewhere));
        QCOMPARE(sorted(_repository->fetched()), sorted(tiles));
        for (const MapTile &tile : tiles) {
            QCOMPARE(memoryColor(tile), codedTileColor(tile));
        }
    }

    // At most six downloads run; waiting ones start newest call first, each call's in list order.
    void capsDownloadsNewestCallFirst()
    {
        _repository->setGated(true);
        const QList<MapTile> older = tileBlock(13, 7000, 10, 3000, 1);
        const QList<MapTile> newer = tileBlock(13, 7100, 10, 3000, 1);
        const std::unique_ptr<Answers> olderAnswers = load(older);
        QVERIFY(QTest::qWaitFor([this] { return cache().waitingDownloadCount() == 4; }, kWaitLimitMs));
        QCOMPARE(_repository->running(), 6);
        const std::unique_ptr<Answers> newerAnswers = load(newer);
        QVERIFY(QTest::qWaitFor([this] { return cache().waitingDownloadCount() == 14; }, kWaitLimitMs));

        QList<MapTile> expected = newer;
        for (const MapTile &tile : older) {
            if (!_repository->fetched().contains(tile)) {
                expected.append(tile);
            }
        }
        QCOMPARE(expected.size(), 14);
        while (_repository->releaseNext()) {
        }
        QCOMPARE(_repository->fetched().mid(6), expected);
        QCOMPARE(_repository->mostRunning(), tile_cache::kMaxTileDownloads);
        QVERIFY(olderAnswers->waitFinished());
        QVERIFY(newerAnswers->waitFinished());
        QVERIFY(olderAnswers->isComplete());
        QVERIFY(newerAnswers->isComplete());
        QCOMPARE(olderAnswers->failed.size() + newerAnswers->failed.size(), 0);
    }

    // A waiting tile asked for again moves to the front.
    void askedAgainMovesToFront()
    {
        _repository->setGated(true);
        const QList<MapTile> first = tileBlock(13, 7000, 8, 3000, 1);
        const std::unique_ptr<Answers> firstAnswers = load(first);
        QVERIFY(QTest::qWaitFor([this] { return cache().waitingDownloadCount() == 2; }, kWaitLimitMs));
        const std::unique_ptr<Answers> secondAnswers = load(tileBlock(13, 7100, 3, 3000, 1));
        QVERIFY(QTest::qWaitFor([this] { return cache().waitingDownloadCount() == 5; }, kWaitLimitMs));
        QList<MapTile> waiting;
        for (const MapTile &tile : first) {
            if (!_repository->fetched().contains(tile)) {
                waiting.append(tile);
            }
        }
        QCOMPARE(waiting.size(), 2);

        const std::unique_ptr<Answers> again = load({waiting.last()});
        QVERIFY(_repository->releaseNext());
        QCOMPARE(_repository->fetched().at(6), waiting.last());
        QVERIFY(_repository->releaseNext());
        QCOMPARE(_repository->fetched().at(7), tileAt(13, 7100, 3000));
        _repository->releaseAll();
        QVERIFY(again->waitFinished());
        QVERIFY(again->isComplete());
        QVERIFY(firstAnswers->waitFinished());
        QVERIFY(secondAnswers->waitFinished());
        QCOMPARE(_repository->fetchCount(), 11);
    }

    // An empty file is a blank tile: a normal answer, no image, and the file stays until it changes.
    void zeroByteFileStaysBlank()
    {
        const MapTile tile = tileAt(13, 7252, 3234);
        writeTileFile(fileOf(tile), {});
        for (int round = 0; round < 2; ++round) {
            const std::unique_ptr<Answers> answers = load({tile});
            QVERIFY(answers->waitFinished());
            QVERIFY(answers->isComplete());
            QCOMPARE(answers->loaded, QList<MapTile>{tile});
            QVERIFY(!cache().exists(tile.path()));
            QVERIFY(QFileInfo::exists(fileOf(tile)));
        }
        QCOMPARE(_repository->fetchCount(), 0);
    }

    // A file that cannot be shown is deleted after a normal answer, and the next request downloads it.
    void deletesFilesThatCannotBeShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        const MapTile tile = tileAt(13, 7252, 3234);
        QTest::newRow("not an image") << QByteArray("<html>gateway error</html>");
        QTest::newRow("cut short") << codedTilePng(tile).left(60);
        QTest::newRow("header of 60000 x 60000") << pngHeaderOnly(60000, 60000);
        QTest::newRow("1100 x 1100 pixels") << flatPng(QColor(1, 2, 3), {1100, 1100});
        QTest::newRow("1025 pixels wide") << flatPng(QColor(1, 2, 3), {1025, 16});
    }
    void deletesFilesThatCannotBeShown()
    {
        QFETCH(QByteArray, bytes);
        const MapTile tile = tileAt(13, 7252, 3234);
        writeTileFile(fileOf(tile), bytes);
        const std::unique_ptr<Answers> answers = load({tile});
        QVERIFY(answers->waitFinished());
        QVERIFY(answers->isComplete());
        QCOMPARE(answers->loaded, QList<MapTile>{tile});
        QVERIFY(!cache().exists(tile.path()));
        QVERIFY(!QFileInfo::exists(fileOf(tile)));
        QCOMPARE(_repository->fetchCount(), 0);

        const std::unique_ptr<Answers> next = load({tile});
        QVERIFY(next->waitFinished());
        QCOMPARE(_repository->fetchCount(), 1);
        QCOMPARE(memoryColor(tile), codedTileColor(tile));
    }

    // A failed download keeps an old file, shown as it is; without a file the tile's answer is a failure,
    // and the next request tries again.
    void handlesFailedDownloads_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("staleFile");

        for (const QString &failure : {u"404"_s, u"refused"_s, u"time-out"_s}) {
            QTest::addRow("%s, stale file", qPrintable(failure)) << failure << true;
            QTest::addRow("%s, no file", qPrintable(failure)) << failure << false;
        }
    }
    void handlesFailedDownloads()
    {
        QFETCH(QString, failure);
        QFETCH(bool, staleFile);
        const MapTile tile = tileAt(13, 7252, 3234);
        const QColor old(1, 2, 3);
        const QByteArray oldBytes = flatPng(old);
        if (staleFile) {
            writeTileFile(fileOf(tile), oldBytes, _clock->now().addSecs(-kMaxAge - 1));
        }
        _repository->failWith(failureOfKind(failure));

        const std::unique_ptr<Answers> answers = load({tile});
        QVERIFY(answers->waitFinished());
        QVERIFY(answers->isComplete());
        QCOMPARE(_repository->fetchCount(), 1);
        if (staleFile) {
            QCOMPARE(answers->loaded, QList<MapTile>{tile});
            QCOMPARE(memoryColor(tile), old);
            QCOMPARE(readFile(fileOf(tile)), oldBytes);
            return;
        }
        QCOMPARE(answers->failed, QList<MapTile>{tile});
        QVERIFY(!answers->errors.constFirst().isEmpty());
        QVERIFY(!cache().exists(tile.path()));
        QVERIFY(!QFileInfo::exists(fileOf(tile)));

        _repository->failWith(std::nullopt);
        const std::unique_ptr<Answers> next = load({tile});
        QVERIFY(next->waitFinished());
        QCOMPARE(next->loaded, QList<MapTile>{tile});
        QCOMPARE(_repository->fetchCount(), 2);
        QCOMPARE(memoryColor(tile), codedTileColor(tile));
    }

    // Dropping a batch drops its answers, not its loads: they still fill the table, and another batch
    // waiting for the same tile still hears of it.
    void droppedBatchStillFillsTable()
    {
        _repository->setGated(true);
        const QList<MapTile> tiles = tileBlock(13, 7252, 2, 3234, 1);
        std::unique_ptr<Answers> dropped = load(tiles);
        const std::unique_ptr<Answers> other = load({tiles.last()});
        QVERIFY(QTest::qWaitFor([this] { return _repository->running() == 2; }, kWaitLimitMs));
        dropped->drop();
        _repository->releaseAll();
        QVERIFY(other->waitFinished());
        QVERIFY(other->isComplete());
        QVERIFY(QTest::qWaitFor(
            [this, &tiles] { return cache().exists(tiles.first().path()) && cache().exists(tiles.last().path()); },
            kWaitLimitMs));
        QCOMPARE(dropped->answerCount(), 0);
    }

    // A background list (the pre-fetch) downloads only the missing and stale files, decodes nothing, and
    // answers each place of a tile, one listed twice included.
    void backgroundListLoadsFilesOnly()
    {
        const QDateTime now = QDateTime::currentDateTime();
        useClock(now);
        const MapTile shown = tileAt(13, 7252, 3234);
        const MapTile fresh = tileAt(13, 7253, 3234);
        const MapTile stale = tileAt(13, 7254, 3234);
        const MapTile missing = tileAt(13, 7255, 3234);
        const std::unique_ptr<Answers> onScreen = load({shown});
        QVERIFY(onScreen->waitFinished());
        QVERIFY(writeTileFile(fileOf(fresh), codedTilePng(fresh), now.addSecs(-kMaxAge)).isValid());
        QVERIFY(writeTileFile(fileOf(stale), codedTilePng(stale), now.addSecs(-kMaxAge - 1)).isValid());
        const int fetchedBefore = _repository->fetchCount();

        const QList<MapTile> tiles{missing, shown, fresh, stale, missing};
        Answers answers(cache().loadMapTiles(tiles, TileDownloadClass::background), tiles.size());
        QVERIFY(answers.waitFinished());
        QVERIFY(answers.isComplete());
        QCOMPARE(sorted(answers.loaded), sorted(tiles));
        QCOMPARE(sorted(_repository->fetched().mid(fetchedBefore)), sorted({missing, stale}));
        QCOMPARE(cache().memoryTileCount(), 1);
        QVERIFY(QFile::exists(fileOf(missing)));
    }

    // Its files are checked on the pool in one task; a drop meanwhile (a logout, a newer pre-fetch) fails
    // each place as dropped and downloads nothing, while a drop of the map's loads leaves it alone.
    void backgroundListDroppedDuringItsCheck_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<bool>("fetches");

        QTest::newRow("every class, as at a logout") << u"all"_s << false;
        QTest::newRow("the background class") << u"background"_s << false;
        QTest::newRow("the map's class") << u"foreground"_s << true;
    }
    void backgroundListDroppedDuringItsCheck()
    {
        QFETCH(QString, drop);
        QFETCH(bool, fetches);
        QList<MapTile> tiles = tileBlock(13, 7000, 30, 3000, 30);
        tiles += tiles.mid(0, 10);
        Answers answers(cache().loadMapTiles(tiles, TileDownloadClass::background), tiles.size());
        if (drop == u"all") {
            cache().dropWaitingLoads();
        } else {
            cache().dropWaitingLoads(drop == u"background" ? TileDownloadClass::background
                                                           : TileDownloadClass::foreground);
        }
        QVERIFY(answers.waitFinished());
        QVERIFY(answers.isComplete());
        if (fetches) {
            QCOMPARE(answers.loaded.size(), tiles.size());
            QCOMPARE(_repository->fetchCount(), 900);
        } else {
            QCOMPARE(answers.failed.size(), tiles.size());
            QCOMPARE(answers.errors.first(), u"the tile download was cancelled"_s);
            QCOMPARE(_repository->fetchCount(), 0);
        }
    }

    // Images are decoded to the tile's size and converted once into a format painted without conversion.
    void convertsImagesOnceForPainting_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QImage::Format>("format");

        QTest::newRow("opaque RGB") << flatPng(QColor(10, 20, 30)) << QImage::Format_RGB32;
        QTest::newRow("RGBA, all opaque")
            << flatPng(QColor(10, 20, 30), {256, 256}, QImage::Format_ARGB32) << QImage::Format_RGB32;
        QTest::newRow("translucent") << flatPng(QColor(10, 20, 30, 128), {256, 256}, QImage::Format_ARGB32)
                                     << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("512 x 512") << flatPng(QColor(10, 20, 30), {512, 512}) << QImage::Format_RGB32;
        QTest::newRow("palette") << flatPng(QColor(10, 20, 30), {256, 256}, QImage::Format_Indexed8)
                                 << QImage::Format_RGB32;
    }
    void convertsImagesOnceForPainting()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QImage::Format, format);
        const MapTile tile = tileAt(13, 7252, 3234);
        writeTileFile(fileOf(tile), bytes);
        const std::unique_ptr<Answers> answers = load({tile});
        QVERIFY(answers->waitFinished());
        const QImage *image = cache().image(tile);
        QVERIFY(image != nullptr);
        QCOMPARE(image->format(), format);
        QCOMPARE(image->size(), QSize(256, 256));
    }

    // Once its container has ended nothing downloads (fresh files still load); without a folder nothing loads,
    // and no file is looked for elsewhere.
    void needsContainerAndFolder()
    {
        const MapTile present = tileAt(13, 7252, 3234);
        const MapTile missing = tileAt(13, 7253, 3234);
        writeTileFile(fileOf(present), codedTilePng(present));
        const std::shared_ptr<MapImageDictionary> kept = _container->read(mapImageDictionaryProvider);
        _container.reset();
        const std::unique_ptr<Answers> detached = ::load(*kept, {present, missing});
        QVERIFY(detached->waitFinished());
        QVERIFY(detached->isComplete());
        QCOMPARE(detached->loaded, QList<MapTile>{present});
        QCOMPARE(detached->failed, QList<MapTile>{missing});
        QCOMPARE(_repository->fetchCount(), 0);

        MapImageDictionary noFolder(QString(), _repository, *_clock);
        const std::unique_ptr<Answers> homeless = ::load(noFolder, {present});
        QVERIFY(homeless->waitFinished());
        QVERIFY(homeless->isComplete());
        QCOMPARE(homeless->failed, QList<MapTile>{present});
        QVERIFY(!QFileInfo::exists(u"map"_s));
    }

    // Two containers in one process keep two caches: a tile in memory in one is not in the other, and the end of
    // one's session drops only the downloads queued in its own.
    void containersDoNotShareTheCache()
    {
        awaitTask(
            SharedPreference::login(
                Auth{.accessToken = u"tile-token"_s, .companyId = u"C1"_s, .userId = u"pilot"_s, .role = u"heli_cs"_s}),
            kTaskLimit);
        useClock(QDateTime::currentDateTime());
        const MapTile tile = tileAt(13, 7252, 3234);
        writeTileFile(fileOf(tile), codedTilePng(tile));
        const std::unique_ptr<Answers> first = load({tile});
        QVERIFY(first->waitFinished());

        const auto otherRepository = std::make_shared<FakeMapRepository>();
        const std::unique_ptr<ProviderContainer> other = makeContainer(*_clock, *_app, otherRepository);
        MapImageDictionary &otherCache = *other->read(mapImageDictionaryProvider);
        QVERIFY(&otherCache != &cache());
        QVERIFY(cache().exists(tile.path()));
        QVERIFY(!otherCache.exists(tile.path()));
        QCOMPARE(otherCache.loadCallCount(), std::uint64_t{0});

        _repository->setGated(true);
        otherRepository->setGated(true);
        const QList<MapTile> queued = tileBlock(13, 7000, 8, 3000, 1);
        const std::unique_ptr<Answers> mine = load(queued);
        const std::unique_ptr<Answers> theirs = ::load(otherCache, queued);
        QVERIFY(QTest::qWaitFor(
            [this, &otherCache] {
                return cache().waitingDownloadCount() == 2 && otherCache.waitingDownloadCount() == 2;
            },
            kWaitLimitMs));
        awaitTask(other->notifier(sessionStateProvider).logout(), kTaskLimit);
        QVERIFY(QTest::qWaitFor([&otherCache] { return otherCache.waitingDownloadCount() == 0; }, kWaitLimitMs));
        QCOMPARE(cache().waitingDownloadCount(), 2);

        _repository->releaseAll();
        otherRepository->releaseAll();
        QVERIFY(mine->waitFinished());
        QVERIFY(theirs->waitFinished());
        QVERIFY(mine->isComplete());
        QVERIFY(theirs->isComplete());
        QCOMPARE(mine->failed.size(), 0);
        QCOMPARE(theirs->failed.size(), 2);
        QCOMPARE(_repository->fetchCount(), 8);
        QCOMPARE(otherRepository->fetchCount(), 6);
    }

    // Through the real repository: the tile lands in the application-support folder, fetched once with the
    // bearer.
    void downloadsIntoSupportFolder()
    {
        ScriptedHttpServer gateway;
        AppFixture::useServers(gateway.origin(), gateway.origin());
        AppFixture::useDownloadLimits({kPatientLimits, kPatientLimits});
        awaitTask(TokenStorage::write(u"tile-token"_s), kTaskLimit);
        useClock(QDateTime::currentDateTime(), true);
        const MapTile tile = tileAt(13, 7252, 3234);
        const QByteArray png = codedTilePng(tile);
        gateway.setDefault(ReplyScript::text(200, png, "image/png"));

        const std::unique_ptr<Answers> answers = load({tile});
        QVERIFY(answers->waitFinished());
        QVERIFY(answers->isComplete());
        QCOMPARE(answers->loaded, QList<MapTile>{tile});
        QCOMPARE(readFile(_app->directories()->applicationSupport() + u"/map/13/7252/3234.png"_s), png);
        QCOMPARE(gateway.requests().size(), 1);
        QCOMPARE(gateway.requests().at(0).path,
                 QByteArray("/heli/proxy/api/v1/map/a_smd/NONE/1/EPSG4612/13/7252/3234.png"));
        QVERIFY(gateway.requests().at(0).header("authorization") == QByteArray("Bearer tile-token"));
        QCOMPARE(memoryColor(tile), codedTileColor(tile));
    }

    // A download that fails, on an answer, part-way or without a server, leaves the old file byte for byte
    // and no temporary file; the old image is shown. Without a session (no token, or the empty one of an offline
    // session) no tile request goes out at all.
    void realFailedDownloadKeepsOldFile_data()
    {
        QTest::addColumn<QString>("failure");

        QTest::newRow("404") << u"404"_s;
        QTest::newRow("closed mid-body") << u"closed"_s;
        QTest::newRow("offline") << u"offline"_s;
        QTest::newRow("no token") << u"no token"_s;
        QTest::newRow("empty token") << u"empty token"_s;
    }
    void realFailedDownloadKeepsOldFile()
    {
        QFETCH(QString, failure);
        ScriptedHttpServer gateway;
        const QString origin =
            failure == u"offline" ? u"http://127.0.0.1:"_s + QString::number(closedPort()) : gateway.origin();
        AppFixture::useServers(origin, origin);
        AppFixture::useDownloadLimits({kPatientLimits, kPatientLimits});
        const bool signedOut = failure.endsWith(u"token"_s);
        if (failure == u"no token"_s) {
            awaitTask(TokenStorage::deleteToken(), kTaskLimit);
        } else {
            awaitTask(TokenStorage::write(failure == u"empty token"_s ? QString() : u"tile-token"_s), kTaskLimit);
        }
        useClock(QDateTime::currentDateTime(), true);
        const MapTile tile = tileAt(13, 7252, 3234);
        if (signedOut) {
            gateway.setDefault(ReplyScript::text(200, codedTilePng(tile), "image/png"));
        } else if (failure == u"404") {
            gateway.setDefault(ReplyScript::json(404, "{\"errors\":[]}"));
        } else {
            ReplyScript cut = ReplyScript::text(200, codedTilePng(tile), "image/png");
            cut.closeAfterBytes = 40;
            gateway.setDefault(cut);
        }
        const QColor old(1, 2, 3);
        const QByteArray oldBytes = flatPng(old);
        writeTileFile(fileOf(tile), oldBytes, _clock->now().addDays(-8));

        const std::unique_ptr<Answers> answers = load({tile});
        QVERIFY(answers->waitFinished());
        QVERIFY(answers->isComplete());
        QCOMPARE(answers->loaded, QList<MapTile>{tile});
        QCOMPARE(gateway.requests().size(), failure == u"offline" || signedOut ? 0 : 1);
        QCOMPARE(gateway.connectionCount(), failure == u"offline" || signedOut ? 0 : 1);
        QCOMPARE(readFile(fileOf(tile)), oldBytes);
        QCOMPARE(tileFiles(cache().baseFolder()), QStringList{tile.path()});
        QCOMPARE(memoryColor(tile), old);
    }
};

QTEST_GUILESS_MAIN(MapImageDictionaryTest)
#include "tst_map_image_dictionary.moc"
