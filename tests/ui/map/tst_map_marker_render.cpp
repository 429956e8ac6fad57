/*
 * Renders a real map widget with known points and one caution, then reads single pixels of the
 * grabbed image to check colours. An offscreen viewport turns a pixel grid into coordinates,
 * overridden providers hand these records to the marker layers, and the widget's own viewport
 * turns the coordinates back into the positions sampled. Expected label widths are measured anew
 * from the records, so each sample lands on bubble background and not on text.
 */
#include <memory>
#include <optional>

#include <QDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "model/local_db/local_read_providers.h"
#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/marker/map_main_markers.h"
#include "ui/map/marker/map_marker.h"
#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble.h"

using namespace Qt::StringLiterals;

namespace {

using Points = QList<std::shared_ptr<hv::RendezvousPoint>>;
using Cautions = QList<std::shared_ptr<hv::Caution>>;

constexpr double kLat = hv::MapPainterInformation::kDefaultLatitude;
constexpr double kLon = hv::MapPainterInformation::kDefaultLongitude;
constexpr QSize kSize(1920, 1080);
// An id, not an index: ids start at 1, so this is the point at index 5.
constexpr qint64 kSelected = 6;

// The list is taken by value because a coroutine copies its parameters into its own frame; a
// reference could outlive the caller's list.
QCoro::Task<Points> readyPoints(Points points)
{
    co_return points;
}

QCoro::Task<Cautions> readyCautions(Cautions cautions)
{
    co_return cautions;
}

// Compares red, green and blue separately, the tolerance included; alpha is ignored.
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// The markers of a full-size map at zoom 13, painted as the page shows them, kept as a PNG beside the test.
// Run at pixel ratio 1 and, as a second test, with QT_SCALE_FACTOR=2.
class TestMapMarkerRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void eachPointHasItsPinAndBubbleColourInPlace()
    {
        hv::test::AppFixture fixture;
        hv::test::FakeClock clock;
        // Twelve points on a grid 400 x 250 pixels apart, bubble codes "0" to "11", and a caution.
        hv::MapPainterInformation layout(kLat, kLon);
        layout.setDeviceSize(kSize.width(), kSize.height());
        // Same centre as the `forceMove` below, so that the grid falls inside the grabbed image: x
        // runs from 260 to 1460, y from 260 to 760.
        layout.setLocation(kLat, kLon, 4);
        Points points;
        for (int i = 0; i < 12; ++i) {
            const QPointF at(260 + (i % 4) * 400, 260 + (i / 4) * 250);
            auto point = std::make_shared<hv::RendezvousPoint>();
            point->rendezvousPointId = i + 1;
            point->managementCodeSub = u"%1"_s.arg(i + 1, 3, 10, QLatin1Char('0'));
            point->gpsNumber = QString::number(40 + i);
            point->mapPage = u"P-%1"_s.arg(i);
            point->rendezvousPointName = u"第%1運動公園"_s.arg(i + 1);
            point->latitude = layout.calcLatFromOffset(at.y());
            point->longitude = layout.calcLonFromOffset(at.x());
            point->rendezvousPointBubbleBackgroundColor = QString::number(i);
            points << point;
        }
        auto caution = std::make_shared<hv::Caution>();
        caution->cautionId = 1;
        caution->cautionName = u"高圧送電線"_s;
        caution->latitude = layout.calcLatFromOffset(1000);
        caution->longitude = layout.calcLonFromOffset(960);
        hv::ProviderContainer container(
            clock, {hv::rendezvousPointProvider.overrideWith([points](hv::Ref) { return readyPoints(points); }),
                    hv::cautionsProvider.overrideWith([caution](hv::Ref) { return readyCautions({caution}); })});
        auto user = std::make_shared<hv::User>();
        user->role = u"heli_data_admin"_s;
        container.set(hv::loginUserProvider, user);

