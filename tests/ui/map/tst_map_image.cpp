#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "model/map/map_image_dictionary.h"
#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/map_tile_files.h"
#include "ui/map/map_image.h"
#include "ui/map/map_notifier.h"
#include "ui/map/map_painter.h"
#include "ui/map/map_plane_picture.h"
#include "ui/map/map_wrapped_picture.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// Every wait of these tests ends long before this, or the case fails.
constexpr int kWaitLimitMs = 30000;
constexpr QSize kMapSize{600, 400};

QString fileOf(const MapImageDictionary &cache, const MapTile &tile)
{
    return cache.baseFolder() + u'/' + tile.path();
}

// The default centre at the given display scale of zoom level 13 (scale 4 × displayScale).
std::unique_ptr<MapPainterInformation> viewportAt(double displayScale, QSize size = kMapSize)
{
    auto viewport = std::make_unique<MapPainterInformation>();
    viewport->setDeviceSize(size.width(), size.height());
    viewport->setMapType();
    viewport->move(4.0 * displayScale);
    return viewport;
}

// Writes the tiles' coded files and loads them into memory.
[[nodiscard]] bool loadTiles(MapImageDictionary &cache, const QList<MapTile> &tiles, const QByteArray &sharedPng = {})
{
    for (const MapTile &tile : tiles) {
        writeTileFile(fileOf(cache, tile), sharedPng.isEmpty() ? codedTilePng(tile) : sharedPng);
    }
    const std::unique_ptr<TileLoadBatch> batch = cache.loadMapTiles(tiles);
    QSignalSpy finished(batch.get(), &TileLoadBatch::finished);
    return finished.wait(kWaitLimitMs);
}

bool allInMemory(const MapImageDictionary &cache, const QList<MapTile> &tiles)
{
    return std::all_of(tiles.cbegin(), tiles.cend(),
                       [&cache](const MapTile &tile) { return cache.image(tile) != nullptr; });
}

// An image of the map area at the given device pixel ratio, filled with `fill`.
QImage mapArea(const MapPainterInformation &viewport, qreal devicePixelRatio, Qt::GlobalColor fill)
{
    QImage image(QSize(std::lround(viewport.displayWidth() * devicePixelRatio),
                       std::lround(viewport.displayHeight() * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(fill);
    return image;
}

// The map painted into an image of the given device pixel ratio, on white.
QImage painted(const MapPainterInformation &viewport, const MapNotifier &tiles, qreal devicePixelRatio)
{
    QImage image = mapArea(viewport, devicePixelRatio, Qt::white);
    QPainter painter(&image);
    MapPainter(viewport, tiles).paint(painter);
    return image;
}

// The first white pixel, if any: a spot no tile covered.
std::optional<QPoint> firstWhitePixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255)) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

// The colour at the centre of the map area.
QColor centreColor(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The layer's paint as the map paints it (white background and tiles, from the plane's picture once there is
// one) at the ratio.
QImage throughLayer(MapPlanePicture &picture, MapImage &layer, const MapPainterInformation &viewport,
                    qreal devicePixelRatio)
{
    QImage image = mapArea(viewport, devicePixelRatio, Qt::black);
    QPainter painter(&image);
    MapLayer *const layers[] = {&layer};
    picture.paint(painter, viewport, layers);
    return image;
}

// The tiles a picture round the view may reach: those of the view grown by the picture's margin and step.
QList<MapTile> tilesRound(const MapPainterInformation &viewport)
{
    MapPainterInformation wide = viewport;
    const double grow = MapWrappedPicture::kMargin + MapWrappedPicture::kStep + 8;
    wide.setDeviceSize(viewport.displayWidth() + 2 * grow, viewport.displayHeight() + 2 * grow);
    return wide.getMapTiles();
}

// A map widget that paints only its tile layer and counts its paints.
class TileView final : public QWidget
{
public:
    TileView(const MapPainterInformation &viewport, std::shared_ptr<MapNotifier> notifier)
        : _viewport(viewport), layer(std::move(notifier), this)
    {
        resize(QSize(static_cast<int>(viewport.displayWidth()), static_cast<int>(viewport.displayHeight())));
    }

    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        layer.paint(painter, _viewport);
    }

private:
    const MapPainterInformation &_viewport;

public:
    MapImage layer;
};

} // namespace

class MapImageTest final : public QObject
{
    Q_OBJECT

private:
    std::optional<AppFixture> _app;
    std::optional<FakeClock> _clock;
    std::optional<ProviderContainer> _container;

