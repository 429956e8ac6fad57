#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include <QTest>

#include <qcoro/qcorotask.h>

#include "model/map/tile_download_queue.h"
#include "support/gate.h"

using namespace hv;
using namespace Qt::StringLiterals;

namespace {

using namespace std::chrono_literals;

// Every wait of these tests ends long before this, or the case fails.
constexpr int kWaitLimitMs = 10000;

MapTile tileAt(int x)
{
    return MapTile{.x = x, .y = 100, .zoomLevel = 13};
}

// A fetch per tile that waits until the test opens its gate; records the order fetches start in and how
// many ran at once.
class GatedFetches final
{
public:
    TileDownloadQueue::Fetch fetch()
    {
        return [this](MapTile tile) { return run(tile); };
    }

    void open(int x) { _gates[x].open(); }
    void failNext(int x) { _failing[x] = true; }

    [[nodiscard]] const QList<int> &started() const { return _started; }
    [[nodiscard]] int running() const { return _running; }
    [[nodiscard]] int mostRunning() const { return _mostRunning; }

private:
    QCoro::Task<> run(MapTile tile)
    {
        _started.append(tile.x);
        _mostRunning = std::max(_mostRunning, ++_running);
        test::Gate &gate = _gates[tile.x];
        co_await gate;
        --_running;
        if (_failing[tile.x]) {
            throw std::runtime_error("tile fetch failed");
        }
    }

    std::map<int, test::Gate> _gates;
    std::map<int, bool> _failing;
    QList<int> _started;
    int _running = 0;
    int _mostRunning = 0;
};

// The outcome of a download the test does not await at once.
struct Outcome {
    bool done = false;
    QString error;
};

QCoro::Task<> track(QCoro::Task<> download, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await download;
    } catch (const std::exception &error) {
        outcome->error = QString::fromUtf8(error.what());
    }
    outcome->done = true;
}

std::shared_ptr<Outcome> start(TileDownloadQueue &queue, int x, std::uint64_t call, int index,
                               TileDownloadClass downloadClass = TileDownloadClass::foreground)
{
    auto outcome = std::make_shared<Outcome>();
    track(queue.download(tileAt(x), {downloadClass, call, index}), outcome);
    return outcome;
}

// Starts one call's list of tiles.
QList<std::shared_ptr<Outcome>> startCall(TileDownloadQueue &queue, std::uint64_t call, const QList<int> &xs,
                                          TileDownloadClass downloadClass = TileDownloadClass::foreground)
{
    QList<std::shared_ptr<Outcome>> outcomes;
    for (int index = 0; index < xs.size(); ++index) {
        outcomes.append(start(queue, xs.at(index), call, index, downloadClass));
    }
    return outcomes;
}

QList<int> range(int first, int count)
{
    QList<int> xs;
    for (int x = first; x < first + count; ++x) {
        xs.append(x);
    }
    return xs;
}

bool allDone(const QList<std::shared_ptr<Outcome>> &outcomes)
{
    return std::all_of(outcomes.cbegin(), outcomes.cend(), [](const auto &outcome) { return outcome->done; });
}

} // namespace

class TileDownloadQueueTest final : public QObject
{
    Q_OBJECT

private slots:
    void ordersByClassCallAndIndex_data()
    {
        QTest::addColumn<TileDownloadOrder>("first");
        QTest::addColumn<TileDownloadOrder>("second");

        const auto fg = TileDownloadClass::foreground;
        const auto bg = TileDownloadClass::background;
        QTest::newRow("newer call first") << TileDownloadOrder{fg, 5, 9} << TileDownloadOrder{fg, 4, 0};
        QTest::newRow("list order within a call") << TileDownloadOrder{fg, 5, 1} << TileDownloadOrder{fg, 5, 2};
        QTest::newRow("map before an newer background call")
            << TileDownloadOrder{fg, 1, 9} << TileDownloadOrder{bg, 5, 0};
        QTest::newRow("newer background call first") << TileDownloadOrder{bg, 5, 9} << TileDownloadOrder{bg, 4, 0};
    }
    void ordersByClassCallAndIndex()
    {
        QFETCH(TileDownloadOrder, first);
        QFETCH(TileDownloadOrder, second);
        QVERIFY(startsBefore(first, second));
        QVERIFY(!startsBefore(second, first));
        QVERIFY(!startsBefore(first, first));
    }

