/*
 * Checks how map inputs and a viewport become a scene of markers, without widgets, painting or
 * providers. Records made by small factories go through input() and build(), and a test compares
 * the order, geometry and marker values of the resulting items with its data rows. An item names
 * its record by kind and index, so a scene can be read only together with the input it was built
 * from. Text widths come from measure(), which keeps the expected rectangles in plain numbers. The
 * tests share no state between them and need no particular order.
 */
#include <cmath>
#include <memory>
#include <optional>

#include <QTest>

#include "model/entity/user.h"
#include "model/map/map_painter_information.h"
#include "ui/map/marker/map_main_markers_notifier.h"
#include "ui/map/marker/map_main_markers_scene.h"
#include "ui/map/marker/map_marker_bubble.h"

using namespace Qt::StringLiterals;
using hv::MapMainMarkersInput;
using hv::MapMainMarkersScene;
using hv::MapMarkerItem;
using hv::MapPainterInformation;
using hv::RendezvousPoint;

namespace {

using Points = QList<std::shared_ptr<RendezvousPoint>>;
using Cautions = QList<std::shared_ptr<hv::Caution>>;
using OptionalId = std::optional<qint64>;

// The factories place a record here unless told otherwise, which is also the centre of the
// viewport, so an unplaced record lies inside the window that limits the points.
constexpr double kCenterLat = 35.5;
constexpr double kCenterLon = 139.5;

// Ten pixels a character, so that bubble sizes do not depend on fonts.
qreal measure(const QString &text, qreal)
{
    // The text size is ignored, so a highlighted label at 17 measures the same as a plain one at
    // 13. The label " - P1" has 5 characters and gives 50 either way.
    return text.size() * 10.0;
}

// Gives each caller its own viewport, which a test may move afterwards without touching another
// one.
std::unique_ptr<MapPainterInformation> viewportAt(int zoomLevel)
{
    auto viewport = std::make_unique<MapPainterInformation>(kCenterLat, kCenterLon);
    viewport->setDeviceSize(1920, 1080);
    // The scale doubles with each level and is 1 at level 11, so level 12 gives 2, level 13 gives
    // 4 and level 17 gives 64.
    viewport->setLocation(kCenterLat, kCenterLon, std::pow(2.0, zoomLevel - 11));
    return viewport;
}

// Makes a point that passes the filters by default: it has a position and its status is 0, not the
// suspended 1. Tests then change the one field they are about.
std::shared_ptr<RendezvousPoint> point(qint64 id, double lat = kCenterLat, double lon = kCenterLon)
{
    auto result = std::make_shared<RendezvousPoint>();
    result->rendezvousPointId = id;
    // The name is the only part of the label set here. The separators stay, so the label of point
    // 1 reads " - P1".
    result->rendezvousPointName = u"P%1"_s.arg(id);
    result->latitude = lat;
    result->longitude = lon;
    result->rendezvousPointStatus = 0;
    return result;
}

// The coordinates are optional here, unlike those of point(), because a caution lacking one is
// still drawn and a test needs to make such a caution.
std::shared_ptr<hv::Caution> caution(qint64 id, std::optional<double> lat = kCenterLat,
                                     std::optional<double> lon = kCenterLon)
{
    auto result = std::make_shared<hv::Caution>();
    result->cautionId = id;
    result->cautionName = u"C%1"_s.arg(id);
    result->latitude = lat;
    result->longitude = lon;
    return result;
}

// Both lists count as loaded, even when empty, because they go through the source makers. A test
// that needs a list not yet loaded has to start from a bare MapMainMarkersInput instead.
MapMainMarkersInput input(const Points &points, const Cautions &cautions = {})
{
    MapMainMarkersInput result;
    result.rendezvousPoints = hv::makeRendezvousPointMarkerSources(points);
    result.cautions = hv::makeCautionMarkerSources(cautions);
    return result;
}

// The viewport lives only for this call. A test that compares positions with the viewport must
// make its own and call buildMapMainMarkersScene() directly.
MapMainMarkersScene build(const MapMainMarkersInput &in, int zoomLevel = 13)
{
    return hv::buildMapMainMarkersScene(in, *viewportAt(zoomLevel), &measure);
}

// The items as "r<id>" and "c<id>", bottom to top.
QStringList itemIds(const MapMainMarkersInput &in, const MapMainMarkersScene &scene)
{
    QStringList ids;
    for (const MapMarkerItem &item : scene.items) {
        // The source is a position in the list of the item's own kind, not an id. Items of both
        // kinds can hold source 0, so the kind has to be looked at first.
        const auto index = static_cast<std::size_t>(item.source);
        if (item.kind == MapMarkerItem::Kind::rendezvousPoint) {
            ids << u"r"_s + QString::number(*(*in.rendezvousPoints)[index].id);
        } else {
            ids << u"c"_s + QString::number(*(*in.cautions)[index].caution->cautionId);
        }
    }
    return ids;
}

// The display group has three states: nullopt leaves the user without an account attribute, a null
// string gives an attribute without a group, and other text gives an attribute whose group has
// that name.
std::shared_ptr<hv::User> user(const QString &role, std::optional<QString> displayGroup)
{
    auto result = std::make_shared<hv::User>();
    result->role = role;
    if (displayGroup) {
        hv::AccountAttribute attribute;
        // The check is for null and not for empty, since an empty but non-null string still makes
        // a group, one with an empty name.
        if (!displayGroup->isNull()) {
            attribute.rendezvousPointDisplayGroup = std::make_shared<hv::LocationGroup>();
            attribute.rendezvousPointDisplayGroup->locationGroupName = *displayGroup;
        }
        result->accountAttribute = attribute;
    }
    return result;
}

// Passing nullopt for the bases leaves the embedded locations unset, which is a different state
// from a group with an empty list of them.
std::shared_ptr<hv::LocationGroup> group(const QString &name, std::optional<QStringList> bases)
{
    auto result = std::make_shared<hv::LocationGroup>();
    result->locationGroupName = name;
    if (bases) {
        QList<hv::EmbeddedLocation> locations;
        for (const QString &base : *bases) {
            locations.append({.locationName = base});
        }
        result->embeddedLocation = locations;
    }
    return result;
}

} // namespace

