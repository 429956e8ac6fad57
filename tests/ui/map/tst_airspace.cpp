/*
 * Checks the airspace overlay in two stages: which zones end up in the scene for a given view, and
 * what the layer then paints. The scene tests feed zone data straight to the painter's static
 * functions and compare shapes, positions and radii. The painting tests override the zones
 * provider in a container, render a layer into an image over a flat tile colour and sample single
 * pixels. The last tests cover changes over time: a moved map, zones that arrive late and the
 * visibility switch, where a counting widget shows that a repaint was asked for.
 */
#include <cmath>
#include <memory>
#include <variant>

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTest>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "common/util/load_asset.h"
#include "model/map/map_painter_information.h"
#include "state/provider.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "ui/common/app_style.h"
#include "ui/map/airspace/airspace.h"
#include "ui/map/airspace/airspace_painter.h"
#include "ui/map/airspace/airspace_zones.h"
#include "ui/map/map_display_setting.h"

using namespace Qt::StringLiterals;
using hv::Airspace;
using hv::AirspaceCircle;
using hv::AirspacePainter;
using hv::AirspacePolygon;
using hv::AirspaceScene;
using hv::AirspaceZones;
using hv::MapPainterInformation;
using Zones = std::shared_ptr<const AirspaceZones>;

namespace {

// The views are centred here, so a zone placed at this point lies in the middle of the image until
// the map is moved.
constexpr double kLat = 35.36;
constexpr double kLon = 138.73;
// The tiles under the overlay, one flat colour.
constexpr QColor kTile{0xE6, 0xE2, 0xD8};

// A scale of 1 is zoom 11 and doubles with each level: 4 is zoom 13 and 64 is zoom 17. Values
// between are a level drawn enlarged, as 6 is zoom 13 at 1.5.
MapPainterInformation viewport(double scale, QSize size)
{
    MapPainterInformation info(kLat, kLon);
    info.setDeviceSize(size.width(), size.height());
    info.setLocation(kLat, kLon, scale);
    return info;
}

// The 1920 x 1080 map at zoom 13.
MapPainterInformation fullHd()
{
    return viewport(4.0, {1920, 1080});
}

// Points hold longitude in x and latitude in y throughout these tests, the reverse of the argument
// order of calcPinOffsetFromLatLon.
QString circleFile(const QString &code, QPointF point)
{
    const QJsonObject entry{{u"icaoCode"_s, code}, {u"latitude"_s, point.y()}, {u"longitude"_s, point.x()}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{u"airspaceList"_s, QJsonArray{entry}}}).toJson());
}

// Writes the box as one polygon ring of its four corners, longitude first; the first corner is not
// repeated at the end.
QString outlineFile(const QRectF &box)
{
    QJsonArray ring;
    for (const QPointF corner : {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}) {
        ring.append(QJsonArray{corner.x(), corner.y()});
    }
    const QJsonObject geometry{{u"type"_s, u"Polygon"_s}, {u"coordinates"_s, QJsonArray{ring}}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{u"geometry"_s, geometry}}).toJson());
}

// Reads zones from texts keyed by path. A path without an entry throws AssetError, as a missing
// asset would, so a test lists only the files it is about and relies on the reader carrying on
// past the others.
AirspaceZones readZones(const QHash<QString, QString> &files)
{
    return AirspaceZones::read([&files](const QString &path) {
        if (!files.contains(path)) {
            throw hv::AssetError("no asset");
        }
        return files.value(path);
    });
}

// Only the control-zone circles are set; the members left out keep their defaults.
Zones oneCircleAt(QPointF point)
{
    return std::make_shared<const AirspaceZones>(AirspaceZones{.controlZoneCircles = {{point}}});
}

// A colour under one zone's fill: the zone blue at 20 %.
QColor blend(const QColor &under)
{
    // Moves a channel a fifth of the way towards the zone's: 230 below and 30 in the zone give 230
    // - 40 = 190.
    const auto channel = [](int below, int zone) {
        return static_cast<int>(std::lround(below + (zone - below) * 0.2));
    };
    const QColor &zone = hv::AppStyle::kPrimary;
    return QColor(channel(under.red(), zone.red()), channel(under.green(), zone.green()),
                  channel(under.blue(), zone.blue()));
}