    // The tiles of the newest call start first, each call's in its list order; a tile asked for again, by a
    // raise or by one more download of it, moves up to the new place.
    void startsInDownloadOrder_data()
    {
        QTest::addColumn<QString>("again");
        QTest::addColumn<QList<int>>("expected");

        // Call 1: 0-4 (0 runs at once, the only slot); call 2: 10-12.
        QTest::newRow("newest call first") << QString() << QList<int>{0, 10, 11, 12, 1, 2, 3, 4};
        QTest::newRow("raised by call 3") << u"raise"_s << QList<int>{0, 3, 10, 11, 12, 1, 2, 4};
        QTest::newRow("asked again by call 3") << u"download"_s << QList<int>{0, 3, 10, 11, 12, 1, 2, 4};
    }
    void startsInDownloadOrder()
    {
        QFETCH(QString, again);
        QFETCH(QList<int>, expected);
        GatedFetches fetches;
        TileDownloadQueue queue(1, fetches.fetch());
        QList<std::shared_ptr<Outcome>> outcomes = startCall(queue, 1, {0, 1, 2, 3, 4});
        outcomes += startCall(queue, 2, {10, 11, 12});
        if (again == u"raise") {
            queue.raise(MapTileKey::of(tileAt(3)), {TileDownloadClass::foreground, 3, 0});
        } else if (again == u"download") {
            outcomes.append(start(queue, 3, 3, 0));
        }
        QCOMPARE(queue.runningCount(), 1);
        QCOMPARE(queue.waitingCount(), 7);

        for (const int x : expected) {
            QCOMPARE(fetches.started().last(), x);
            fetches.open(x);
        }
        QCOMPARE(fetches.started(), expected);
        QVERIFY(QTest::qWaitFor([&] { return allDone(outcomes); }, kWaitLimitMs));
        QCOMPARE(fetches.mostRunning(), 1);
    }

    // A pre-fetch's thousands of waiting tiles keep the download order through raises and repeats: each
    // slot that frees takes the best waiting tile.
    void keepsTheOrderOfThousandsWaiting()
    {
        const auto bg = TileDownloadClass::background;
        GatedFetches fetches;
        TileDownloadQueue queue(1, fetches.fetch());
        QList<std::shared_ptr<Outcome>> outcomes = startCall(queue, 1, {99999});
        outcomes += startCall(queue, 2, range(0, 1500), bg);
        outcomes += startCall(queue, 3, range(2000, 500));
        outcomes += startCall(queue, 4, range(3000, 500), bg);
        queue.raise(MapTileKey::of(tileAt(700)), {TileDownloadClass::foreground, 5, 0});
        outcomes.append(start(queue, 3100, 6, 0));
        // Asked again from a place further back: it keeps its own.
        outcomes.append(start(queue, 2100, 2, 5));
        QCOMPARE(queue.waitingCount(), 2500);

        QList<int> expected{99999, 3100, 700};
        expected += range(2000, 500);
        for (const int x : range(3000, 500) + range(0, 1500)) {
            if (x != 3100 && x != 700) {
                expected.append(x);
            }
        }
        for (const int x : expected) {
            QCOMPARE(fetches.started().last(), x);
            fetches.open(x);
        }
        QCOMPARE(fetches.started(), expected);
        QVERIFY(QTest::qWaitFor([&] { return allDone(outcomes); }, kWaitLimitMs));
    }