// Qt Test calls a slot ending in _data first and then its partner once for each row. By default a
// failed QCOMPARE or QVERIFY leaves the slot at once, so a check on the order or number of items
// also guards the indexing that follows it.
class TestMapMarkerScene : public QObject
{
    Q_OBJECT

private slots:
    // Below 12 nothing; at 12 the points as dots; from 13 the cautions (when switched on) below the points.
    void zoomLevelDecidesWhatShows_data()
    {
        QTest::addColumn<int>("zoomLevel");
        QTest::addColumn<bool>("showCautions");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("dots");
        // Nothing is expected even though cautions are switched on, so the zoom level outweighs
        // the switch. The dots flag has no effect in this row, because there are no items to loop
        // over.
        QTest::newRow("zoom 11") << 11 << true << QStringList{} << false;
        QTest::newRow("zoom 12") << 12 << true << QStringList{u"r1"_s, u"r2"_s} << true;
        // The caution comes first because the items run from bottom to top, although it lies on
        // the same spot as point 1.
        QTest::newRow("zoom 13") << 13 << true << QStringList{u"c7"_s, u"r1"_s, u"r2"_s} << false;
        QTest::newRow("zoom 13, cautions off") << 13 << false << QStringList{u"r1"_s, u"r2"_s} << false;
        QTest::newRow("zoom 17") << 17 << true << QStringList{u"c7"_s, u"r1"_s, u"r2"_s} << false;
    }
    void zoomLevelDecidesWhatShows()
    {
        QFETCH(int, zoomLevel);
        QFETCH(bool, showCautions);
        QFETCH(QStringList, expected);
        QFETCH(bool, dots);
        // Point 2 lies 0.01° north, well inside the window, so a change in the expected list can
        // come only from the zoom level or the caution switch.
        MapMainMarkersInput in = input({point(1), point(2, kCenterLat + 0.01)}, {caution(7)});
        in.showCautions = showCautions;
        const MapMainMarkersScene scene = build(in, zoomLevel);
        QCOMPARE(itemIds(in, scene), expected);
        for (const MapMarkerItem &item : scene.items) {
            const bool dot = item.geometry.shape == hv::MapMarkerGeometry::Shape::dot;
            // The kind is part of the expectation, so a caution that turned into a dot would fail
            // even in the row for zoom 12.
            QCOMPARE(dot, dots && item.kind == MapMarkerItem::Kind::rendezvousPoint);
            // A dot has no bubble, even with the bubble switch on.
            QCOMPARE(item.geometry.bubbleRect.has_value(), !dot);
        }
    }

