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