    void capsRunningDownloads()
    {
        GatedFetches fetches;
        TileDownloadQueue queue(6, fetches.fetch());
        const QList<std::shared_ptr<Outcome>> outcomes = startCall(queue, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        QCOMPARE(queue.runningCount(), 6);
        QCOMPARE(queue.waitingCount(), 4);
        QVERIFY(queue.isRunning(MapTileKey::of(tileAt(5))));
        QVERIFY(queue.isWaiting(MapTileKey::of(tileAt(6))));

        // A failed download frees its slot as a finished one does.
        fetches.failNext(0);
        for (int x = 0; x < 10; ++x) {
            fetches.open(x);
        }
        QCOMPARE(fetches.started().size(), 10);
        QCOMPARE(fetches.mostRunning(), 6);
        QCOMPARE(queue.runningCount(), 0);
        QCOMPARE(queue.waitingCount(), 0);
        QVERIFY(QTest::qWaitFor([&] { return allDone(outcomes); }, kWaitLimitMs));
        QCOMPARE(outcomes.at(0)->error, u"tile fetch failed"_s);
        QCOMPARE(outcomes.at(9)->error, QString());
    }

    // Background downloads hold at most half of the slots, at least one, and start only while no map
    // download waits; a background tile the map asks for starts with the map's.
    void backgroundWaitsBehindTheMap_data()
    {
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("backgroundSlots");

        QTest::newRow("six") << 6 << 3;
        QTest::newRow("seven") << 7 << 3;
        QTest::newRow("three") << 3 << 1;
        QTest::newRow("two") << 2 << 1;
        QTest::newRow("one") << 1 << 1;
    }
    void backgroundWaitsBehindTheMap()
    {
        QFETCH(int, slotCount);
        QFETCH(int, backgroundSlots);
        const auto bg = TileDownloadClass::background;
        GatedFetches fetches;
        TileDownloadQueue queue(slotCount, fetches.fetch());
        QList<std::shared_ptr<Outcome>> outcomes = startCall(queue, 1, range(0, 20), bg);
        QCOMPARE(queue.runningCount(), backgroundSlots);
        QCOMPARE(queue.runningBackgroundCount(), backgroundSlots);

        // The map's tiles take the free slotCount; tile 15, waiting as background, is one of them.
        QList<int> map = range(100, slotCount);
        map.insert(1, 15);
        outcomes += startCall(queue, 2, map);
        const int free = slotCount - backgroundSlots;
        QCOMPARE(queue.runningCount(), slotCount);
        QCOMPARE(fetches.started().mid(backgroundSlots), map.mid(0, free));
        // A background slot that frees goes to the map while a map tile waits.
        fetches.open(0);
        QCOMPARE(fetches.started().last(), map.at(free));
        QCOMPARE(queue.runningBackgroundCount(), backgroundSlots - 1);

        for (const int x : map) {
            fetches.open(x);
        }
        QCOMPARE(queue.runningBackgroundCount(), backgroundSlots);
        QCOMPARE(queue.runningCount(), backgroundSlots);
        for (int x = 0; x < 20; ++x) {
            fetches.open(x);
            QVERIFY(queue.runningBackgroundCount() <= backgroundSlots);
        }
        QVERIFY(QTest::qWaitFor([&] { return allDone(outcomes); }, kWaitLimitMs));
        QCOMPARE(fetches.started().size(), 20 + slotCount);
        QCOMPARE(fetches.started().count(15), 1);
    }

    // A tile the map asks for that the pre-fetch already queued starts at once while a slot is free, whether it
    // is asked for again or raised, and does not wait for a background download to end.
    void aQueuedTileTheMapWantsStartsAtOnce_data()
    {
        QTest::addColumn<bool>("raised");
        QTest::newRow("asked for again") << false;
        QTest::newRow("raised") << true;
    }
    void aQueuedTileTheMapWantsStartsAtOnce()
    {
        QFETCH(bool, raised);
        GatedFetches fetches;
        TileDownloadQueue queue(6, fetches.fetch());
        QList<std::shared_ptr<Outcome>> outcomes = startCall(queue, 1, range(0, 20), TileDownloadClass::background);
        QCOMPARE(queue.runningBackgroundCount(), 3);
        if (raised) {
            queue.raise(MapTileKey::of(tileAt(15)), {TileDownloadClass::foreground, 2, 0});
        } else {
            outcomes.append(start(queue, 15, 2, 0));
        }
        QVERIFY(queue.isRunning(MapTileKey::of(tileAt(15))));
        QCOMPARE(queue.runningCount(), 4);
        QCOMPARE(queue.runningBackgroundCount(), 3);
        for (int x = 0; x < 20; ++x) {
            fetches.open(x);
        }
        QVERIFY(QTest::qWaitFor([&] { return allDone(outcomes); }, kWaitLimitMs));
    }

    void cancelsWaitingDownloadsOfOneClass()
    {
        GatedFetches fetches;
        TileDownloadQueue queue(2, fetches.fetch());
        const QList<std::shared_ptr<Outcome>> background =
            startCall(queue, 1, {0, 1, 2}, TileDownloadClass::background);
        const QList<std::shared_ptr<Outcome>> map = startCall(queue, 2, {10, 11});
        QCOMPARE(fetches.started(), (QList<int>{0, 10}));

        queue.cancelWaiting(TileDownloadClass::background);
        QVERIFY(QTest::qWaitFor([&] { return background.at(1)->done && background.at(2)->done; }, kWaitLimitMs));
        QCOMPARE(background.at(1)->error, u"the tile download was cancelled"_s);
        QVERIFY(!background.at(0)->done);
        QVERIFY(queue.isWaiting(MapTileKey::of(tileAt(11))));
        for (const int x : {0, 10, 11}) {
            fetches.open(x);
        }
        QVERIFY(QTest::qWaitFor([&] { return allDone(map) && background.at(0)->done; }, kWaitLimitMs));
        QCOMPARE(background.at(0)->error, QString());
        QCOMPARE(fetches.started(), (QList<int>{0, 10, 11}));
    }

    // However many ask for a tile, it is fetched once, and each of them learns how it ended.
    void joinsWaitersOfOneTile_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("running");

        QTest::newRow("running, succeeds") << false << true;
        QTest::newRow("running, fails") << true << true;
        QTest::newRow("waiting, succeeds") << false << false;
        QTest::newRow("waiting, fails") << true << false;
    }
    void joinsWaitersOfOneTile()
    {
        QFETCH(bool, fails);
        QFETCH(bool, running);
        GatedFetches fetches;
        TileDownloadQueue queue(1, fetches.fetch());
        // Without a free slot the tile waits while the others join it.
        const std::shared_ptr<Outcome> blocker = running ? nullptr : start(queue, 99, 1, 0);
        const std::shared_ptr<Outcome> first = start(queue, 7, 2, 0);
        const std::shared_ptr<Outcome> second = start(queue, 7, 3, 0);
        const std::shared_ptr<Outcome> third = start(queue, 7, 3, 1);
        QCOMPARE(queue.runningCount() + queue.waitingCount(), running ? 1 : 2);
        if (fails) {
            fetches.failNext(7);
        }
        if (!running) {
            fetches.open(99);
        }
        fetches.open(7);

        QVERIFY(QTest::qWaitFor([&] { return first->done && second->done && third->done; }, kWaitLimitMs));
        QCOMPARE(fetches.started().count(7), 1);
        const QString error = fails ? u"tile fetch failed"_s : QString();
        QCOMPARE(first->error, error);
        QCOMPARE(second->error, error);
        QCOMPARE(third->error, error);
        // Asked for after the end: a new download.
        const std::shared_ptr<Outcome> later = start(queue, 7, 4, 0);
        QCOMPARE(fetches.started().count(7), 2);
        fetches.open(7);
        QVERIFY(QTest::qWaitFor([&] { return later->done; }, kWaitLimitMs));
    }