    // The container's tile cache, over the fixture's folders, and the map's notifier that reaches it.
    MapImageDictionary &cache() { return *_container->read(mapImageDictionaryProvider); }
    std::shared_ptr<MapNotifier> notifier() { return _container->read(mapNotifierProvider); }
    QString fileOf(const MapTile &tile) { return ::fileOf(cache(), tile); }

private slots:
    void init()
    {
        _app.emplace();
        _clock.emplace(QDateTime::currentDateTime());
        _container.emplace(*_clock, offlineTileCache(_app->directories()));
    }
    void cleanup()
    {
        _container.reset();
        _clock.reset();
        _app.reset();
    }

    // Neighbouring tiles share their edges exactly, on whole device pixels, and only tiles drawn at another
    // size than their own are smoothed.
    void snapsTileEdgesToDevicePixels_data()
    {
        QTest::addColumn<double>("displayScale");
        QTest::addColumn<double>("devicePixelRatio");

        for (const double displayScale : {1.0, 1.5, 1.37}) {
            for (const double ratio : {1.0, 1.25, 1.5}) {
                QTest::addRow("display scale %g, ratio %g", displayScale, ratio) << displayScale << ratio;
            }
        }
    }
    void snapsTileEdgesToDevicePixels()
    {
        QFETCH(double, displayScale);
        QFETCH(double, devicePixelRatio);
        const std::unique_ptr<MapPainterInformation> viewport = viewportAt(displayScale);
        const QList<MapTile> tiles = viewport->getMapTiles();
        QHash<MapTileKey, QRectF> rects;
        for (const MapTile &tile : tiles) {
            const QRectF rect = MapPainter::tileRect(tile, QSizeF(256, 256), devicePixelRatio);
            for (const qreal edge : {rect.left(), rect.top(), rect.right(), rect.bottom()}) {
                const qreal device = edge * devicePixelRatio;
                QVERIFY2(std::abs(device - std::round(device)) < 1e-9, qPrintable(QString::number(edge)));
            }
            const bool drawnAtOwnSize = tile.displayScale * devicePixelRatio == 1.0;
            QCOMPARE(MapPainter::isScaled(rect, QSize(256, 256), devicePixelRatio), !drawnAtOwnSize);
            rects.insert(MapTileKey::of(tile), rect);
        }
        int shared = 0;
        for (const MapTile &tile : tiles) {
            const QRectF rect = rects.value(MapTileKey::of(tile));
            const auto right = rects.constFind(MapTileKey{tile.zoomLevel, tile.x + 1, tile.y});
            if (right != rects.cend()) {
                QCOMPARE(right->left(), rect.right());
                ++shared;
            }
            const auto below = rects.constFind(MapTileKey{tile.zoomLevel, tile.x, tile.y + 1});
            if (below != rects.cend()) {
                QCOMPARE(below->top(), rect.bottom());
                ++shared;
            }
        }
        QVERIFY(shared > 0);
    }

    // With every tile in memory the map has no white pixel, also where tile edges fall between pixels, and
    // the current level lies over the one below; a missing tile of the current level shows its parent.
    void paintsCurrentLevelOverLowerOne_data()
    {
        QTest::addColumn<double>("displayScale");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::addColumn<bool>("centreTileMissing");

        QTest::newRow("display scale 1") << 1.0 << 1.0 << false;
        QTest::newRow("display scale 1.5") << 1.5 << 1.0 << false;
        QTest::newRow("display scale 1.5, ratio 1.25") << 1.5 << 1.25 << false;
        QTest::newRow("display scale 1.37, ratio 1.25") << 1.37 << 1.25 << false;
        QTest::newRow("centre tile missing") << 1.0 << 1.0 << true;
        QTest::newRow("centre tile missing, ratio 1.25") << 1.5 << 1.25 << true;
    }
    void paintsCurrentLevelOverLowerOne()
    {
        QFETCH(double, displayScale);
        QFETCH(double, devicePixelRatio);
        QFETCH(bool, centreTileMissing);
        const std::unique_ptr<MapPainterInformation> viewport = viewportAt(displayScale);
        const int zoom = viewport->zoomLevel();
        const MapTile centre{.x = viewport->tileCenterX(), .y = viewport->tileCenterY(), .zoomLevel = zoom};
        QList<MapTile> tiles = viewport->getMapTiles();
        if (centreTileMissing) {
            tiles.removeIf([&centre](const MapTile &tile) { return MapTileKey::of(tile) == MapTileKey::of(centre); });
        }
        QVERIFY(loadTiles(cache(), tiles));

        const QImage image = painted(*viewport, *notifier(), devicePixelRatio);
        const std::optional<QPoint> white = firstWhitePixel(image);
        QVERIFY2(!white, white ? qPrintable(u"white at %1, %2"_s.arg(white->x()).arg(white->y())) : "");
        const QColor expected = centreTileMissing ? codedTileColor(zoom - 1, centre.x / 2, centre.y / 2)
                                                  : codedTileColor(zoom, centre.x, centre.y);
        QCOMPARE(centreColor(image), expected);
    }