    // A list not loaded (null) draws nothing of its kind.
    void listsNotLoadedDrawNothing()
    {
        MapMainMarkersInput in;
        QVERIFY(build(in).items.empty());
        // The points stay null here while the cautions are loaded, which shows that one list does
        // not wait for the other.
        in.cautions = hv::makeCautionMarkerSources({caution(7)});
        QCOMPARE(build(in).items.size(), std::size_t(1));
    }

    // Points lie strictly within 0.2° of latitude and 0.3° of longitude of the centre; a point without a
    // position is skipped.
    void windowAroundTheCentre_data()
    {
        QTest::addColumn<double>("north");
        QTest::addColumn<double>("east");
        QTest::addColumn<bool>("positioned");
        QTest::addColumn<bool>("shown");
        QTest::newRow("0.2 north") << 0.2 << 0.0 << true << false;
        QTest::newRow("0.1999 north") << 0.1999 << 0.0 << true << true;
        QTest::newRow("0.2 south") << -0.2 << 0.0 << true << false;
        QTest::newRow("0.3 east") << 0.0 << 0.3 << true << false;
        QTest::newRow("0.2999 west") << 0.0 << -0.2999 << true << true;
        QTest::newRow("no latitude") << 0.0 << 0.0 << false << false;
    }
    void windowAroundTheCentre()
    {
        QFETCH(double, north);
        QFETCH(double, east);
        QFETCH(bool, positioned);
        QFETCH(bool, shown);
        const auto viewport = viewportAt(13);
        // The offsets are added to the centre the viewport reports, because the window is measured
        // from there.
        auto p = point(1, viewport->centerLat() + north, viewport->centerLon() + east);
        if (!positioned) {
            // Only the latitude is taken away. One missing coordinate is enough to leave the point
            // out, although its longitude is that of the centre.
            p->latitude.reset();
        }
        const MapMainMarkersScene scene = hv::buildMapMainMarkersScene(input({p}), *viewport, &measure);
        QCOMPARE(scene.items.size(), std::size_t(shown ? 1 : 0));
    }

    // A pan of the same inputs moves the scene to what a build for the new viewport gives; a pan across which
    // a point enters or leaves the window round the centre, or a zoom, leaves it to a build.
    void aPanMovesTheScene_data()
    {
        QTest::addColumn<double>("north");
        QTest::addColumn<double>("east");
        QTest::addColumn<int>("zoomLevel");
        QTest::addColumn<bool>("moved");
        // The same points stay inside. Seen from the new centre, point 1 is 0.23° west, point 3 is
        // 0.16° south and point 4 is 0.24° south, so point 4 is still outside the 0.2° limit.
        QTest::newRow("pan") << 0.01 << -0.02 << 13 << true;
        // Point 1 starts 0.25° west of the centre. Moving the centre 0.06° east puts it 0.31°
        // away, beyond the limit of 0.3°.
        QTest::newRow("a point leaves the window") << 0.0 << 0.06 << 13 << false;
        // Point 4 starts 0.23° south of the centre, outside the window. Moving the centre 0.06°
        // south brings it to 0.17°, so the scene would need an item it does not hold.
        QTest::newRow("a point enters the window") << -0.06 << 0.0 << 13 << false;
        QTest::newRow("zoom") << 0.0 << 0.0 << 14 << false;
    }
    void aPanMovesTheScene()
    {
        QFETCH(double, north);
        QFETCH(double, east);
        QFETCH(int, zoomLevel);
        QFETCH(bool, moved);
        const auto from = viewportAt(13);
        // Near the window's western and southern edges, one beyond the southern one, and a caution.
        const MapMainMarkersInput in =
            input({point(1, kCenterLat + 0.01, kCenterLon - 0.25), point(2),
                   point(3, kCenterLat - 0.15, kCenterLon + 0.01), point(4, kCenterLat - 0.23, kCenterLon)},
                  {caution(5, kCenterLat + 0.02, kCenterLon + 0.03)});
        MapMainMarkersScene scene = hv::buildMapMainMarkersScene(in, *from, &measure);
        const auto to = viewportAt(zoomLevel);
        // Passing the viewport's own scale back keeps the zoom level given to viewportAt() while
        // the centre moves.
        to->setLocation(kCenterLat + north, kCenterLon + east, to->scale());
        // The pan works on the scene in place, so a copy is needed to show that a refused pan
        // leaves it as it was.
        const MapMainMarkersScene before = scene;
        QCOMPARE(hv::panMapMainMarkersScene(scene, in, *from, *to), moved);
        // The conditional yields a new scene in both cases, a build or a copy of before, and
        // binding it to a const reference keeps that temporary alive to the end of the slot.
        const MapMainMarkersScene &wanted = moved ? hv::buildMapMainMarkersScene(in, *to, &measure) : before;
        // Equal id lists also mean equal lengths, so the loop below can index both scenes with the
        // same i.
        QCOMPARE(itemIds(in, scene), itemIds(in, wanted));
        for (std::size_t i = 0; i < scene.items.size(); ++i) {
            QCOMPARE(scene.items[i].marker.offset, wanted.items[i].marker.offset);
            QCOMPARE(scene.items[i].geometry.pinRect, wanted.items[i].geometry.pinRect);
            QCOMPARE(scene.items[i].geometry.bubbleRect, wanted.items[i].geometry.bubbleRect);
        }
        QCOMPARE(scene.visible, wanted.visible);
    }

