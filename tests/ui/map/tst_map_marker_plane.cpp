#include <cmath>
#include <memory>

#include <QPainter>
#include <QTest>

#include "model/map/map_painter_information.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/map/map_layer.h"
#include "ui/map/map_plane_picture.h"
#include "ui/map/marker/map_main_markers_scene.h"
#include "ui/map/marker/map_marker.h"
#include "ui/map/marker/map_marker_painter.h"
#include "ui/map/marker/map_marker_plane.h"

using namespace Qt::StringLiterals;
using hv::MapMainMarkersScene;
using hv::MapMarker;
using hv::MapMarkerItem;
using hv::MapMarkerPainter;
using hv::MapPainterInformation;
using hv::MapPlanePicture;

namespace {

constexpr QSize kMap(400, 300);
constexpr int kColumns = 24;
constexpr int kRows = 20;

// The default centre at zoom level 13.
std::unique_ptr<MapPainterInformation> viewportAt()
{
    auto viewport = std::make_unique<MapPainterInformation>();
    viewport->setDeviceSize(kMap.width(), kMap.height());
    viewport->setMapType();
    viewport->move(4.0);
    return viewport;
}

// What the field shows: which marker (an index, or -1) carries `label`, is selected, or is drawn last, and
// whether it is there at all.
struct Change {
    int marker = -1;
    QString label{};
    bool selected = false;
    bool raised = false;
    bool gone = false;
};

// A field of pins with bubbles far larger than the map, every 90 x 70 logical pixels of the first viewport,
// fixed on the ground and placed by `viewport`.
class Field
{
public:
    explicit Field(const MapPainterInformation &start)
    {
        for (int i = 0; i < kColumns * kRows; ++i) {
            const QPointF at(-599.7 + 90 * (i % kColumns), -499.7 + 70 * (i / kColumns));
            _ground << QPointF(start.calcLonFromOffset(at.x()), start.calcLatFromOffset(at.y()));
        }
    }

    MapMainMarkersScene sceneOf(MapMarkerPainter &painter, const MapPainterInformation &viewport,
                                const Change &change = {}) const
    {
        MapMainMarkersScene scene;
        std::optional<MapMarkerItem> raised;
        for (int i = 0; i < int(_ground.size()); ++i) {
            const bool isChanged = i == change.marker;
            if (isChanged && change.gone) {
                continue;
            }
            MapMarker marker{.imagePath = hv::kRendezvousPointPinImage.toString(),
                             .offset = viewport.calcPinOffsetFromLatLon(_ground[i].y(), _ground[i].x()),
                             .isHiddenBubble = i % 7 == 3 && !isChanged,
                             .isSelected = isChanged && change.selected,
                             .text = isChanged && !change.label.isEmpty() ? change.label : u"地点 %1"_s.arg(i),
                             .bubbleColor = QColor::fromHsv((i * 37) % 360, 80, 255)};
            const hv::MapMarkerGeometry geometry = hv::layoutMapMarker(marker, 14, painter.measure());
            MapMarkerItem item{MapMarkerItem::Kind::rendezvousPoint, i, std::move(marker), geometry};
            if (isChanged && change.raised) {
                raised = std::move(item);
            } else {
                scene.items.push_back(std::move(item));
            }
        }
        if (raised) {
            scene.items.push_back(std::move(*raised));
        }
        const QRectF area(QPointF(0, 0), QSizeF(kMap));
        for (std::size_t i = 0; i < scene.items.size(); ++i) {
            if (scene.items[i].geometry.paintBounds().intersects(area)) {
                scene.visible.push_back(int(i));
            }
        }
        return scene;
    }

private:
    QList<QPointF> _ground; // longitude, latitude
};

// The markers as the map's marker layer paints them, from the scene it is given; counts what it tells changed.
class MarkerLayer final : public hv::MapLayer
{
public:
    explicit MarkerLayer(MapMarkerPainter &markers) : _markers(markers) {}

    MapMainMarkersScene scene;
    int areasTold = 0;
    int allTold = 0;