QColor blended()
{
    return blend(kTile);
}

// Two levels of slack per channel leave room for rounding when the fill is blended into 8-bit
// pixels.
bool near(const QColor &actual, const QColor &expected)
{
    return std::abs(actual.red() - expected.red()) <= 2 && std::abs(actual.green() - expected.green()) <= 2 &&
           std::abs(actual.blue() - expected.blue()) <= 2;
}

// Paints the layer once over the tile colour. The image is allocated in device pixels, so a 400 x
// 400 view at ratio 2 gives 800 x 800.
QImage render(Airspace &layer, const MapPainterInformation &info, qreal pixelRatio = 1)
{
    QImage image((QSizeF(info.displayWidth(), info.displayHeight()) * pixelRatio).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
    // Has to be set before the painter is created, so that the layer paints in logical pixels.
    // Without it, a ratio of 2 would leave the drawing in the top left quarter.
    image.setDevicePixelRatio(pixelRatio);
    image.fill(kTile);
    QPainter painter(&image);
    layer.paint(painter, info);
    return image;
}

// Has the size and format that render() uses at ratio 1, because QImage equality covers both.
// Comparing the two images then proves that the layer left every pixel untouched.
QImage plainFrame(const MapPainterInformation &info)
{
    QImage image(QSize(static_cast<int>(info.displayWidth()), static_cast<int>(info.displayHeight())),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(kTile);
    return image;
}

// The colour at a logical pixel.
QColor colourAt(const QImage &image, double x, double y)
{
    // pixelColor counts device pixels. The logical position is floored first and then scaled, so x
    // = 10.7 at ratio 2 reads column 20, the first column of logical pixel 10.
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(std::floor(x) * ratio), static_cast<int>(std::floor(y) * ratio));
}

// A macro, because QVERIFY2 returns from the function it stands in: this way a failure ends the
// test itself and is reported at the calling line. The image argument is expanded once, so a
// render() call passed in paints once; the other arguments are evaluated more than once and should
// have no side effects.
#define VERIFY_COLOUR(image, x, y, expected)                                                                           \
    do {                                                                                                               \
        const QColor actual_ = colourAt(image, x, y);                                                                  \
        QVERIFY2(near(actual_, expected), qPrintable(u"at (%1, %2): %3, expected %4"_s.arg(x).arg(y).arg(              \
                                              actual_.name(), QColor(expected).name())));                              \
    } while (false)

// Stands in for the map widget: counts the repaints the layer asks for.
class CountingView final : public QWidget
{
public:
    CountingView()
    {
        resize(200, 200);
        // A hidden widget gets no paint events, so the view shows itself. Tests wait until it is
        // exposed before they take a count to compare with.
        show();
    }

    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Holds the zones back until the test opens the gate. They are taken by value because the
// coroutine outlives the caller's temporary; the gate is only pointed to and must outlive the
// wait.
QCoro::Task<Zones> afterGate(hv::test::Gate *gate, Zones zones)
{
    co_await *gate;
    co_return zones;
}

} // namespace

class TestAirspace final : public QObject
{
    Q_OBJECT

private slots:
    // What the overlay draws for a 1920 x 1080 view at zoom 13, from the files as written.
    void zonesDrawnForTheView_data()
    {
        QTest::addColumn<QString>("controlCircles");
        QTest::addColumn<QString>("informationCircles");
        QTest::addColumn<QString>("controlOutline");
        QTest::addColumn<int>("circles");
        QTest::addColumn<int>("outlines");

        // Rows are placed relative to the visible area, whose x axis is longitude and y axis
        // latitude. At zoom 13 the 1920 pixels span about 0.33° of longitude.
        const QRectF area = AirspacePainter::visibleArea(fullHd());
        const QPointF centre(kLon, kLat);
        const QString none;
        QTest::newRow("a control-zone circle without an outline file")
            << circleFile(u"ZZ01"_s, centre) << none << none << 1 << 0;
        // No outline text is supplied here, so neither shape is drawn: the circle gives way
        // because an outline file is listed for its code, not because an outline was read.
        QTest::newRow("a control-zone circle whose aerodrome has an outline file")
            << circleFile(u"RJAA"_s, centre) << none << none << 0 << 0;
        QTest::newRow("an information-zone circle whose aerodrome has only a control-zone outline")
            << none << circleFile(u"RJAA"_s, centre) << none << 1 << 0;
        QTest::newRow("an empty code") << circleFile(QString(), centre) << none << none << 0 << 0;
        // RJA is found inside a path that names a longer code. The match is on part of the path,
        // so the circle is dropped here as well.
        QTest::newRow("a code that is part of an outline file's path")
            << circleFile(u"RJA"_s, centre) << none << none << 0 << 0;
        // This row and the next enclose the limit of the visibility margin: 0.05° outside still
        // counts as visible, 0.15° does not.
        QTest::newRow("a circle 0.05° west of the view")
            << circleFile(u"ZZ01"_s, {area.left() - 0.05, kLat}) << none << none << 1 << 0;
        QTest::newRow("a circle 0.15° west of the view")
            << circleFile(u"ZZ01"_s, {area.left() - 0.15, kLat}) << none << none << 0 << 0;
        // All four corners lie a degree outside the view, so a test that only looked for a vertex
        // inside it would miss this outline.
        QTest::newRow("an outline enclosing the view")
            << none << none << outlineFile(area.adjusted(-1, -1, 1, 1)) << 0 << 1;
        QTest::newRow("an outline away from the view") << none << none << outlineFile(area.translated(2, 0)) << 0 << 0;
    }

    void zonesDrawnForTheView()
    {
        QFETCH(QString, controlCircles);
        QFETCH(QString, informationCircles);
        QFETCH(QString, controlOutline);
        QFETCH(int, circles);
        QFETCH(int, outlines);

        QHash<QString, QString> files;
        for (const auto &[path, text] :
             {std::pair{AirspaceZones::controlZoneCircleFile(), controlCircles},
              std::pair{AirspaceZones::informationZoneCircleFile(), informationCircles},
              std::pair{AirspaceZones::controlZoneExceptionFiles().first(), controlOutline}}) {
            // An empty column leaves the file out altogether, so the reader meets a missing asset
            // and not an empty document.
            if (!text.isEmpty()) {
                files.insert(path, text);
            }
        }
        // Created before the read, since the files a row leaves out make the reader's callback
        // throw.
        const hv::test::DebugPrintCapture missingFiles;
        const AirspaceScene scene = AirspacePainter::buildScene(readZones(files), fullHd());
        int drawnCircles = 0;
        for (const AirspaceScene::Zone &zone : scene.zones) {
            drawnCircles += std::holds_alternative<AirspaceScene::Circle>(zone) ? 1 : 0;
        }
        QCOMPARE(drawnCircles, circles);
        // What is not a circle in the scene is an outline, so the remainder is the outline count.
        QCOMPARE(static_cast<int>(scene.zones.size()) - drawnCircles, outlines);
    }

    // Five nautical miles over the tiles' ground resolution at the zone's latitude.
    void circleRadius_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("radius");

        // Worked through: five nautical miles are 9260 m and a zoom 13 pixel covers 19.109 m at
        // the equator, which gives 484.6 pixels. Dividing by cos 35° (0.8192) gives 591.6, and
        // drawing at 1.5 gives 887.3 from the unrounded value.
        QTest::newRow("35° at zoom 13") << 35.0 << 4.0 << 591.6;
        QTest::newRow("35° at zoom 13 drawn at 1.5") << 35.0 << 6.0 << 887.3;
        QTest::newRow("the equator at zoom 13") << 0.0 << 4.0 << 484.6;
        QTest::newRow("60° at zoom 11") << 60.0 << 1.0 << 242.3;
        QTest::newRow("35° at zoom 17") << 35.0 << 64.0 << 9465.0;
    }

    void circleRadius()
    {
        QFETCH(double, latitude);
        QFETCH(double, scale);
        QFETCH(double, radius);
        const double actual = AirspacePainter::circleRadius(latitude, viewport(scale, {1920, 1080}));
        // The expected values carry one decimal, so the result is rounded to tenths before
        // comparing.
        QCOMPARE(std::round(actual * 10) / 10, radius);
    }

    // Control-zone circles, control-zone outlines, information-zone circles, information-zone outlines; each
    // at its screen position.
    void theSceneKeepsTheDrawingOrder()
    {
        const MapPainterInformation info = fullHd();
        const QList<QPointF> outline{{kLon, kLat}, {kLon + 0.02, kLat}, {kLon, kLat + 0.02}};
        // Five degrees east, far outside the view. The out-of-view zones come last among the
        // circles but first among the outlines, so leaving them out must not disturb the order of
        // the rest.
        const QList<QPointF> far{{kLon + 5, kLat}, {kLon + 5.02, kLat}, {kLon + 5, kLat + 0.02}};
        const AirspaceZones zones{
            .controlZoneCircles = {{{kLon + 0.01, kLat}}, {{kLon + 5, kLat}}},
            .controlZonePolygons = {{far}, {outline}},
            .informationZoneCircles = {{{kLon - 0.01, kLat - 0.01}}},
            .informationZonePolygons = {{outline}},
        };
        const AirspaceScene scene = AirspacePainter::buildScene(zones, info);

        QPolygonF onScreen;
        for (const QPointF vertex : outline) {
            onScreen.append(info.calcPinOffsetFromLatLon(vertex.y(), vertex.x()));
        }
        // Four of the six zones remain. A radius is taken at the circle's own latitude, so the two
        // circles differ slightly. Exact comparison works because the expected values come from
        // the same functions as the scene's.
        const std::vector<AirspaceScene::Zone> expected{
            AirspaceScene::Circle{info.calcPinOffsetFromLatLon(kLat, kLon + 0.01),
                                  AirspacePainter::circleRadius(kLat, info)},
            onScreen,
            AirspaceScene::Circle{info.calcPinOffsetFromLatLon(kLat - 0.01, kLon - 0.01),
                                  AirspacePainter::circleRadius(kLat - 0.01, info)},
            onScreen,
        };
        QVERIFY(scene.zones == expected);
    }

    // The zone blue at 20 % over the tiles, an opaque outline 3 pixels wide at the radius.
    void paintsACircleOverTheTiles_data()
    {
        QTest::addColumn<qreal>("pixelRatio");
        QTest::newRow("pixel ratio 1") << qreal(1);
        QTest::newRow("pixel ratio 2") << qreal(2);
    }

    void paintsACircleOverTheTiles()
    {
        QFETCH(qreal, pixelRatio);
        hv::test::FakeClock clock;
        // An override with a ready value lets the very first render draw the zones, with no wait
        // for a read.
        hv::ProviderContainer container(clock,
                                        {hv::airspaceZonesProvider.overrideWithValue(oneCircleAt({kLon, kLat}))});
        QWidget view;
        // Declared after the container and the view, so the layer is destroyed before both.
        Airspace layer(container, &view);
        const MapPainterInformation info = viewport(1.0, {400, 400}); // zoom 11
        const double radius = AirspacePainter::circleRadius(kLat, info);
        // Keeps the samples inside the image: even at 190 the one 6 pixels beyond the outline
        // would be at 396 of 400. The actual radius is about 149.
        QCOMPARE_LT(radius, 190.0);

        const QImage image = render(layer, info, pixelRatio);
        VERIFY_COLOUR(image, 200, 200, blended());
        for (const double x : {200 - radius, 200 + radius}) {
            VERIFY_COLOUR(image, x, 200, hv::AppStyle::kPrimary);
        }
        VERIFY_COLOUR(image, 200, 200 - radius, hv::AppStyle::kPrimary);
        // The outline reaches 1.5 pixels to either side of the radius, so 6 pixels away is clear
        // of it and shows pure fill on the inside, bare tile on the outside.
        VERIFY_COLOUR(image, 200 + radius - 6, 200, blended());
        VERIFY_COLOUR(image, 200 + radius + 6, 200, kTile);
        VERIFY_COLOUR(image, 2, 2, kTile);
    }

    // An outline: filled and stroked along its edges, like a circle.
    void paintsAnOutlineOverTheTiles()
    {
        hv::test::FakeClock clock;
        const QList<QPointF> square{{kLon - 0.05, kLat - 0.04},
                                    {kLon + 0.05, kLat - 0.04},
                                    {kLon + 0.05, kLat + 0.04},
                                    {kLon - 0.05, kLat + 0.04}};
        const auto zones = std::make_shared<const AirspaceZones>(AirspaceZones{.informationZonePolygons = {{square}}});
        hv::ProviderContainer container(clock, {hv::airspaceZonesProvider.overrideWithValue(zones)});
        QWidget view;
        Airspace layer(container, &view);
        const MapPainterInformation info = viewport(1.0, {400, 400});
        // North is up, so the larger latitude gives the smaller y. The square measures about 146
        // by 143 pixels, which keeps its edges well inside the image.
        const QPointF topLeft = info.calcPinOffsetFromLatLon(kLat + 0.04, kLon - 0.05);
        const QPointF bottomRight = info.calcPinOffsetFromLatLon(kLat - 0.04, kLon + 0.05);

        const QImage image = render(layer, info);
        VERIFY_COLOUR(image, 200, 200, blended());
        VERIFY_COLOUR(image, 200, topLeft.y(), hv::AppStyle::kPrimary);
        VERIFY_COLOUR(image, bottomRight.x(), 200, hv::AppStyle::kPrimary);
        VERIFY_COLOUR(image, 200, topLeft.y() - 6, kTile);
        VERIFY_COLOUR(image, 200, topLeft.y() + 6, blended());
    }

    // At zoom 17 the radius passes 9,000 pixels: a circle over the whole view tints all of it and shows no
    // outline; one whose outline crosses the view strokes it where it lies.
    void paintsHugeCircles()
    {
        hv::test::FakeClock clock;
        const MapPainterInformation info = viewport(64.0, {400, 300});
        const double radius = AirspacePainter::circleRadius(kLat, info);
        // A centre about 0.083° south (the radius) puts the outline across the view, within the 0.1° margin of
        // the visibility test.
        double southLat = kLat;
        // Looks for the centre whose outline crosses y = 150, the middle of the view, which means
        // a centre at 150 plus the radius. The radius itself depends on the latitude being sought,
        // so each step recomputes it from the last estimate; it changes so slowly that three steps
        // suffice.
        for (int step = 0; step < 3; ++step) {
            southLat = info.calcLatFromOffset(150 + AirspacePainter::circleRadius(southLat, info));
        }
        const double top =
            info.calcPinOffsetFromLatLon(southLat, kLon).y() - AirspacePainter::circleRadius(southLat, info);
        // Leaves room for the samples 6 pixels above and below the outline, and keeps the upper
        // corners outside the southern circle and the lower ones inside.
        QVERIFY(top > 20 && top < 280);
        const auto zones = std::make_shared<const AirspaceZones>(AirspaceZones{
            .controlZoneCircles = {{{kLon, kLat}}},
            .informationZoneCircles = {{{kLon, southLat}}},
        });
        hv::ProviderContainer container(clock, {hv::airspaceZonesProvider.overrideWithValue(zones)});
        QWidget view;
        Airspace layer(container, &view);
        QCOMPARE_GT(radius, 9000.0);

        const QImage image = render(layer, info);
        const QColor twice = blend(blended()); // where the two zones overlap
        // The first circle covers all four corners and the southern one only the lower two. At
        // this radius the outline drops only about 2 pixels between the middle and the sides, so
        // comparing with its top is accurate enough.
        for (const QPointF corner : {QPointF(0, 0), QPointF(399, 0), QPointF(0, 299), QPointF(399, 299)}) {
            VERIFY_COLOUR(image, corner.x(), corner.y(), corner.y() < top ? blended() : twice);
        }
        VERIFY_COLOUR(image, 200, top, hv::AppStyle::kPrimary);
        VERIFY_COLOUR(image, 200, top - 6, blended());
        VERIFY_COLOUR(image, 200, top + 6, twice);
    }

    // The scene follows the map once the map widget reports the change.
    void rebuildsTheSceneWhenTheViewportChanges()
    {
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock,
                                        {hv::airspaceZonesProvider.overrideWithValue(oneCircleAt({kLon, kLat}))});
        QWidget view;
        Airspace layer(container, &view);
        MapPainterInformation info = viewport(1.0, {400, 300}); // zoom 11, the circle round the middle
        // This render makes the layer draw the old position first; without it, the later one would
        // not show that anything was replaced.
        VERIFY_COLOUR(render(layer, info), 200, 150, blended());

        info.move(1.0, 300); // the circle's centre now lies 100 pixels left of the map
        layer.viewportChanged();
        const QImage moved = render(layer, info);
        VERIFY_COLOUR(moved, 200, 150, kTile);
        // The centre is now at x = -100 and the radius about 149, so the circle still reaches to
        // about x = 49: 10 is inside and 200 outside.
        VERIFY_COLOUR(moved, 10, 150, blended());
    }

    // The first paint starts the reading and shows nothing; the view is repainted once the zones are in, and
    // a later layer (the next map page) draws them from its first paint.
    void readsTheZonesAtTheFirstPaint()
    {
        hv::test::FakeClock clock;
        hv::test::Gate gate;
        int builds = 0;
        // The lambda refers to the gate and the counter, which are declared before the container
        // and so outlive it.
        hv::ProviderContainer container(clock, {hv::airspaceZonesProvider.overrideWith([&](hv::Ref) {
                                            ++builds;
                                            return afterGate(&gate, oneCircleAt({kLon, kLat}));
                                        })});
        CountingView view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto layer = std::make_unique<Airspace>(container, &view);
        // At zoom 13 the radius of about 594 pixels exceeds the 250 from the middle to a corner,
        // so the fill covers the whole view once the zones are in.
        const MapPainterInformation info = viewport(4.0, {400, 300});
        QCOMPARE(builds, 0);

        QCOMPARE(render(*layer, info), plainFrame(info));
        QCOMPARE(builds, 1);
        // Counted while the gate is still closed, so a later increase can be put down to the zones
        // arriving. QTRY_VERIFY runs the event loop, which lets the waiting coroutine resume and
        // the paint event through.
        const int paints = view.paints;
        gate.open();
        QTRY_VERIFY(view.paints > paints);
        VERIFY_COLOUR(render(*layer, info), 200, 150, blended());

        // The new layer is constructed before the assignment destroys the old one. That the count
        // stays at 1 shows the zones are reused and not read again.
        layer = std::make_unique<Airspace>(container, &view);
        VERIFY_COLOUR(render(*layer, info), 200, 150, blended());
        QCOMPARE(builds, 1);
    }

    // The layer keeps the switch alive while it lives, repaints the view when it turns, and draws nothing
    // while it is off.
    void followsTheSwitch()
    {
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock,
                                        {hv::airspaceZonesProvider.overrideWithValue(oneCircleAt({kLon, kLat}))});
        CountingView view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto layer = std::make_unique<Airspace>(container, &view);
        const MapPainterInformation info = viewport(4.0, {400, 300});
        VERIFY_COLOUR(render(*layer, info), 200, 150, blended());
        QCoreApplication::processEvents(); // a provider that is only read goes now

        // Taken after the events above were processed, so a paint already pending is not mistaken
        // for the one the switch causes.
        int paints = view.paints;
        container.set(hv::shouldShowAirspaceProvider, false);
        QTRY_VERIFY(view.paints > paints);
        QCOMPARE(render(*layer, info), plainFrame(info));

        paints = view.paints;
        container.set(hv::shouldShowAirspaceProvider, true);
        QTRY_VERIFY(view.paints > paints);
        VERIFY_COLOUR(render(*layer, info), 200, 150, blended());

        // With the layer gone nothing here listens to the switch any more, and its provider is
        // dropped once events run. If it still existed, the layer would have left its subscription
        // behind.
        layer.reset();
        QCoreApplication::processEvents();
        QVERIFY(!container.exists(hv::shouldShowAirspaceProvider));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the definition.
QTEST_MAIN(TestAirspace)
#include "tst_airspace.moc"