    // Suspended points (status 1) hide while "valid only" is on; a missing status is not suspended.
    void suspendedPoints_data()
    {
        QTest::addColumn<std::optional<qint64>>("status");
        QTest::addColumn<bool>("validOnly");
        QTest::addColumn<bool>("shown");
        // Status 1 together with the switch is the only combination here that hides the point.
        // Status 2 stays visible in the last row, so the rule is a test for 1 and not for any
        // status other than 0.
        QTest::newRow("suspended, valid only") << std::optional<qint64>(1) << true << false;
        QTest::newRow("suspended, all") << std::optional<qint64>(1) << false << true;
        QTest::newRow("no status, valid only") << std::optional<qint64>() << true << true;
        QTest::newRow("disabled, valid only") << std::optional<qint64>(2) << true << true;
    }
    void suspendedPoints()
    {
        QFETCH(std::optional<qint64>, status);
        QFETCH(bool, validOnly);
        QFETCH(bool, shown);
        auto p = point(1);
        // This replaces the 0 set by point(), and an empty optional takes the status away
        // altogether.
        p->rendezvousPointStatus = status;
        MapMainMarkersInput in = input({p});
        in.validOnly = validOnly;
        QCOMPARE(build(in).items.size(), std::size_t(shown ? 1 : 0));
    }

    // The searched point, when listed, is drawn last; the selected and the searched point are highlighted and
    // larger (17 / 49), the others 13 / 45.
    void searchedAndSelected_data()
    {
        QTest::addColumn<OptionalId>("searched");
        QTest::addColumn<OptionalId>("selected");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("highlighted");
        const QStringList listed{u"r1"_s, u"r2"_s, u"r3"_s};
        QTest::newRow("none") << OptionalId() << OptionalId() << listed << QStringList{};
        QTest::newRow("searched first") << OptionalId(1) << OptionalId() << QStringList{u"r2"_s, u"r3"_s, u"r1"_s}
                                        << QStringList{u"r1"_s};
        // Selecting a point highlights it but leaves the drawing order alone. Only the searched
        // point moves to the end.
        QTest::newRow("selected") << OptionalId() << OptionalId(2) << listed << QStringList{u"r2"_s};
        // An id that matches no point changes neither the order nor the highlighting.
        QTest::newRow("searched not listed") << OptionalId(9) << OptionalId() << listed << QStringList{};
        // Point 2 is searched and goes last, point 1 is selected and keeps its place, and both are
        // highlighted, which gives r1, r3, r2.
        QTest::newRow("both") << OptionalId(2) << OptionalId(1) << QStringList{u"r1"_s, u"r3"_s, u"r2"_s}
                              << QStringList{u"r1"_s, u"r2"_s};
    }
    void searchedAndSelected()
    {
        QFETCH(OptionalId, searched);
        QFETCH(OptionalId, selected);
        QFETCH(QStringList, order);
        QFETCH(QStringList, highlighted);
        MapMainMarkersInput in = input({point(1), point(2, kCenterLat + 0.01), point(3, kCenterLat - 0.01)});
        in.searchedId = searched;
        in.selectedId = selected;
        const MapMainMarkersScene scene = build(in);
        const QStringList ids = itemIds(in, scene);
        QCOMPARE(ids, order);
        for (std::size_t i = 0; i < scene.items.size(); ++i) {
            const hv::MapMarker &marker = scene.items[i].marker;
            // The ids were read from the same scene in the same order, so position i names the
            // item whose marker is checked.
            const bool expected = highlighted.contains(ids.at(static_cast<qsizetype>(i)));
            QCOMPARE(marker.isSelected, expected);
            QCOMPARE(marker.bubbleTextSize, expected ? 17.0 : 13.0);
            QCOMPARE(marker.bubbleHeight, expected ? 49.0 : 45.0);
            // The rectangle must take its height from the marker, 49 when highlighted and 45
            // otherwise. Reading it needs a bubble, which holds here because the scene is built at
            // zoom 13 with bubbles on.
            QCOMPARE(scene.items[i].geometry.bubbleRect->height(), marker.bubbleHeight);
        }
    }