    // Waiters resume on a later turn, never inside the call that ended the download.
    void resumesWaitersOnLaterTurn()
    {
        GatedFetches fetches;
        TileDownloadQueue queue(1, fetches.fetch());
        const std::shared_ptr<Outcome> outcome = start(queue, 1, 1, 0);
        fetches.open(1);
        QVERIFY(!outcome->done);
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, kWaitLimitMs));
    }

    void cancelsWaitingDownloadsOnly()
    {
        GatedFetches fetches;
        auto queue = std::make_unique<TileDownloadQueue>(1, fetches.fetch());
        const std::shared_ptr<Outcome> running = start(*queue, 1, 1, 0);
        const std::shared_ptr<Outcome> waiting = start(*queue, 2, 1, 1);
        queue.reset();
        QVERIFY(QTest::qWaitFor([&] { return waiting->done; }, kWaitLimitMs));
        QCOMPARE(waiting->error, u"the tile download was cancelled"_s);
        QVERIFY(!running->done);
        // The running download outlives its queue and ends normally.
        fetches.open(1);
        QVERIFY(QTest::qWaitFor([&] { return running->done; }, kWaitLimitMs));
        QCOMPARE(running->error, QString());
        QCOMPARE(fetches.started(), QList<int>{1});
    }
};

QTEST_GUILESS_MAIN(TileDownloadQueueTest)
#include "tst_tile_download_queue.moc"
