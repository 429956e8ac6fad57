/*
 * Pins down how a map tile turns into a file path, a download address, text, JSON and a hash, and
 * how its column and row are fitted to the grid of its zoom level. The text, JSON and equality
 * tests share one sample tile, and the equality test compares it with copies that differ in a
 * single field. Path and grid tests build small tiles of their own from their data rows.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "model/map/map_tile.h"
#include "model/repository/map_repository.h"
#include "support/printable.h"

using namespace Qt::StringLiterals;
using hv::MapTile;

namespace {

// The fractions are exact in binary, so they print without rounding noise. The whole-number
// offsetX shows how each output format writes a double without a fraction. Changing a value here
// also means changing the literals in textForm and jsonKeepsTheFieldOrder.
MapTile sample()
{
    return MapTile{.x = 7252,
                   .y = 3234,
                   .zoomLevel = 13,
                   .width = 256,
                   .height = 256,
                   .displayScale = 1.5,
                   .offsetX = 751.0,
                   .offsetY = -10.25};
}

} // namespace

// Lets a tile be the type of a test data column. The macro has to stand outside any namespace, so
// it comes after the anonymous one closes.
Q_DECLARE_METATYPE(hv::MapTile)

class MapTileTest final : public QObject
{
    Q_OBJECT

private slots:
    void paths_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("path");

        QTest::newRow("zoom 13") << 13 << 7252 << 3234 << u"map/13/7252/3234.png"_s;
        QTest::newRow("origin") << 6 << 0 << 0 << u"map/6/0/0.png"_s;
        // This tile lies inside the zoom 13 one above: four levels deeper multiplies by 16, and
        // 116038 / 16 and 51750 / 16 round down to 7252 and 3234.
        QTest::newRow("zoom 17") << 17 << 116038 << 51750 << u"map/17/116038/51750.png"_s;
    }

    void paths()
    {
        QFETCH(int, zoom);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, path);
        const MapTile tile{.x = x, .y = y, .zoomLevel = zoom};
        QCOMPARE(tile.path(), path);
        // The first four characters are "map/", the local folder, which the URL form leaves out.
        QCOMPARE(tile.urlPath(), path.mid(4));
        // The download URL, built by the repository, ends with the same tail.
        QVERIFY2(hv::mapTileUrl(zoom, x, y).endsWith(u"/EPSG4612/"_s + tile.urlPath()),
                 qPrintable(hv::mapTileUrl(zoom, x, y)));
    }

    // Rows above and below the grid are no tile; columns wrap around the world and keep their screen place.
    void onGrid_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // A wrapped column is never negative, so -1 cannot be mistaken for a real result.
        QTest::addColumn<int>("wrappedX"); // -1: no tile
        QTest::newRow("inside") << 3 << 7 << 3;
        QTest::newRow("row -1") << 3 << -1 << -1;
        QTest::newRow("row 2^z") << 3 << 8 << -1;
        // At zoom 3 the grid has 2^3 = 8 columns, 0 to 7. In C++ -1 % 8 is -1, so a bare remainder
        // would not give the 7 expected here.
        QTest::newRow("column -1") << -1 << 0 << 7;
        QTest::newRow("column 2^z") << 8 << 7 << 0;
        // 17 is two full turns of 8 plus 1, so adding or subtracting a single turn would not be
        // enough.
        QTest::newRow("column twice round") << 17 << 2 << 1;
    }
    void onGrid()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, wrappedX);
        const MapTile tile{.x = x, .y = y, .zoomLevel = 3, .offsetX = 12.5};
        const std::optional<MapTile> placed = tile.onGrid();
        QCOMPARE(placed.has_value(), wrappedX >= 0);
        // A row expected to give no tile ends here, since there is no value to read.
        if (placed) {
            QCOMPARE(placed->x, wrappedX);
            QCOMPARE(placed->y, y);
            QCOMPARE(placed->offsetX, 12.5);
        }
    }

    void textForm()
    {
        QCOMPARE(hv::text_form::toString(sample()),
                 u"MapTile(x: 7252, y: 3234, zoomLevel: 13, width: 256, height: 256, displayScale: 1.5, "
                 u"offsetX: 751.0, offsetY: -10.25)"_s);
    }

    void jsonKeepsTheFieldOrder()
    {
        // Compares the raw bytes because QJsonObject sorts its keys and would hide the order. The
        // offset 751.0 is written as 751 here, but as 751.0 in the text form.
        QCOMPARE(hv::encodeOrdered(sample()),
                 R"({"x":7252,"y":3234,"zoomLevel":13,"width":256,"height":256,"displayScale":1.5,)"
                 R"("offsetX":751,"offsetY":-10.25})"_ba);
        const QJsonObject json = QJsonDocument::fromJson(hv::encodeOrdered(sample())).object();
        // The whole-number 751 has to come back as the same double for the tiles to be equal.
        QCOMPARE(hv::fromJson<MapTile>(json), sample());
    }

    void equalityAndHashCoverEveryField_data()
    {
        QTest::addColumn<MapTile>("other");

        QTest::newRow("x") << MapTile{hv::copyWith(sample(), &MapTile::x, 7253)};
        QTest::newRow("y") << MapTile{hv::copyWith(sample(), &MapTile::y, 3235)};
        QTest::newRow("zoomLevel") << MapTile{hv::copyWith(sample(), &MapTile::zoomLevel, 12)};
        QTest::newRow("width") << MapTile{hv::copyWith(sample(), &MapTile::width, 512)};
        QTest::newRow("height") << MapTile{hv::copyWith(sample(), &MapTile::height, 512)};
        QTest::newRow("displayScale") << MapTile{hv::copyWith(sample(), &MapTile::displayScale, 3.0)};
        QTest::newRow("offsetX") << MapTile{hv::copyWith(sample(), &MapTile::offsetX, 751.5)};
        QTest::newRow("offsetY") << MapTile{hv::copyWith(sample(), &MapTile::offsetY, -10.0)};
    }

    void equalityAndHashCoverEveryField()
    {
        QFETCH(MapTile, other);
        QVERIFY(!(other == sample()));
        // Different tiles may share a hash in principle, so this holds for the chosen values. Both
        // calls need the same seed, or the difference would prove nothing.
        QVERIFY(qHash(other, 0) != qHash(sample(), 0));
        const MapTile same = sample();
        QCOMPARE(same, sample());
        // A non-zero seed shows that equal tiles also agree when the hash is seeded.
        QCOMPARE(qHash(same, 7), qHash(sample(), 7));
    }
};

QTEST_GUILESS_MAIN(MapTileTest)
#include "tst_map_tile.moc"