    // With the bubble switch off only the selected and the searched point keep a bubble; cautions lose theirs.
    void bubbleSwitchOff()
    {
        MapMainMarkersInput in =
            input({point(1), point(2, kCenterLat + 0.01), point(3, kCenterLat - 0.01)}, {caution(7)});
        // The other two settings pick out points 1 and 3 as exceptions, so point 2 and the caution
        // are the markers that should lose their bubbles.
        in.showBubbles = false;
        in.selectedId = 1;
        in.searchedId = 3;
        const MapMainMarkersScene scene = build(in);
        QStringList withBubble;
        const QStringList ids = itemIds(in, scene);
        for (std::size_t i = 0; i < scene.items.size(); ++i) {
            // The flag repeats the state of the switch and is set even on the two markers that
            // keep a bubble. Whether a bubble is drawn shows in bubbleRect.
            QVERIFY(scene.items[i].marker.isHiddenBubble);
            if (scene.items[i].geometry.bubbleRect) {
                withBubble << ids.at(static_cast<qsizetype>(i));
            }
        }
        QCOMPARE(withBubble, (QStringList{u"r1"_s, u"r3"_s}));
    }

    // The bubble colour comes from the whole code text; any other code is white.
    void bubbleColours_data()
    {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QRgb>("colour");
        // The position in the list is the code: entry 0 is white and entry 1 is 0xFFFFB9B9. The
        // loop below turns each position into its decimal text.
        const QList<QRgb> colours{0xFFFFFFFF, 0xFFFFB9B9, 0xFFFFD6B9, 0xFFFFF4B9, 0xFFCFFFB9, 0xFFB9FFD1,
                                  0xFFB9FFF7, 0xFFE2E2FF, 0xFFD8B9FF, 0xFFFFB9F8, 0xFFFFB9DB};
        for (int code = 0; code < colours.size(); ++code) {
            QTest::addRow("code %d", code) << std::optional<QString>(QString::number(code)) << colours.at(code);
        }
        // Code 11 is the first number past the end of the list.
        QTest::newRow("code 11") << std::optional<QString>(u"11"_s) << QRgb(0xFFFFFFFF);
        // The text "01" is not read as the number 1. It gives white, not the colour of code 1.
        QTest::newRow("code 01") << std::optional<QString>(u"01"_s) << QRgb(0xFFFFFFFF);
        QTest::newRow("no code") << std::optional<QString>() << QRgb(0xFFFFFFFF);
    }
    void bubbleColours()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QRgb, colour);
        auto p = point(1);
        p->rendezvousPointBubbleBackgroundColor = code;
        const MapMainMarkersScene scene = build(input({p}));
        QCOMPARE(scene.items.at(0).marker.bubbleColor.rgba(), colour);
    }

    // The label joins its parts one by one, a missing part giving the empty text.
    void labels_data()
    {
        QTest::addColumn<std::optional<QString>>("sub");
        QTest::addColumn<std::optional<QString>>("gps");
        QTest::addColumn<std::optional<QString>>("page");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("label");
        using T = std::optional<QString>;
        // Explicit optionals are needed, because Qt Test checks each streamed value against the
        // type its column was declared with.
        QTest::newRow("all") << T(u"001"_s) << T(u"12"_s) << T(u"P-3"_s) << T(u"名前"_s) << u"001 12-P-3 名前"_s;
        // The separators stay when their parts are gone: nothing, a space, "12", "-", nothing, a
        // space and the name. The result therefore starts with a space and has another after the
        // hyphen.
        QTest::newRow("sub and page missing") << T() << T(u"12"_s) << T() << T(u"名前"_s) << u" 12- 名前"_s;
        QTest::newRow("gps missing") << T(u"001"_s) << T() << T(u"P-3"_s) << T(u"名前"_s) << u"001 -P-3 名前"_s;
        QTest::newRow("none") << T() << T() << T() << T() << u" - "_s;
    }
    void labels()
    {
        QFETCH(std::optional<QString>, sub);
        QFETCH(std::optional<QString>, gps);
        QFETCH(std::optional<QString>, page);
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, label);
        // All four parts are overwritten below, including the name that point() fills in, so the
        // row alone decides the label.
        auto p = point(1);
        p->managementCodeSub = sub;
        p->gpsNumber = gps;
        p->mapPage = page;
        p->rendezvousPointName = name;
        QCOMPARE(build(input({p})).items.at(0).marker.text, label);
    }

    // Cautions are all drawn, a missing coordinate at the substitute point, a missing name as empty text.
    void cautionsWithoutPositionOrName_data()
    {
        QTest::addColumn<std::optional<double>>("lat");
        QTest::addColumn<std::optional<double>>("lon");
        QTest::addColumn<bool>("named");
        QTest::addColumn<double>("drawnLat");
        QTest::addColumn<double>("drawnLon");
        using D = std::optional<double>;
        QTest::newRow("placed") << D(35.45) << D(139.6) << true << 35.45 << 139.6;
        // Each coordinate is replaced on its own: the latitude becomes the substitute while the
        // longitude of the row is kept.
        QTest::newRow("no latitude") << D() << D(139.6) << true << 35.361111 << 139.6;
        QTest::newRow("no longitude") << D(35.45) << D() << true << 35.45 << 138.727222;
        // The substitute longitude is about 0.77° west of the centre. A point there would be left
        // out by the 0.3° limit, but cautions are not held to the window.
        QTest::newRow("neither, far outside the window") << D() << D() << true << 35.361111 << 138.727222;
        QTest::newRow("no name") << D(35.45) << D(139.6) << false << 35.45 << 139.6;
    }
    void cautionsWithoutPositionOrName()
    {
        QFETCH(std::optional<double>, lat);
        QFETCH(std::optional<double>, lon);
        QFETCH(bool, named);
        QFETCH(double, drawnLat);
        QFETCH(double, drawnLon);
        auto c = caution(7, lat, lon);
        if (!named) {
            c->cautionName.reset();
        }
        const auto viewport = viewportAt(13);
        const MapMainMarkersScene scene = hv::buildMapMainMarkersScene(input({}, {c}), *viewport, &measure);
        QCOMPARE(scene.items.size(), std::size_t(1));
        const hv::MapMarker &marker = scene.items.at(0).marker;
        // The offset is compared with what the same viewport gives for the expected coordinates,
        // so the row can be stated in degrees and not in pixels.
        QCOMPARE(marker.offset, viewport->calcPinOffsetFromLatLon(drawnLat, drawnLon));
        // A caution shows its bare name, without the joined parts and separators that a point's
        // label has.
        QCOMPARE(marker.text, named ? u"C7"_s : QString());
        QCOMPARE(marker.imagePath, hv::kCautionPinImage.toString());
        QVERIFY(!marker.isSelected);
        QCOMPARE(marker.bubbleColor, QColor(Qt::white));
    }

    // The display-group filter applies to general and cs users while the switch is on; it admits the bases of
    // the first group named as the user's display group, and nothing without one.
    void displayGroupFilter_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<std::optional<QString>>("displayGroup");
        QTest::addColumn<bool>("groupsLoaded");
        QTest::addColumn<bool>("applies");
        QTest::addColumn<QStringList>("bases");
        using G = std::optional<QString>;
        // The first three roles have a display group and the switch on, yet no filter results, so
        // the role alone is enough to exempt them.
        QTest::newRow("dataAdmin") << u"heli_data_admin"_s << true << G(u"A"_s) << true << false << QStringList{};
        QTest::newRow("systemAdmin") << u"heli_system_admin"_s << true << G(u"A"_s) << true << false << QStringList{};
        QTest::newRow("emergency") << u"heli_emergency"_s << true << G(u"A"_s) << true << false << QStringList{};
        QTest::newRow("general, switch off")
            << u"heli_general"_s << false << G(u"A"_s) << true << false << QStringList{};
        QTest::newRow("general, group A")
            << u"heli_general"_s << true << G(u"A"_s) << true << true << QStringList{u"X"_s, u"Y"_s};
        QTest::newRow("cs, group B") << u"heli_cs"_s << true << G(u"B"_s) << true << true << QStringList{u"Z"_s};
        QTest::newRow("unknown role counts as general")
            << u"other"_s << true << G(u"A"_s) << true << true << QStringList{u"X"_s, u"Y"_s};
        // The attribute exists but holds no group. The filter still applies and has no names, so
        // such a user sees no points rather than all of them.
        QTest::newRow("cs without display group")
            << u"heli_cs"_s << true << G(QString()) << true << true << QStringList{};
        QTest::newRow("cs without attribute") << u"heli_cs"_s << true << G() << true << true << QStringList{};
        // A null list stands for groups that are still loading. The filter applies already, which
        // hides the points until the bases are known.
        QTest::newRow("groups loading") << u"heli_general"_s << true << G(u"A"_s) << false << true << QStringList{};
        QTest::newRow("no group of that name")
            << u"heli_general"_s << true << G(u"Q"_s) << true << true << QStringList{};
        QTest::newRow("first of the name has no bases")
            << u"heli_general"_s << true << G(u"C"_s) << true << true << QStringList{};
    }
    void displayGroupFilter()
    {
        QFETCH(QString, role);
        QFETCH(bool, switchOn);
        QFETCH(std::optional<QString>, displayGroup);
        QFETCH(bool, groupsLoaded);
        QFETCH(bool, applies);
        QFETCH(QStringList, bases);
        // Names A and C occur twice to show that only the first match counts. A gives X and Y
        // without the Z of its second entry, and C gives nothing although its second entry has X.
        const hv::LocationGroupList groups{group(u"A"_s, QStringList{u"X"_s, u"Y"_s}),
                                           group(u"B"_s, QStringList{u"Z"_s}), group(u"C"_s, std::nullopt),
                                           group(u"C"_s, QStringList{u"X"_s}), group(u"A"_s, QStringList{u"Z"_s})};
        const auto filter =
            hv::rendezvousPointBaseFilter(user(role, displayGroup).get(), switchOn, groupsLoaded ? &groups : nullptr);
        // No filter and a filter without names mean opposite things: the first admits all points
        // and the second admits none.
        QCOMPARE(filter.has_value(), applies);
        if (filter) {
            QStringList names = filter->names.values();
            // The names come out of the filter in no fixed order, so they are sorted before the
            // comparison.
            names.sort();
            QCOMPARE(names, bases);
        }
    }

    // A general user of group "A" (two bases) sees only the points of those two bases.
    void filterKeepsTheGroupsBases()
    {
        Points points;
        const QStringList bases{u"X"_s, u"Y"_s, u"Z"_s};
        for (int i = 0; i < bases.size(); ++i) {
            // The points are 0.01° apart and all inside the window, which leaves the base as the
            // only reason for one to disappear.
            auto p = point(i + 1, kCenterLat + i * 0.01);
            p->locationName = bases.at(i);
            points << p;
        }
        // This point gets no location name, so it can match no base and is dropped along with the
        // point of base Z.
        auto unnamed = point(4, kCenterLat - 0.01);
        points << unnamed;
        const hv::LocationGroupList groups{group(u"A"_s, QStringList{u"X"_s, u"Y"_s})};
        MapMainMarkersInput in = input(points);
        in.baseFilter = hv::rendezvousPointBaseFilter(user(u"heli_general"_s, u"A"_s).get(), true, &groups);
        QCOMPARE(itemIds(in, build(in)), (QStringList{u"r1"_s, u"r2"_s}));
    }

    // For a text w wide and a bubble h high: the bubble is w + 32 wide, centred, its top at y - (82 + h) / 2;
    // the pin's top left at (x - 12, y - 24); the hover bubble's top at y - 62.5.
    void bubbleAndPinGeometry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selected");
        QTest::newRow("short") << u"ab"_s << false;
        QTest::newRow("selected") << u"abcdefghij"_s << true;
        // The label still has its separators when the name is empty: " - " measures 30, which
        // makes the bubble 62 wide.
        QTest::newRow("empty") << QString() << false;
    }
    void bubbleAndPinGeometry()
    {
        QFETCH(QString, text);
        QFETCH(bool, selected);
        auto p = point(1);
        p->rendezvousPointName = text;
        MapMainMarkersInput in = input({p});
        if (selected) {
            in.selectedId = 1;
        }
        const MapMarkerItem item = build(in).items.at(0);
        const QPointF at = item.marker.offset;
        // The width is taken from the finished label, not from the name in the row, since the
        // separators are part of what the bubble has to hold.
        const qreal w = measure(item.marker.text, item.marker.bubbleTextSize);
        const qreal h = item.marker.bubbleHeight;
        QCOMPARE(item.geometry.pinRect, QRectF(at.x() - 12, at.y() - 24, 24, 24));
        // For "ab" the label " - ab" measures 50, so the bubble is 82 wide, starts at x - 41 and
        // has its top at y - 63.5. The selected row is 49 high and starts at y - 65.5.
        QCOMPARE(*item.geometry.bubbleRect, QRectF(at.x() - (w + 32) / 2, at.y() - (82 + h) / 2, w + 32, h));
        // The hover bubble stays 45 high even for the selected row, and its top is one pixel lower
        // than that of a plain marker's own bubble, 62.5 against 63.5 above the point.
        const hv::MouseHoverBubbleInfo info{item.marker.text, at, selected, Qt::white};
        QCOMPARE(hv::MapMarkerBubble::rect(info, w), QRectF(at.x() - (w + 32) / 2, at.y() - 62.5, w + 32, 45));
    }

    // Taps and the pointer hit the pin and the bubble's outline, not the bubble rectangle's rounded-off corners;
    // the topmost marker wins.
    void hitShapes()
    {
        // Both points take the default position, so their pins cover each other and only the
        // drawing order can decide which one is hit.
        MapMainMarkersInput in = input({point(1), point(2)});
        const MapMainMarkersScene scene = build(in);
        const QRectF bubble = *scene.items.at(0).geometry.bubbleRect;
        const QRectF pin = scene.items.at(0).geometry.pinRect;
        QCOMPARE(scene.itemAt(pin.center()), &scene.items.at(1));
        const hv::MapMarkerGeometry &geometry = scene.items.at(0).geometry;
        QVERIFY(geometry.contains(pin.center()));
        // The centre of the rectangle is raised by 6 because the tail takes up its lower part,
        // which puts the body's middle higher.
        QVERIFY(geometry.contains(bubble.center() - QPointF(0, 6)));
        // The tail above the pin, and beside it.
        QVERIFY(geometry.contains(QPointF(bubble.center().x() + 5, bubble.bottom() - 7)));
        // Seven pixels above the bottom edge the outline has narrowed to the tail. There 5 pixels
        // from the middle is inside and 9 is outside, though both are well within the 82 wide
        // rectangle.
        QVERIFY(!geometry.contains(QPointF(bubble.center().x() + 9, bubble.bottom() - 7)));
        QVERIFY(!geometry.contains(bubble.topLeft() + QPointF(1, 1)));
        QVERIFY(!geometry.contains(pin.bottomRight() + QPointF(2, 2)));
        // A place without markers gives a null pointer, which callers have to expect.
        QCOMPARE(scene.itemAt(QPointF(5, 5)), nullptr);
    }

    // Only markers whose paint, bubble and shadows included, reaches the map area are painted.
    void cullsToTheMapArea_data()
    {
        QTest::addColumn<double>("screenY");
        QTest::addColumn<bool>("bubbles");
        QTest::addColumn<bool>("visible");
        QTest::newRow("inside") << 500.0 << true << true;
        QTest::newRow("far below") << 1400.0 << true << false;
        // The pin covers y 1126 to 1150 and the bubble 1086.5 to 1131.5, so the upper part of the
        // paint decides. The next row differs only in the bubble switch and is not visible.
        QTest::newRow("only its bubble reaches in") << 1150.0 << true << true;
        QTest::newRow("below, without bubble") << 1150.0 << false << false;
        QTest::newRow("above the top") << -40.0 << true << false;
    }
    void cullsToTheMapArea()
    {
        QFETCH(double, screenY);
        QFETCH(bool, bubbles);
        QFETCH(bool, visible);
        const auto viewport = viewportAt(13);
        // The latitude is worked back from the wanted pixel row, so that the marker's offset lands
        // at screenY.
        MapMainMarkersInput in = input({point(1, viewport->calcLatFromOffset(screenY), kCenterLon)});
        in.showBubbles = bubbles;
        const MapMainMarkersScene scene = hv::buildMapMainMarkersScene(in, *viewport, &measure);
        // Culling affects only the visible list. The item itself stays in the scene, which also
        // shows that the latitude for the row lies inside the window.
        QCOMPARE(scene.items.size(), std::size_t(1));
        QCOMPARE(scene.visible.size(), std::size_t(visible ? 1 : 0));
    }
};

// This main creates a QCoreApplication and no GUI application, so nothing tested here may need
// fonts, pixmaps or a window.
QTEST_GUILESS_MAIN(TestMapMarkerScene)
#include "tst_map_marker_scene.moc"
