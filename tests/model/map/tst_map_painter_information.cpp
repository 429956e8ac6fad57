/*
 * Checks how a viewport turns a centre, a scale and a screen size into a zoom level, a tile range
 * and offsets, and how it converts between screen points and geographic ones. Tests set up a
 * viewport, change it through setLocation, move or forceMove, and compare its getters or tile list
 * with worked-out numbers or the static pixel functions. The size has to be set before the
 * location, because the tile range is computed with the location. Provider tests store a base
 * location before they read the viewport from a container. An application fixture is rebuilt
 * around each test row.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSizeF>
#include <QTest>

#include "model/entity/account_attribute.h"
#include "model/entity/location.h"
#include "model/map/map_painter_information.h"
#include "state/provider.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"

using namespace Qt::StringLiterals;
using hv::MapPainterInformation;
using hv::MapTile;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// World pixels are counted eastwards from longitude -180 and double in number with each zoom
// level, so results can be subtracted from each other only when they share a zoom.
std::int64_t pixelX(double lon, int zoom)
{
    return MapPainterInformation::pixelXOfLongitude(lon, zoom);
}

// Counted from the northern edge, so a larger value lies further south.
std::int64_t pixelY(double lat, int zoom)
{
    return MapPainterInformation::pixelYOfLatitude(lat, zoom);
}

// Every readable field, so that "unchanged" compares all of them.
QString snapshot(const MapPainterInformation &info)
{
    // The doubles that can change are written with 17 significant digits, enough to tell any two
    // of them apart, so even a change in the last bit shows up. A getter added to the class needs
    // a place in this format too.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17")
        .arg(info.centerLat(), 0, 'g', 17)
        .arg(info.centerLon(), 0, 'g', 17)
        .arg(info.scale(), 0, 'g', 17)
        .arg(info.displayScale(), 0, 'g', 17)
        .arg(info.zoomLevel())
        .arg(info.displayWidth())
        .arg(info.displayHeight())
        .arg(info.tileStartX())
        .arg(info.tileStartY())
        .arg(info.tileEndX())
        .arg(info.tileEndY())
        .arg(info.tileCenterX())
        .arg(info.tileCenterY())
        .arg(info.offsetX())
        .arg(info.offsetY())
        .arg(info.minScale())
        .arg(info.maxScale());
}

// setLocation comes last because the tile range is computed there from the size already stored.
// With the order reversed, the range would still be the one for an area of 0 x 0.
MapPainterInformation viewport(double scale, double width = 1920, double height = 1080)
{
    MapPainterInformation info;
    info.setDeviceSize(width, height);
    info.setMapType();
    info.setLocation(info.centerLat(), info.centerLon(), scale);
    return info;
}

// QMap keeps its keys sorted, so the layers come out from the lowest zoom upwards. Within a layer
// the tiles keep their order, so the first one is the top left tile of the grid.
QMap<int, QList<MapTile>> byLayer(const QList<MapTile> &tiles)
{
    QMap<int, QList<MapTile>> layers;
    for (const MapTile &tile : tiles) {
        layers[tile.zoomLevel].append(tile);
    }
    return layers;
}

} // namespace

class MapPainterInformationTest final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row and cleanup after it. The "no base" row of the
    // provider test relies on that: the rows before it have stored an account attribute.
    void init() { _app.emplace(); }
    void cleanup() { _app.reset(); }

    void defaultViewport()
    {
        const MapPainterInformation info;
        QCOMPARE(info.centerLat(), 35.360652);
        QCOMPARE(info.centerLon(), 138.727323);
        QCOMPARE(info.mapName(), u"mapple"_s);
        QCOMPARE(info.mapMagnification(), 1);
        QCOMPARE(info.scale(), 4.0);
        QCOMPARE(info.minScale(), 0.03125);
        QCOMPARE(info.maxScale(), 64.0);
        QCOMPARE(info.zoomLevel(), 13);
        QCOMPARE(info.displayScale(), 1.0);
        QCOMPARE(info.displayWidth(), 0.0);
        // The centre's pixel is split into a tile and a negated remainder: 7252 * 256 + 209 =
        // 1856721 gives column 7252 and offset -209.
        QCOMPARE(info.offsetX(), -209);
        QCOMPARE(info.offsetY(), -202);
        QCOMPARE(info.tileCenterX(), 7252);
        QCOMPARE(info.tileCenterY(), 3234);
        // No size yet: the centre tile ± 1.
        QCOMPARE(info.tileStartX(), 7251);
        QCOMPARE(info.tileEndX(), 7253);
        QCOMPARE(info.tileStartY(), 3233);
        QCOMPARE(info.tileEndY(), 3235);
    }

    void tileRange_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("halfColumns");
        QTest::addColumn<int>("halfRows");

        // The expected numbers are the whole tiles that fit in half the area, plus one. Half of
        // 1920 is 960, and 960 / 256 = 3.75 gives 3 + 1 = 4; half of 1080 is 540, which gives 2 +
        // 1 = 3.
        QTest::newRow("1920 x 1080 at scale 4") << 4.0 << 1920.0 << 1080.0 << 4 << 3;
        // At display scale 1.5 a tile is 384 screen pixels wide, so 960 / 384 = 2.5 gives 2 + 1 =
        // 3 and 540 / 384 = 1.4 gives 1 + 1 = 2.
        QTest::newRow("1920 x 1080 at scale 6") << 6.0 << 1920.0 << 1080.0 << 3 << 2;
        QTest::newRow("zero size") << 6.0 << 0.0 << 0.0 << 1 << 1;
        QTest::newRow("one tile exactly") << 4.0 << 256.0 << 255.0 << 1 << 1;
        // Half of 512 is exactly one tile, which still gets the extra one and makes 2. Half of 511
        // falls just short of a tile and stays at 1.
        QTest::newRow("two tiles exactly") << 4.0 << 512.0 << 511.0 << 2 << 1;
    }

    void tileRange()
    {
        QFETCH(double, scale);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, halfColumns);
        QFETCH(int, halfRows);
        const MapPainterInformation info = viewport(scale, width, height);
        QCOMPARE(info.tileStartX(), info.tileCenterX() - halfColumns);
        QCOMPARE(info.tileEndX(), info.tileCenterX() + halfColumns);
        QCOMPARE(info.tileStartY(), info.tileCenterY() - halfRows);
        QCOMPARE(info.tileEndY(), info.tileCenterY() + halfRows);
    }

    void setDeviceSizeRecomputesNothing()
    {
        MapPainterInformation info;
        info.setDeviceSize(1920, 1080);
        QCOMPARE(info.displayWidth(), 1920.0);
        QCOMPARE(info.displayHeight(), 1080.0);
        // Still the range of a viewport without a size: the new width counts from the next
        // location change on.
        QCOMPARE(info.tileEndX(), info.tileCenterX() + 1);
        // An unusable width is refused and the stored one stays.
        info.setDeviceSize(kNaN, 500);
        info.setDeviceSize(-1, 500);
        QCOMPARE(info.displayWidth(), 1920.0);
    }

    void getMapTiles_data()
    {
        QTest::addColumn<double>("scale");
        // zoom level -> tile count, display scale of the layer
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<double>>("displayScales");

        // The count is columns times rows, each twice the half range plus one. Level 13 has 9 * 7
        // = 63 tiles. On level 12 a tile covers 512 screen pixels, so the half ranges are 2 and 2,
        // which makes 5 * 5 = 25.
        QTest::newRow("scale 4") << 4.0 << QList{12, 13} << QList{25, 63} << QList{2.0, 1.0};
        // Level 12 is drawn at display scale 3, so a tile covers 768 screen pixels: 960 / 768
        // gives 2 columns to each side and 540 / 768 gives 1 row, so 5 * 3 = 15.
        QTest::newRow("scale 6") << 6.0 << QList{12, 13} << QList{15, 35} << QList{3.0, 1.5};
        QTest::newRow("scale 64") << 64.0 << QList{16, 17} << QList{25, 63} << QList{2.0, 1.0};
        // Level 6 is the lowest, so there is no layer to put under it.
        QTest::newRow("scale 1/32") << 0.03125 << QList{6} << QList{63} << QList{1.0};
        QTest::newRow("scale 1/24") << 1.0 / 24 << QList{6} << QList{35} << QList{4.0 / 3};
    }

    void getMapTiles()
    {
        QFETCH(double, scale);
        QFETCH(QList<int>, levels);
        QFETCH(QList<int>, counts);
        QFETCH(QList<double>, displayScales);
        const QList<MapTile> tiles = viewport(scale).getMapTiles();
        const QMap<int, QList<MapTile>> layers = byLayer(tiles);
        QCOMPARE(layers.keys(), levels);
        // The lower layer first, so the current level is drawn over it.
        QCOMPARE(tiles.first().zoomLevel, levels.first());
        QCOMPARE(tiles.last().zoomLevel, levels.last());
        for (qsizetype i = 0; i < levels.size(); ++i) {
            const QList<MapTile> &layer = layers.value(levels.at(i));
            QCOMPARE(layer.size(), counts.at(i));
            for (const MapTile &tile : layer) {
                QCOMPARE(tile.width, 256);
                QCOMPARE(tile.height, 256);
                // Compared with a tolerance because 4/3 has no exact double.
                QVERIFY(qFuzzyCompare(tile.displayScale, displayScales.at(i)));
            }
        }
    }

    // At the world's north-east corner: no row above the grid is asked for, and east of 180° the tiles of the
    // world's west edge are drawn.
    void getMapTilesStayOnTheGrid()
    {
        MapPainterInformation info = viewport(0.03125);
        // At zoom 6 the world is 64 tiles wide and high. The centre falls in column 63 and row 1,
        // so a range of 4 columns and 3 rows to each side runs past the eastern edge and would ask
        // for rows -2 and -1.
        info.setLocation(84.0, 179.9, 0.03125);
        const QList<MapTile> tiles = info.getMapTiles();
        QVERIFY(!tiles.isEmpty());
        bool wrapped = false;
        for (const MapTile &tile : tiles) {
            const int side = 1 << tile.zoomLevel;
            QVERIFY2(tile.y >= 0 && tile.y < side && tile.x >= 0 && tile.x < side, qPrintable(tile.urlPath()));
            // A tile from the western half of the world that is placed right of the screen centre,
            // at 960, can only be there because its column was wrapped round.
            wrapped = wrapped || (tile.x < side / 2 && tile.offsetX > 960);
        }
        QVERIFY(wrapped);
    }

    void getMapTilesPlacesTheCentreTiles()
    {
        const MapPainterInformation info = viewport(4.0);
        const QList<MapTile> tiles = info.getMapTiles();
        const auto find = [&](int zoom, int x, int y) -> std::optional<MapTile> {
            for (const MapTile &tile : tiles) {
                if (tile.zoomLevel == zoom && tile.x == x && tile.y == y) {
                    return tile;
                }
            }
            return std::nullopt;
        };
        // On level 12 the centre pixel is half of 1856721, so 928360, which is tile 3626 and
        // remainder 104. A level 12 pixel covers two screen pixels, so the tile starts at 960 - 2
        // * 104 = 752.
        const std::optional<MapTile> lower = find(12, 3626, 1617);
        QVERIFY(lower);
        QCOMPARE(lower->offsetX, 752.0);
        QCOMPARE(lower->offsetY, 338.0);
        const std::optional<MapTile> upper = find(13, 7252, 3234);
        QVERIFY(upper);
        // On level 13 the remainder is 209 at display scale 1, so the tile starts at 960 - 209 =
        // 751. The two layers differ by one screen pixel because the halved pixel number was
        // rounded down.
        QCOMPARE(upper->offsetX, 751.0);
        QCOMPARE(upper->offsetY, 338.0);
        // Columns outer, rows inner.
        QCOMPARE(tiles.at(0).x, tiles.at(1).x);
        QCOMPARE(tiles.at(1).y, tiles.at(0).y + 1);
    }

    // For each layer: a gapless grid of tiles that covers the map area, and the tile under the screen centre
    // is the one that holds the geographic centre.
    void layersCoverTheArea()
    {
        // The scales include both bounds, whole levels and values just short of a level such as
        // 5.99 and 63.9, where tiles are drawn at almost twice their size.
        const QList<double> scales{0.03125, 0.04, 0.0625, 0.75, 1.0, 1.5, 3.0, 4.0, 5.99, 6.0, 17.3, 48.0, 63.9, 64.0};
        // The 1 x 1 area has a half size that truncates to 0, and the odd sizes check that half a
        // pixel lost there opens no gap at the right or bottom edge.
        const QList<QSizeF> sizes{{1, 1}, {333, 777}, {691, 471}, {1920, 1080}, {2561, 1441}};
        for (const double scale : scales) {
            for (const QSizeF &size : sizes) {
                const MapPainterInformation info = viewport(scale, size.width(), size.height());
                const QMap<int, QList<MapTile>> layers = byLayer(info.getMapTiles());
                for (auto layer = layers.cbegin(); layer != layers.cend(); ++layer) {
                    const QString where = u"scale %1 size %2x%3 layer %4"_s.arg(scale)
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(layer.key());
                    // Later tiles are measured from this one. Plain subtraction of columns works
                    // because no column wraps here: at zoom 6 the centre is in column 56, and the
                    // widest area adds 6, which stays below 64.
                    const MapTile &first = layer.value().first();
                    const double tileSize = first.displayScale * 256;
                    double right = -kInfinity;
                    double bottom = -kInfinity;
                    for (const MapTile &tile : layer.value()) {
                        // A tile has to lie a whole number of tile sizes from the first one. The 1
                        // on both sides keeps the relative comparison usable for the first column,
                        // where the distance is 0.
                        QVERIFY2(qFuzzyCompare(tile.offsetX - first.offsetX + 1, (tile.x - first.x) * tileSize + 1),
                                 qPrintable(where));
                        QVERIFY2(qFuzzyCompare(tile.offsetY - first.offsetY + 1, (tile.y - first.y) * tileSize + 1),
                                 qPrintable(where));
                        right = std::max(right, tile.offsetX + tileSize);
                        bottom = std::max(bottom, tile.offsetY + tileSize);
                    }
                    // The first tile has to start at or before the top left corner, and the
                    // furthest edges have to reach the opposite one. Together with the regular
                    // spacing checked above, this leaves no uncovered strip.
                    QVERIFY2(first.offsetX <= 0 && first.offsetY <= 0, qPrintable(where));
                    QVERIFY2(right >= size.width() && bottom >= size.height(), qPrintable(where));

                    const int zoom = layer.key();
                    // The geographic centre sits on a whole screen pixel, so half an odd size is
                    // cut down: 333 gives 166.
                    const double halfWidth = std::trunc(size.width() / 2);
                    const double halfHeight = std::trunc(size.height() / 2);
                    // The cast truncates, which equals rounding down here because the pixels of
                    // this centre are positive.
                    const auto column = static_cast<int>(pixelX(info.centerLon(), zoom) / 256);
                    const auto row = static_cast<int>(pixelY(info.centerLat(), zoom) / 256);
                    const double left = first.offsetX + (column - first.x) * tileSize;
                    const double top = first.offsetY + (row - first.y) * tileSize;
                    // The upper bound is exclusive: a screen centre exactly on the right edge
                    // would belong to the next tile.
                    QVERIFY2(left <= halfWidth && halfWidth < left + tileSize, qPrintable(where));
                    QVERIFY2(top <= halfHeight && halfHeight < top + tileSize, qPrintable(where));
                }
            }
        }
    }

    void zoomLevelFromScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("zoom");

        // The level rises by one with each doubling of the scale, from 6 at 1/32 to 17 at 64, and
        // is held at both ends. A scale between two powers of two takes the lower level, so 3
        // gives 12.
        QTest::newRow("1/32") << 0.03125 << 6;
        QTest::newRow("below 1/32") << 0.001 << 6;
        QTest::newRow("3") << 3.0 << 12;
        QTest::newRow("4") << 4.0 << 13;
        QTest::newRow("4.0001") << 4.0001 << 13;
        // A scale that came out of a calculation may miss its power of two by a rounding error.
        // Without a tolerance this one would drop to zoom 12 and be drawn at almost twice the tile
        // size.
        QTest::newRow("the double below 4") << std::nextafter(4.0, 0.0) << 13;
        // Sets the tolerance between two rows: a relative gap of 0.9e-9 below 8 still counts as 8,
        // while 1e-8 does not.
        QTest::newRow("1e-9 below 8, relative") << 8.0 * (1 - 0.9e-9) << 14;
        QTest::newRow("1e-8 below 8, relative") << 8.0 * (1 - 1e-8) << 13;
        QTest::newRow("8") << 8.0 << 14;
        QTest::newRow("48") << 48.0 << 16;
        QTest::newRow("64") << 64.0 << 17;
        QTest::newRow("above 64") << 1000.0 << 17;
        // Zero and NaN have no logarithm to work with, so they end at the lowest level.
        QTest::newRow("zero") << 0.0 << 6;
        QTest::newRow("not a number") << kNaN << 6;
        QTest::newRow("infinity") << kInfinity << 17;
    }

    void zoomLevelFromScale()
    {
        QFETCH(double, scale);
        QFETCH(int, zoom);
        QCOMPARE(MapPainterInformation::zoomLevelFromScale(scale), zoom);
    }

    void calcDisplayScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("displayScale");

        // The scale is divided by the largest power of two that it reaches: 3 / 2 = 1.5 and 0.75 /
        // 0.5 = 1.5. The result says how many screen pixels one world pixel covers.
        QTest::newRow("3") << 3.0 << 1.5;
        QTest::newRow("0.75") << 0.75 << 1.5;
        QTest::newRow("64") << 64.0 << 1.0;
        QTest::newRow("1/32") << 0.03125 << 1.0;
        QTest::newRow("6") << 6.0 << 1.5;
        QTest::newRow("the double below 4") << std::nextafter(4.0, 0.0) << 1.0;
        // Zero has to give a usable factor, since screen distances are divided by the display
        // scale.
        QTest::newRow("zero") << 0.0 << 1.0;
    }

    void calcDisplayScale()
    {
        QFETCH(double, scale);
        QFETCH(double, displayScale);
        QCOMPARE(MapPainterInformation::calcDisplayScale(scale), displayScale);
    }

    void setLocation_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("storedScale");
        QTest::addColumn<int>("zoom");

        // A level of 0 asks for the zoom to be derived from the scale; any other level in these
        // rows is taken as given.
        QTest::newRow("0.01 bounded") << 0.01 << 0 << 0.03125 << 6;
        QTest::newRow("100 bounded") << 100.0 << 0 << 64.0 << 17;
        QTest::newRow("3 with level 12") << 3.0 << 12 << 3.0 << 12;
        // A level passed in is used even where it does not fit the scale, which by itself would
        // give 12.
        QTest::newRow("3 with level 11, not matching") << 3.0 << 11 << 3.0 << 11;
        QTest::newRow("3") << 3.0 << 0 << 3.0 << 12;
        // Once the scale had to be bounded, the level passed in no longer belongs to it, so the
        // zoom is derived again from 64.
        QTest::newRow("a bounded scale ignores the level") << 100.0 << 12 << 64.0 << 17;
        // The scale is stored as the power of two next to it, so the level and the display scale
        // agree on which side of the boundary it lies.
        QTest::newRow("the double below 4 snaps") << std::nextafter(4.0, 0.0) << 0 << 4.0 << 13;
        QTest::newRow("the double above 2 snaps") << std::nextafter(2.0, 4.0) << 0 << 2.0 << 12;
    }

    void setLocation()
    {
        QFETCH(double, scale);
        QFETCH(int, level);
        QFETCH(double, storedScale);
        QFETCH(int, zoom);
        MapPainterInformation info;
        info.setLocation(36.0, 139.0, scale, level);
        QCOMPARE(info.centerLat(), 36.0);
        QCOMPARE(info.centerLon(), 139.0);
        QCOMPARE(info.scale(), storedScale);
        QCOMPARE(info.zoomLevel(), zoom);
        // Tile and offset have to be computed with the level actually stored, also in the row
        // where the caller's level does not match the scale.
        QCOMPARE(info.tileCenterX(), static_cast<int>(pixelX(139.0, zoom) / 256));
        QCOMPARE(info.offsetY(), -static_cast<int>(pixelY(36.0, zoom) % 256));
    }

    void move_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("deltaX");
        QTest::addColumn<double>("deltaY");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("worldX");
        QTest::addColumn<int>("worldY");

        QTest::newRow("scale 4, 100 east") << 4.0 << 100.0 << 0.0 << 13 << 100 << 0;
        // The distance is in screen pixels and is divided by the display scale: 100 / 1.5 = 66.67,
        // of which 66 world pixels are moved.
        QTest::newRow("scale 6, 100 east") << 6.0 << 100.0 << 0.0 << 13 << 66 << 0;
        // The fraction is cut towards zero, so going west gives -66 and not -67, and equal
        // distances east and west cancel out.
        QTest::newRow("scale 6, 100 west") << 6.0 << -100.0 << 0.0 << 13 << -66 << 0;
        QTest::newRow("scale 4, 70 south") << 4.0 << 0.0 << 70.0 << 13 << 0 << 70;
        QTest::newRow("scale 4, north-west") << 4.0 << -30.0 << -40.0 << 13 << -30 << -40;
        QTest::newRow("scale 8") << 8.0 << 100.0 << -100.0 << 14 << 100 << -100;
        QTest::newRow("scale 48") << 48.0 << 99.0 << 0.0 << 16 << 66 << 0;
        // The pan uses the scale asked for, although 64 is stored: 128 is twice the scale of level
        // 17, so 100 screen pixels are 50 world pixels.
        QTest::newRow("above the bound: pan at the scale asked for") << 128.0 << 100.0 << 0.0 << 17 << 50 << 0;
        QTest::newRow("no pan") << 2.0 << 0.0 << 0.0 << 12 << 0 << 0;
    }

    void move()
    {
        QFETCH(double, scale);
        QFETCH(double, deltaX);
        QFETCH(double, deltaY);
        QFETCH(int, zoom);
        QFETCH(int, worldX);
        QFETCH(int, worldY);
        MapPainterInformation info = viewport(4.0);
        const double lat = info.centerLat();
        const double lon = info.centerLon();
        info.move(scale, deltaX, deltaY);
        QCOMPARE(info.zoomLevel(), zoom);
        QCOMPARE(info.scale(), std::min(scale, 64.0));
        // The old centre is converted at the new zoom, because the pan is counted in pixels of the
        // level the move ends on. Positive distances move the centre east and south.
        QCOMPARE(pixelX(info.centerLon(), zoom) - pixelX(lon, zoom), worldX);
        QCOMPARE(pixelY(info.centerLat(), zoom) - pixelY(lat, zoom), worldY);
        QCOMPARE(info.tileCenterX(), static_cast<int>(pixelX(info.centerLon(), zoom) / 256));
    }

    // Each step lands on the pixel it names, so a pan in one-pixel steps does not drift.
    void moveInSmallStepsDoesNotDrift_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("stepX");
        QTest::addColumn<double>("stepY");

        // A centre stored a hair below its pixel would be cut down to the pixel before it on the
        // next read. Over 300 steps such losses would add up, and they could differ by direction
        // and latitude, hence the rows for both.
        QTest::newRow("south") << 35.360652 << 0.0 << 1.0;
        QTest::newRow("north") << 35.360652 << 0.0 << -1.0;
        QTest::newRow("east") << 35.360652 << 1.0 << 0.0;
        QTest::newRow("west") << 35.360652 << -1.0 << 0.0;
        QTest::newRow("south-east, far north") << 80.0 << 1.0 << 1.0;
        QTest::newRow("north-west, south") << -40.0 << -1.0 << -1.0;
    }

    void moveInSmallStepsDoesNotDrift()
    {
        QFETCH(double, latitude);
        QFETCH(double, stepX);
        QFETCH(double, stepY);
        MapPainterInformation info;
        info.setLocation(latitude, 138.727323, 4.0);
        const std::int64_t x = pixelX(info.centerLon(), 13);
        const std::int64_t y = pixelY(info.centerLat(), 13);
        for (int i = 0; i < 300; ++i) {
            info.move(4.0, stepX, stepY);
        }
        // Scale 4 has a display scale of 1, so 300 steps have to come to exactly 300 world pixels.
        QCOMPARE(pixelX(info.centerLon(), 13) - x, std::int64_t(300 * stepX));
        QCOMPARE(pixelY(info.centerLat(), 13) - y, std::int64_t(300 * stepY));
    }

    void forceMove_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<std::optional<int>>("level");
        QTest::addColumn<double>("storedScale");
        QTest::addColumn<int>("zoom");

        // The scale is halved or doubled once per level between the old and the new one, so the
        // fraction survives: 48 is level 16, three levels above 13, and 48 / 8 = 6.
        QTest::newRow("48 to level 13") << 48.0 << std::optional(13) << 6.0 << 13;
        QTest::newRow("64 to level 13") << 64.0 << std::optional(13) << 4.0 << 13;
        // The current level counts, not the nearest power of two: 60 is close to 64 but lies on
        // level 16, so one level down gives 30.
        QTest::newRow("60 (zoom 16) to level 15") << 60.0 << std::optional(15) << 30.0 << 15;
        // From level 12 to 6 there are six halvings: 3 / 64 = 0.046875.
        QTest::newRow("3 to level 6") << 3.0 << std::optional(6) << 0.046875 << 6;
        // A level outside 6 to 17 leads to a scale beyond the bounds, and both the scale and the
        // zoom end at the bound.
        QTest::newRow("6 to level 40, bounded") << 6.0 << std::optional(40) << 64.0 << 17;
        QTest::newRow("6 to level -40, bounded") << 6.0 << std::optional(-40) << 0.03125 << 6;
        QTest::newRow("no level keeps the scale") << 6.0 << std::optional<int>() << 6.0 << 13;
    }

    void forceMove()
    {
        QFETCH(double, scale);
        QFETCH(std::optional<int>, level);
        QFETCH(double, storedScale);
        QFETCH(int, zoom);
        MapPainterInformation info = viewport(scale);
        info.forceMove(34.5, 135.25, level);
        QCOMPARE(info.centerLat(), 34.5);
        QCOMPARE(info.centerLon(), 135.25);
        QCOMPARE(info.scale(), storedScale);
        QCOMPARE(info.zoomLevel(), zoom);
    }

    void halfSizeIsTheCentre_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");

        QTest::newRow("scale 4") << 4.0 << 1920.0 << 1080.0;
        QTest::newRow("scale 6, odd size") << 6.0 << 1001.0 << 777.0;
        QTest::newRow("scale 1/32") << 0.03125 << 800.0 << 600.0;
        QTest::newRow("scale 64, odd size") << 64.0 << 1365.0 << 767.0;
    }

    void halfSizeIsTheCentre()
    {
        QFETCH(double, scale);
        QFETCH(double, width);
        QFETCH(double, height);
        const MapPainterInformation info = viewport(scale, width, height);
        const int zoom = info.zoomLevel();
        // One pixel of tolerance, because the centre sits at the truncated half size: with a width
        // of 1001 the half is 500.5 while the centre is at 500.
        QVERIFY(std::abs(pixelX(info.calcLonFromOffset(width / 2), zoom) - pixelX(info.centerLon(), zoom)) <= 1);
        QVERIFY(std::abs(pixelY(info.calcLatFromOffset(height / 2), zoom) - pixelY(info.centerLat(), zoom)) <= 1);
        const QPointF centre = info.calcPinOffsetFromLatLon(info.centerLat(), info.centerLon());
        // The way back from the centre's coordinates has no such slack and has to hit the
        // truncated half size.
        QCOMPARE(centre, QPointF(std::trunc(width / 2), std::trunc(height / 2)));
    }

    // Screen -> geographic -> screen comes back within one world pixel (display-scale screen pixels).
    void pixelRoundTrip()
    {
        // 0.75, 6 and 48 have a display scale of 1.5, where one world pixel covers more than one
        // screen pixel and the loss of a conversion is largest.
        for (const double scale : {0.03125, 0.75, 4.0, 6.0, 48.0}) {
            const MapPainterInformation info = viewport(scale);
            for (const QPointF point : {QPointF(0, 0), QPointF(100.5, 900.25), QPointF(1919, 1079), QPointF(960, 3)}) {
                // The latitude comes from y and the longitude from x, while the function takes the
                // latitude first.
                const QPointF back =
                    info.calcPinOffsetFromLatLon(info.calcLatFromOffset(point.y()), info.calcLonFromOffset(point.x()));
                const QString where =
                    u"scale %1 at %2,%3 back at %4,%5"_s.arg(scale).arg(point.x()).arg(point.y()).arg(back.x()).arg(
                        back.y());
                // A screen point is reduced to a whole world pixel on the way, so at scale 6 it
                // may come back up to 1.5 screen pixels away.
                QVERIFY2(std::abs(back.x() - point.x()) <= info.displayScale(), qPrintable(where));
                QVERIFY2(std::abs(back.y() - point.y()) <= info.displayScale(), qPrintable(where));
            }
        }
    }

    void nonFiniteArgumentsLeaveTheViewportUnchanged_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");

        // Each bad value is put into one argument at a time while the others stay valid, so a row
        // shows that this one argument is enough to refuse the call.
        for (const double bad : {kNaN, kInfinity, -kInfinity}) {
            const QByteArray name = QByteArray::number(bad);
            QTest::addRow("setLocation lat %s", name.constData()) << u"setLocation"_s << bad << 139.0 << 4.0;
            QTest::addRow("setLocation lon %s", name.constData()) << u"setLocation"_s << 35.0 << bad << 4.0;
            QTest::addRow("setLocation scale %s", name.constData()) << u"setLocation"_s << 35.0 << 139.0 << bad;
            QTest::addRow("move scale %s", name.constData()) << u"move"_s << bad << 10.0 << 10.0;
            QTest::addRow("move deltaX %s", name.constData()) << u"move"_s << 4.0 << bad << 10.0;
            QTest::addRow("move deltaY %s", name.constData()) << u"move"_s << 4.0 << 10.0 << bad;
            // The third value is a filler here: the test passes level 13 to forceMove itself.
            QTest::addRow("forceMove lat %s", name.constData()) << u"forceMove"_s << bad << 139.0 << 0.0;
            QTest::addRow("forceMove lon %s", name.constData()) << u"forceMove"_s << 35.0 << bad << 0.0;
        }
    }

    void nonFiniteArgumentsLeaveTheViewportUnchanged()
    {
        QFETCH(QString, operation);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        // Starts from a centre and scale other than the valid arguments in the rows, so a call
        // that stored some of them before noticing the bad one would change the snapshot.
        MapPainterInformation info = viewport(6.0);
        const QString before = snapshot(info);
        if (operation == u"setLocation") {
            info.setLocation(a, b, c);
        } else if (operation == u"move") {
            info.move(a, b, c);
        } else {
            info.forceMove(a, b, 13);
        }
        QCOMPARE(snapshot(info), before);
    }

    void aNonFiniteCentreFallsBackToTheDefault()
    {
        // The fallback works per coordinate: the bad latitude is replaced and the good longitude
        // is kept.
        const MapPainterInformation info(kNaN, 139.5);
        QCOMPARE(info.centerLat(), MapPainterInformation::kDefaultLatitude);
        QCOMPARE(info.centerLon(), 139.5);
        QCOMPARE(info.zoomLevel(), 13);
    }

    // Latitudes of ±90° have no finite pixel; the viewport stays finite and inside the pyramid.
    void polesStayFinite_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("panY");
        QTest::addColumn<bool>("north");

        QTest::newRow("latitude 90") << 90.0 << 0.0 << true;
        QTest::newRow("latitude -90") << -90.0 << 0.0 << false;
        // At zoom 6 the world is 64 * 256 = 16384 pixels high, so 50000 pixels run far past either
        // edge.
        QTest::newRow("50000 px north at zoom 6") << 35.0 << -50000.0 << true;
        QTest::newRow("50000 px south at zoom 6") << 35.0 << 50000.0 << false;
        QTest::newRow("1e300 px north") << 35.0 << -1e300 << true;
        QTest::newRow("1e300 px south") << 35.0 << 1e300 << false;
    }

    void polesStayFinite()
    {
        QFETCH(double, latitude);
        QFETCH(double, panY);
        QFETCH(bool, north);
        MapPainterInformation info;
        info.setDeviceSize(800, 600);
        info.setLocation(latitude, 138.0, 0.03125);
        // The move also runs in the rows that pan by 0, so a centre at the pole has to survive
        // being converted to a pixel and back.
        info.move(0.03125, 0, panY);
        QVERIFY(std::isfinite(info.centerLat()));
        QVERIFY(std::abs(info.centerLat()) <= 90);
        QCOMPARE(info.zoomLevel(), 6);
        // The first row, or the last one at the world's southern edge (row 64 begins there at zoom 6).
        if (north) {
            QCOMPARE(info.tileCenterY(), 0);
        } else {
            QVERIFY2(info.tileCenterY() == 63 || info.tileCenterY() == 64,
                     qPrintable(QString::number(info.tileCenterY())));
        }
        QVERIFY(info.offsetY() <= 0 && info.offsetY() >= -255);
        // The pole is also tried as a pin, and a screen position far above the map as a latitude,
        // since both conversions meet the same infinite pixel.
        const QPointF pin = info.calcPinOffsetFromLatLon(90, 138.0);
        QVERIFY(std::isfinite(pin.x()) && std::isfinite(pin.y()));
        QVERIFY(std::isfinite(info.calcLatFromOffset(-1e9)));
        QVERIFY(!info.getMapTiles().isEmpty());
    }

    // West of the antimeridian the pixel is negative: tile and offset must still name it.
    void negativePixelsKeepTileAndOffsetTogether_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("column");

        // Just west of the edge the pixel is a small negative number. Rounding down puts it in
        // column -1; truncation would give column 0 with an offset outside the tile.
        QTest::newRow("-180.01") << -180.01 << -1;
        QTest::newRow("-180 exactly") << -180.0 << 0;
        // At zoom 13 there are 8192 columns, so 20 degrees west of the edge is -455.1, which
        // rounds down to -456.
        QTest::newRow("-200") << -200.0 << -456;
        // The pixel is held at 2^38 to either side. Divided by 256 that is column 2^30, which
        // still fits an int with room for the tiles around it.
        QTest::newRow("far west, held") << -1e300 << -(1 << 30);
        QTest::newRow("far east, held") << 1e300 << (1 << 30);
    }

    void negativePixelsKeepTileAndOffsetTogether()
    {
        QFETCH(double, longitude);
        QFETCH(int, column);
        MapPainterInformation info;
        info.setDeviceSize(1920, 1080);
        info.setLocation(35.0, longitude, 4.0);
        QCOMPARE(info.tileCenterX(), column);
        QVERIFY(info.offsetX() <= 0 && info.offsetX() >= -255);
        // The offset is the negated remainder, so subtracting it from the start of the tile has to
        // give the pixel again. Done in 64 bits, because 2^30 * 256 would overflow an int.
        QCOMPARE(std::int64_t(info.tileCenterX()) * 256 - info.offsetX(), pixelX(longitude, 13));
        // Fails if the range around a column as far out as 2^30 wrapped round.
        QVERIFY(info.tileStartX() < info.tileCenterX() && info.tileCenterX() < info.tileEndX());
    }

    void providerCentresOnTheBase_data()
    {
        QTest::addColumn<bool>("hasBase");
        QTest::addColumn<std::optional<double>>("latitude");
        QTest::addColumn<std::optional<double>>("longitude");
        QTest::addColumn<double>("centerLat");
        QTest::addColumn<double>("centerLon");

        const double lat = MapPainterInformation::kDefaultLatitude;
        const double lon = MapPainterInformation::kDefaultLongitude;
        QTest::newRow("both coordinates") << true << std::optional(34.25) << std::optional(132.5) << 34.25 << 132.5;
        // A missing coordinate is replaced on its own, so the centre may combine a stored latitude
        // with the default longitude.
        QTest::newRow("latitude only") << true << std::optional(34.25) << std::optional<double>() << 34.25 << lon;
        QTest::newRow("longitude only") << true << std::optional<double>() << std::optional(132.5) << lat << 132.5;
        QTest::newRow("neither") << true << std::optional<double>() << std::optional<double>() << lat << lon;
        QTest::newRow("no base") << false << std::optional<double>() << std::optional<double>() << lat << lon;
    }

    void providerCentresOnTheBase()
    {
        QFETCH(bool, hasBase);
        QFETCH(std::optional<double>, latitude);
        QFETCH(std::optional<double>, longitude);
        QFETCH(double, centerLat);
        QFETCH(double, centerLon);
        if (hasBase) {
            // The base is stored before the container is read, so that the provider finds it when
            // it builds the viewport.
            auto base = std::make_shared<hv::Location>();
            base->locationId = 3;
            base->latitude = latitude;
            base->longitude = longitude;
            hv::SharedPreference::saveAccountAttribute(hv::AccountAttribute{.accountAttributeId = 1, .location = base});
        }
        // Declared before the container, which is built on it, so the clock is destroyed last.
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock);
        const std::shared_ptr<MapPainterInformation> info = container.read(hv::mapPainterInformationProvider);
        QVERIFY(info);
        QCOMPARE(info->centerLat(), centerLat);
        QCOMPARE(info->centerLon(), centerLon);
        QCOMPARE(info->zoomLevel(), 13);
        QCOMPARE(info->scale(), 4.0);
    }

    // A new map page starts again from the base at zoom 13.
    void providerIsDisposedWithItsLastListener()
    {
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock);
        // The open subscription is what keeps the provider alive between the reads below.
        auto subscription = container.listen(hv::mapPainterInformationProvider, [](const auto &, const auto &) {});
        const std::shared_ptr<MapPainterInformation> first = container.read(hv::mapPainterInformationProvider);
        // Moves the shared viewport away from its starting state, so that a leftover from it would
        // show in the checks on the next one.
        first->move(16.0, 500, 500);
        QCOMPARE(container.read(hv::mapPainterInformationProvider), first);
        subscription.close();
        // Gives the event loop a turn after the last listener has gone, so that a pending disposal
        // is done before the test looks for it.
        QCoreApplication::processEvents();
        QVERIFY(!container.exists(hv::mapPainterInformationProvider));
        const std::shared_ptr<MapPainterInformation> next = container.read(hv::mapPainterInformationProvider);
        // "first" still owns the old viewport, so its address cannot have been used again and
        // different pointers do mean different objects.
        QVERIFY(next != first);
        QCOMPARE(next->zoomLevel(), 13);
        QCOMPARE(next->centerLat(), MapPainterInformation::kDefaultLatitude);
    }

private:
    // Optional so that init and cleanup can create and destroy it around each row; a plain member
    // would live as long as the whole test class.
    std::optional<hv::test::AppFixture> _app;
};

// Creates a QCoreApplication, which processEvents needs, but no GUI application.
QTEST_GUILESS_MAIN(MapPainterInformationTest)
#include "tst_map_painter_information.moc"