    void paint(QPainter &painter, const MapPainterInformation &) override
    {
        for (const int index : scene.visible) {
            const MapMarkerItem &item = scene.items[std::size_t(index)];
            _markers.paint(painter, item.marker, item.geometry);
        }
    }
    [[nodiscard]] bool paintsPlane() const override { return true; }
    hv::MapPlaneChange preparePlane(const MapPainterInformation &, const std::optional<hv::MapPlane> &plane) override
    {
        _markers.beginFrame();
        hv::MapPlaneChange change = _plane.prepare(scene, plane);
        areasTold += int(change.areas.size());
        allTold += change.all ? 1 : 0;
        return change;
    }
    void paintPlane(QPainter &painter, const QRectF &area, const hv::MapPlane &plane,
                    const MapPainterInformation &) override
    {
        hv::MapMarkerPlane::paint(painter, area, plane, scene, _markers);
    }

private:
    MapMarkerPainter &_markers;
    hv::MapMarkerPlane _plane;
};

QImage white(qreal ratio)
{
    QImage image((QSizeF(kMap) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// The markers painted one by one, as the layer paints without a picture.
QImage directly(MapMarkerPainter &painter, const MapMainMarkersScene &scene, qreal ratio)
{
    QImage image = white(ratio);
    QPainter on(&image);
    for (const int index : scene.visible) {
        const MapMarkerItem &item = scene.items[std::size_t(index)];
        painter.paint(on, item.marker, item.geometry);
    }
    return image;
}

QImage throughPicture(MapPlanePicture &picture, MarkerLayer &layer, const MapPainterInformation &viewport, qreal ratio)
{
    QImage image = white(ratio);
    QPainter on(&image);
    hv::MapLayer *const layers[] = {&layer};
    picture.paint(on, viewport, layers);
    return image;
}

// A map of the field with the marker layer over its plane's picture.
struct Rig {
    MapMarkerPainter painter;
    std::unique_ptr<MapPainterInformation> viewport = viewportAt();
    Field field{*viewport};
    MarkerLayer layer{painter};
    MapPlanePicture picture;

    // Shows the field as the viewport has it; true when the map through the picture is the markers painted one
    // by one.
    [[nodiscard]] bool frame(qreal ratio, const Change &change = {})
    {
        layer.scene = field.sceneOf(painter, *viewport, change);
        return throughPicture(picture, layer, *viewport, ratio) == directly(painter, layer.scene, ratio);
    }
    [[nodiscard]] QString where() const { return u"at %1, %2"_s.arg(viewport->centerLat()).arg(viewport->centerLon()); }
};

} // namespace

class TestMapMarkerPlane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // A long pan, across the picture's wrapped edges and beyond its margin at a stroke, follows the map by
    // painting strips only, and every frame is the markers painted one by one, pixel for pixel: markers
    // crossing a strip's edge are whole. A pan changes none of the markers on the plane.
    void aLongPanPaintsOnlyStrips_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 1.5") << 1.5;
        QTest::newRow("ratio 2") << 2.0;
    }
    void aLongPanPaintsOnlyStrips()
    {
        QFETCH(qreal, ratio);
        Rig rig;
        // In logical pixels, each an even number: whole device pixels at every ratio of the table.
        QList<QPoint> steps(50, QPoint(-20, -12));
        steps << QList<QPoint>(59, QPoint(28, 20));
        steps << QPoint(0, -450);
        QVERIFY2(rig.frame(ratio), qPrintable(rig.where()));
        QVERIFY(!rig.picture.holdsPicture()); // a single frame paints the markers one by one
        for (const QPoint &step : std::as_const(steps)) {
            rig.viewport->move(rig.viewport->scale(), step.x(), step.y());
            QVERIFY2(rig.frame(ratio), qPrintable(rig.where()));
        }
        QVERIFY(rig.picture.holdsPicture());
        QCOMPARE(rig.picture.picturesMade(), 1);
        QVERIFY(rig.picture.repaints() >= 20);
        QCOMPARE(rig.layer.areasTold, 0);
        QCOMPARE(rig.layer.allTold, 0);
    }

    // A marker whose record or selection changes, that goes, or that is drawn over the others now, is painted
    // again where it shows, in the map or in the picture's margin (seen once the map reaches it); the picture
    // is kept.
    void aChangeIsRepaintedWhereItShows_data()
    {
        QTest::addColumn<int>("marker");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("raised");
        QTest::addColumn<bool>("gone");
        // 229 lies right of the map, in the margin; 200 in the map.
        QTest::newRow("record in the margin") << 229 << u"別の地点"_s << false << false << false;
        QTest::newRow("selection in the margin") << 229 << QString() << true << false << false;
        QTest::newRow("record in the map") << 200 << u"別の地点"_s << false << false << false;
        QTest::newRow("drawn last") << 200 << QString() << false << true << false;
        QTest::newRow("gone") << 200 << QString() << false << false << true;
    }
    void aChangeIsRepaintedWhereItShows()
    {
        QFETCH(int, marker);
        QFETCH(QString, label);
        QFETCH(bool, selected);
        QFETCH(bool, raised);
        QFETCH(bool, gone);
        Rig rig;
        QVERIFY(rig.frame(1.0));
        QVERIFY(rig.frame(1.0));
        QVERIFY(rig.picture.holdsPicture());
        const int repaints = rig.picture.repaints();
        const Change change{.marker = marker, .label = label, .selected = selected, .raised = raised, .gone = gone};
        QVERIFY(rig.frame(1.0, change));
        QVERIFY(rig.layer.areasTold > 0);
        QVERIFY(rig.picture.repaints() > repaints);
        // Towards the marker, past it.
        for (int i = 0; i < 15; ++i) {
            rig.viewport->move(rig.viewport->scale(), 20, 0);
            QVERIFY2(rig.frame(1.0, change), qPrintable(rig.where()));
        }
        QCOMPARE(rig.picture.picturesMade(), 1);
        QCOMPARE(rig.layer.allTold, 0);
    }

    // A frame at another pixel ratio now and then (the map rendered into an image of its own) is painted
    // marker by marker and keeps the picture; two in a row make it anew at their ratio.
    void aSingleFrameAtAnotherRatioKeepsThePicture()
    {
        Rig rig;
        const auto frame = [&rig](qreal ratio) {
            rig.viewport->move(rig.viewport->scale(), 2, -4);
            return rig.frame(ratio);
        };
        for (int i = 0; i < 10; ++i) {
            QVERIFY(frame(2.0));
            QVERIFY(frame(1.0));
        }
        QCOMPARE(rig.picture.picturesMade(), 1);
        QVERIFY(frame(1.0));
        QCOMPARE(rig.picture.picturesMade(), 2);
        QVERIFY(frame(1.0));
        QVERIFY(rig.picture.holdsPicture());
        QCOMPARE(rig.layer.allTold, 0);
    }

    void aPictureBeyondTheBudgetIsNotMade()
    {
        Rig rig;
        rig.picture.setBudget(1024);
        for (int i = 0; i < 3; ++i) {
            rig.viewport->move(rig.viewport->scale(), 2, 2);
            QVERIFY(rig.frame(1.0));
        }
        QVERIFY(!rig.picture.holdsPicture());
        QCOMPARE(rig.picture.picturesMade(), 0);
    }
};

QTEST_MAIN(TestMapMarkerPlane)
#include "tst_map_marker_plane.moc"