        // Declared after the container it is built on, so it is destroyed before it.
        hv::MapLayerWidget map(container);
        map.addLayer(std::make_unique<hv::MapMainMarkers>(container, &map));
        map.addLayer(std::make_unique<hv::MouseHoverBubble>(container, &map));
        // The callback does nothing; the subscription is made before the selection is set and
        // stays in scope until the test ends.
        const hv::ProviderSubscription selection =
            container.listen(hv::selectedRendezvousPointIdProvider, [](const auto &, const auto &) {});
        container.set(hv::selectedRendezvousPointIdProvider, std::optional<qint64>(kSelected));
        map.resize(kSize);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        map.forceMove(kLat, kLon, 13);
        const QImage image = map.grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        QCOMPARE(image.size(), kSize * ratio);
        const QString name = u"map_markers_x%1.png"_s.arg(ratio);
        // Saved before the colour checks, so a failed check still leaves the picture to look at.
        // The folder must exist, as saving does not create it.
        QVERIFY(image.save(QDir(QStringLiteral(HV_SCREENSHOTS)).filePath(name)));

        // Takes logical pixels and reads device pixels: at ratio 2, (60, 1060) reads (120, 2120).
        const auto pixel = [&](QPointF logical) {
            return image.pixelColor(static_cast<int>(logical.x() * ratio), static_cast<int>(logical.y() * ratio));
        };
        // Indexed like the points, whose bubble code is their index: code "3" expects FFF4B9.
        // Entry 5 is not compared, since the selected point's bubble is blue.
        const QList<QRgb> colours{0xFFFFFFFF, 0xFFFFB9B9, 0xFFFFD6B9, 0xFFFFF4B9, 0xFFCFFFB9, 0xFFB9FFD1,
                                  0xFFB9FFF7, 0xFFE2E2FF, 0xFFD8B9FF, 0xFFFFB9F8, 0xFFFFB9DB, 0xFFFFFFFF};
        const hv::MapPainterInformation &viewport = *map.viewport();
        for (int i = 0; i < points.size(); ++i) {
            const QPointF at = viewport.calcPinOffsetFromLatLon(*points.at(i)->latitude, *points.at(i)->longitude);
            QVERIFY2(near(pixel(at - QPointF(0, 6)), QColor(0x00, 0x85, 0xFF), 8), qPrintable(QString::number(i)));
            const bool selected = i + 1 == kSelected;
            const qreal height = selected ? 49 : 45;
            // A bubble 45 high starts 63.5 above the point, a selected one of 49 starts 65.5
            // above.
            const qreal top = at.y() - (82 + height) / 2;
            // Beside the text, which is centred with 16 pixels on either side.
            const qreal width =
                hv::mapMarkerTextWidth(
                    u"%1 %2-P-%3 第%4運動公園"_s.arg(*points.at(i)->managementCodeSub).arg(40 + i).arg(i).arg(i + 1),
                    selected ? 17 : 13) +
                32;
            // Eight pixels in from the left edge is the middle of the 16 pixel padding. Vertically
            // both heights give 47 above the point: -63.5 + 16.5 and -65.5 + 18.5.
            const QPointF body(at.x() - width / 2 + 8, top + (height - 12) / 2);
            const QColor expected = selected ? QColor(0x00, 0x85, 0xFF) : QColor::fromRgba(colours.at(i));
            QVERIFY2(near(pixel(body), expected, 2),
                     qPrintable(u"point %1: %2"_s.arg(i).arg(pixel(body).name(QColor::HexArgb))));
        }
        const QPointF cautionAt = viewport.calcPinOffsetFromLatLon(*caution->latitude, *caution->longitude);
        QVERIFY(near(pixel(cautionAt - QPointF(0, 6)), QColor(0xFF, 0x9F, 0x0A), 8));
        const qreal cautionWidth = hv::mapMarkerTextWidth(*caution->cautionName, 13) + 32;
        // The same spot as in an unselected point's bubble, 47 above the position.
        QVERIFY(near(pixel(QPointF(cautionAt.x() - cautionWidth / 2 + 8, cautionAt.y() - 47)), Qt::white, 2));
        // Away from every marker the map is untouched.
        QCOMPARE(pixel(QPointF(60, 1060)), QColor(Qt::white));
    }
};

QTEST_MAIN(TestMapMarkerRender)
#include "tst_map_marker_render.moc"