    // A long pan, by whole device pixels and across the picture's wrapped edges, follows the map by painting
    // strips only, and every frame is the tiles painted afresh: no seam, no tile out of place. A pan beyond the
    // margin paints the picture's pixels anew without making another.
    void aLongPanPaintsOnlyStrips_data()
    {
        QTest::addColumn<double>("displayScale");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::newRow("ratio 1") << 1.0 << 1.0;
        QTest::newRow("ratio 1.5") << 1.0 << 1.5;
        QTest::newRow("ratio 2") << 1.0 << 2.0;
        QTest::newRow("display scale 1.5") << 1.5 << 1.0;
    }
    void aLongPanPaintsOnlyStrips()
    {
        QFETCH(double, displayScale);
        QFETCH(double, devicePixelRatio);
        const std::unique_ptr<MapPainterInformation> viewport = viewportAt(displayScale);
        // In world pixels, each an even number: whole device pixels at every ratio of the table.
        QList<QPoint> steps;
        for (int i = 0; i < 24; ++i) {
            steps << QPoint(44, 24);
        }
        for (int i = 0; i < 12; ++i) {
            steps << QPoint(-58, -30);
        }
        steps << QPoint(0, 600);
        MapPainterInformation probe = *viewport;
        QList<MapTile> tiles = tilesRound(probe);
        for (const QPoint &step : std::as_const(steps)) {
            probe.move(probe.scale(), step.x() * displayScale, step.y() * displayScale);
            tiles << tilesRound(probe);
        }
        QVERIFY(loadTiles(cache(), tiles));

        QWidget view;
        MapImage layer(notifier(), &view);
        MapPlanePicture picture;
        const auto frame = [&] {
            const QImage image = throughLayer(picture, layer, *viewport, devicePixelRatio);
            const QImage wanted = painted(*viewport, *notifier(), devicePixelRatio);
            QVERIFY2(
                image == wanted,
                qPrintable(u"at %1, %2"_s.arg(viewport->centerLat(), 0, 'f', 6).arg(viewport->centerLon(), 0, 'f', 6)));
        };
        frame();
        QVERIFY(!picture.holdsPicture()); // a single frame paints the tiles one by one
        for (const QPoint &step : std::as_const(steps)) {
            viewport->move(viewport->scale(), step.x() * displayScale, step.y() * displayScale);
            frame();
        }
        QVERIFY(picture.holdsPicture());
        QCOMPARE(picture.picturesMade(), 1);
        QVERIFY(picture.repaints() >= 15);
    }

    // Tiles that come into memory after the picture was painted without them are painted into it, and the
    // map shows them as painting afresh would; another zoom level drops the picture.
    void tilesComingIntoMemoryArePaintedIntoThePicture()
    {
        const std::unique_ptr<MapPainterInformation> viewport = viewportAt(1.0);
        const QList<MapTile> tiles = viewport->getMapTiles();
        for (const MapTile &tile : tiles) {
            writeTileFile(fileOf(tile), codedTilePng(tile));
        }
        QWidget view;
        MapImage layer(notifier(), &view);
        MapPlanePicture picture;
        // The first paint asks for the view's tiles; the second makes the picture before they are in memory.
        throughLayer(picture, layer, *viewport, 1.0);
        QVERIFY(firstWhitePixel(throughLayer(picture, layer, *viewport, 1.0)));
        QVERIFY(picture.holdsPicture());
        QVERIFY(QTest::qWaitFor([this, &tiles] { return allInMemory(cache(), tiles); }, kWaitLimitMs));
        const QImage loaded = throughLayer(picture, layer, *viewport, 1.0);
        QCOMPARE(loaded, painted(*viewport, *notifier(), 1.0));
        QVERIFY(!firstWhitePixel(loaded));
        QVERIFY(picture.repaints() > 0);
        QCOMPARE(picture.picturesMade(), 1);

        viewport->move(viewport->scale() * 2);
        QVERIFY(loadTiles(cache(), viewport->getMapTiles()));
        const QImage zoomed = throughLayer(picture, layer, *viewport, 1.0);
        QVERIFY(!picture.holdsPicture());
        QCOMPARE(zoomed, painted(*viewport, *notifier(), 1.0));
        QCOMPARE(throughLayer(picture, layer, *viewport, 1.0), zoomed);
        QCOMPARE(picture.picturesMade(), 2);
    }

