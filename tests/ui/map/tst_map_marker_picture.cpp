#include <cmath>

#include <QPainter>
#include <QTest>

#include "ui/common/app_look_and_feel.h"
#include "ui/map/marker/map_main_markers_scene.h"
#include "ui/map/marker/map_marker.h"
#include "ui/map/marker/map_marker_painter.h"
#include "ui/map/marker/map_marker_picture.h"

using namespace Qt::StringLiterals;
using hv::MapMainMarkersScene;
using hv::MapMarker;
using hv::MapMarkerItem;
using hv::MapMarkerPainter;
using hv::MapMarkerPicture;

namespace {

constexpr QSizeF kMap(400, 300);

// Pins with bubbles in a loose grid, one of them reaching over the map's left edge, moved by `move`; the
// second one's label is `label`.
MapMainMarkersScene sceneOf(MapMarkerPainter &painter, QPointF move, const QString &label)
{
    MapMainMarkersScene scene;
    const QList<QPointF> points{{-20, 120}, {80, 80}, {150, 210}, {260, 100}, {330, 260}};
    for (qsizetype i = 0; i < points.size(); ++i) {
        MapMarker marker{.imagePath = hv::kRendezvousPointPinImage.toString(),
                         .offset = points[i] + move,
                         .isSelected = i == 3,
                         .text = i == 1 ? label : u"地点 %1"_s.arg(i),
                         .bubbleColor = QColor::fromHsv(int(i) * 60, 80, 255),
                         .bubbleTextSize = i == 3 ? 17.0 : 13.0,
                         .bubbleHeight = i == 3 ? 49.0 : 45.0};
        const hv::MapMarkerGeometry geometry = hv::layoutMapMarker(marker, 14, painter.measure());
        scene.items.push_back({MapMarkerItem::Kind::rendezvousPoint, int(i), std::move(marker), geometry});
    }
    const QRectF area(QPointF(0, 0), kMap);
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        if (scene.items[i].geometry.paintBounds().intersects(area)) {
            scene.visible.push_back(int(i));
        }
    }
    return scene;
}

// A field of pins with bubbles far larger than the map, every 90 x 70 logical pixels, moved by `move`; the
// marker `changed` (an index, or -1) carries `label` and is selected when `selected`. The points lie off whole
// and half pixels: a bubble's edge half way between two device pixels rounds away from zero, so it would land
// differently on either side of the map's edge.
MapMainMarkersScene fieldOf(MapMarkerPainter &painter, QPointF move, int changed = -1, const QString &label = {},
                            bool selected = false)
{
    constexpr int kColumns = 24;
    constexpr int kRows = 20;
    MapMainMarkersScene scene;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const bool isChanged = i == changed;
        MapMarker marker{.imagePath = hv::kRendezvousPointPinImage.toString(),
                         .offset = QPointF(-599.7 + 90 * (i % kColumns), -499.7 + 70 * (i / kColumns)) + move,
                         .isHiddenBubble = i % 7 == 3 && !isChanged,
                         .isSelected = isChanged && selected,
                         .text = isChanged ? label : u"地点 %1"_s.arg(i),
                         .bubbleColor = QColor::fromHsv((i * 37) % 360, 80, 255)};
        const hv::MapMarkerGeometry geometry = hv::layoutMapMarker(marker, 14, painter.measure());
        scene.items.push_back({MapMarkerItem::Kind::rendezvousPoint, i, std::move(marker), geometry});
    }
    const QRectF area(QPointF(0, 0), kMap);
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        if (scene.items[i].geometry.paintBounds().intersects(area)) {
            scene.visible.push_back(int(i));
        }
    }
    return scene;
}

// A patterned map, so that a marker painted on the wrong pixels shows.
QImage background(qreal ratio)
{
    QImage image((kMap * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
        }
    }
    return image;
}

// The markers painted one by one, as the layer did before it kept a picture.
QImage directly(MapMarkerPainter &painter, const MapMainMarkersScene &scene, qreal ratio)
{
    QImage image = background(ratio);
    QPainter on(&image);
    for (const int index : scene.visible) {
        const MapMarkerItem &item = scene.items[std::size_t(index)];
        painter.paint(on, item.marker, item.geometry);
    }
    return image;
}

QImage throughPicture(MapMarkerPicture &picture, MapMarkerPainter &painter, const MapMainMarkersScene &scene,
                      qreal ratio)
{
    QImage image = background(ratio);
    QPainter on(&image);
    painter.beginFrame();
    picture.paint(on, scene, kMap, painter);
    return image;
}

// The largest difference of one colour channel. A picture blended as a whole rounds differently from each
// marker blended on its own by a few steps where faint shadows overlap (5 of 255 seen); a marker out of place
// differs by far more.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (const int shift : {0, 8, 16, 24}) {
                largest = std::max(largest, std::abs(int((left[x] >> shift) & 0xFF) - int((right[x] >> shift) & 0xFF)));
            }
        }
    }
    return largest;
}

} // namespace

class TestMapMarkerPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // A pan is painted from one picture and looks as the markers painted one by one; a changed label, and a pan
    // beyond the picture's margin, each paint anew. A pan by part of a device pixel keeps the picture where it
    // was on the nearest pixel.
    void panPaintsFromOnePictureAndAChangeDropsIt_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 2") << 2.0;
        QTest::newRow("ratio 1.5") << 1.5;
    }
    void panPaintsFromOnePictureAndAChangeDropsIt()
    {
        QFETCH(qreal, ratio);
        MapMarkerPainter painter;
        MapMarkerPicture picture;
        const QString label = u"臨時へリポート"_s;
        const QString changed = u"別の地点"_s;
        QImage last;
        const auto frame = [&](QPointF move, const QString &second) {
            const MapMainMarkersScene scene = sceneOf(painter, move, second);
            last = throughPicture(picture, painter, scene, ratio);
            QVERIFY2(largestDifference(last, directly(painter, scene, ratio)) <= 8,
                     qPrintable(u"moved by %1, %2"_s.arg(move.x()).arg(move.y())));
        };
        const QPointF step(2 / ratio, -4 / ratio); // whole device pixels

        frame(QPointF(0, 0), label);
        QVERIFY(!picture.holdsPicture()); // a single frame is painted marker by marker
        frame(step, label);
        QVERIFY(picture.holdsPicture());
        frame(step * 2, label);
        frame(step * 3, label);
        QCOMPARE(picture.picturesMade(), 1);

        frame(step * 3, changed); // the record changed
        QVERIFY(!picture.holdsPicture());
        frame(step * 4, changed);
        QCOMPARE(picture.picturesMade(), 2);

        const QImage whole = last;
        const MapMainMarkersScene slightly = sceneOf(painter, step * 4 + QPointF(0.2 / ratio, 0), changed);
        QCOMPARE(throughPicture(picture, painter, slightly, ratio), whole);
        frame(step * 4 + QPointF(MapMarkerPicture::kMargin + 10, 0), changed); // beyond the margin
        QCOMPARE(picture.picturesMade(), 3);
    }

    // A long pan, by parts of device pixels and across the picture's wrapped edges, follows the map by painting
    // strips only, and every frame looks as the markers painted one by one: markers crossing a strip's edge
    // are whole.
    void aLongPanPaintsOnlyStrips_data() { panPaintsFromOnePictureAndAChangeDropsIt_data(); }
    void aLongPanPaintsOnlyStrips()
    {
        QFETCH(qreal, ratio);
        MapMarkerPainter painter;
        MapMarkerPicture picture;
        // Out along a diagonal, then back and up past where it began, then down at a stroke, in device pixels.
        // The picture is made at the second frame; later frames lie part of a device pixel off its pixels
        // (never half of one, so that the nearest pixel is plain).
        QList<QPoint> path;
        for (int i = 0; i < 50; ++i) {
            path << QPoint(-20, -11) * i;
        }
        for (int i = 1; i < 60; ++i) {
            path << path.last() + QPoint(27, 19);
        }
        path << path.last() + QPoint(0, -450);
        const QPointF part(0.3, -0.4);
        for (qsizetype i = 0; i < path.size(); ++i) {
            const QPointF move = (QPointF(path[i]) + (i >= 2 ? part : QPointF())) / ratio;
            const QImage image = throughPicture(picture, painter, fieldOf(painter, move), ratio);
            const QImage wanted = directly(painter, fieldOf(painter, QPointF(path[i]) / ratio), ratio);
            QVERIFY2(largestDifference(image, wanted) <= 8,
                     qPrintable(u"moved by %1, %2"_s.arg(move.x()).arg(move.y())));
        }
        QVERIFY(picture.holdsPicture());
        QCOMPARE(picture.picturesMade() - picture.strips(), 1);
        QVERIFY(picture.strips() >= 20);
    }

    // A marker that changes outside the map, in the picture's margin, shows its new look once the map reaches
    // it: the picture that holds the old one is dropped, not followed.
    void aChangeOutsideTheMapDropsThePicture_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("selected");
        QTest::newRow("record") << u"別の地点"_s << false;
        QTest::newRow("selection") << u"地点 229"_s << true;
    }
    void aChangeOutsideTheMapDropsThePicture()
    {
        QFETCH(QString, label);
        QFETCH(bool, selected);
        MapMarkerPainter painter;
        MapMarkerPicture picture;
        constexpr int kChanged = 229; // at (570, 130): right of the map, in the margin
        const auto frame = [&](QPointF move, int changed) {
            const MapMainMarkersScene scene = fieldOf(painter, move, changed, label, selected);
            QVERIFY2(largestDifference(throughPicture(picture, painter, scene, 1.0), directly(painter, scene, 1.0)) <=
                         8,
                     qPrintable(u"moved by %1"_s.arg(move.x())));
        };
        frame(QPointF(0, 0), -1);
        frame(QPointF(-3, 0), -1);
        QCOMPARE(picture.picturesMade(), 1);
        for (int x = -6; x >= -300; x -= 20) {
            frame(QPointF(x, 0), kChanged);
        }
        QVERIFY(picture.holdsPicture());
        QCOMPARE(picture.picturesMade() - picture.strips(), 2);
    }

    void aPictureBeyondTheBudgetIsNotMade()
    {
        MapMarkerPainter painter;
        MapMarkerPicture picture;
        picture.setBudget(1024);
        for (int i = 0; i < 3; ++i) {
            const MapMainMarkersScene scene = sceneOf(painter, QPointF(i, i), u"地点"_s);
            QCOMPARE(largestDifference(throughPicture(picture, painter, scene, 1.0), directly(painter, scene, 1.0)), 0);
        }
        QVERIFY(!picture.holdsPicture());
        QCOMPARE(picture.picturesMade(), 0);
    }
};

QTEST_MAIN(TestMapMarkerPicture)
#include "tst_map_marker_picture.moc"