    // The layer asks for the tiles of the view at the first paint after a change, and only then: a paint of
    // an unchanged view asks for nothing, or each answer would repaint and ask again for ever.
    void asksForTilesOnlyAfterChange()
    {
        const std::unique_ptr<MapPainterInformation> viewport = viewportAt(1.0);
        QWidget view;
        MapImage layer(notifier(), &view);
        QImage image(kMapSize, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const std::uint64_t before = cache().loadCallCount();
        QVERIFY(layer.isDirty());

        layer.paint(painter, *viewport);
        QVERIFY(!layer.isDirty());
        QCOMPARE(cache().loadCallCount(), before + 1);
        layer.paint(painter, *viewport);
        QCOMPARE(cache().loadCallCount(), before + 1);

        viewport->move(viewport->scale(), 300.0, 0.0);
        layer.viewportChanged();
        layer.paint(painter, *viewport);
        QCOMPARE(cache().loadCallCount(), before + 2);
    }

    // Each answer repaints the map widget, so tiles appear as they become ready.
    void repaintsViewOnAnswers()
    {
        const std::unique_ptr<MapPainterInformation> viewport = viewportAt(1.0);
        const QList<MapTile> tiles = viewport->getMapTiles();
        for (const MapTile &tile : tiles) {
            writeTileFile(fileOf(tile), codedTilePng(tile));
        }
        TileView view(*viewport, notifier());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(QTest::qWaitFor([this, &tiles] { return allInMemory(cache(), tiles); }, kWaitLimitMs));
        QVERIFY(QTest::qWaitFor(
            [&view, &viewport] {
                return centreColor(view.grab().toImage()) ==
                       codedTileColor(viewport->zoomLevel(), viewport->tileCenterX(), viewport->tileCenterY());
            },
            kWaitLimitMs));
        QCOMPARE(cache().loadCallCount(), 1U);
    }

    // Tiles of the view that the cache evicts come back from their files; evicted tiles elsewhere do not.
    void asksAgainForEvictedTilesOfView()
    {
        const std::unique_ptr<MapPainterInformation> viewport = viewportAt(1.0, {300, 200});
        const QList<MapTile> viewTiles = viewport->getMapTiles();
        for (const MapTile &tile : viewTiles) {
            writeTileFile(fileOf(tile), codedTilePng(tile));
        }
        QWidget view;
        MapImage layer(notifier(), &view);
        QImage image(QSize(300, 200), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        layer.paint(painter, *viewport);
        QVERIFY(QTest::qWaitFor([this, &viewTiles] { return allInMemory(cache(), viewTiles); }, kWaitLimitMs));

        // Small tiles elsewhere push every tile of the view out.
        QList<MapTile> elsewhere;
        for (int x = 0; x < 60; ++x) {
            for (int y = 0; y < 50; ++y) {
                elsewhere.append(MapTile{.x = 1000 + x, .y = 2000 + y, .zoomLevel = 17, .width = 16, .height = 16});
            }
        }
        QVERIFY(loadTiles(cache(), elsewhere, flatPng(QColor(10, 20, 30), {16, 16})));
        QVERIFY(QTest::qWaitFor([this, &viewTiles] { return allInMemory(cache(), viewTiles); }, kWaitLimitMs));
        QCOMPARE(cache().memoryTileCount(), tile_cache::kMaxMemoryTiles);
        const auto elsewhereInMemory = std::count_if(elsewhere.cbegin(), elsewhere.cend(), [this](const MapTile &tile) {
            return cache().image(tile) != nullptr;
        });
        QCOMPARE(elsewhereInMemory, elsewhere.size() - viewTiles.size());
    }
};

QTEST_MAIN(MapImageTest)
#include "tst_map_image.moc"
