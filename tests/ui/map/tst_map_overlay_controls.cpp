#include <cmath>
#include <memory>
#include <optional>

#include <QApplication>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QTest>
#include <QWidget>

#include "model/map/map_painter_information.h"
#include "state/provider.h"
#include "support/fake_clock.h"
#include "ui/map/map_page.h"
#include "ui/map/map_zoom_level_slider.h"
#include "ui/map/ruler/map_ruler_horizontal.h"
#include "ui/map/ruler/map_ruler_vertical.h"

using namespace Qt::StringLiterals;

using hv::MapPainterInformation;
using hv::MapRuler;
using hv::MapRulerHorizontal;
using hv::MapRulerVertical;
using hv::MapZoomLevelSlider;
using hv::ProviderContainer;
using hv::ProviderSubscription;

namespace {

// A map area as the map page lays it out: the controls are children of a plain white widget whose size the
// viewport is given, and every viewport change ends with a write of the pin list, as the page's do.
class MapArea final
{
public:
    explicit MapArea(QSize size)
    {
        area.setAutoFillBackground(true);
        QPalette palette = area.palette();
        palette.setColor(QPalette::Window, Qt::white);
        area.setPalette(palette);
        area.resize(size);
        viewport->setDeviceSize(size.width(), size.height());
        viewport->setMapType();
        viewport->forceMove(viewport->centerLat(), viewport->centerLon());
        // The slider first, then the vertical and the horizontal ruler, as the page stacks them.
        slider = new MapZoomLevelSlider(container, hv::_isUsingScaleBarProvider, &area);
        vertical = new MapRulerVertical(container, &area);
        horizontal = new MapRulerHorizontal(container, &area);
        _pinsHeard = container.listen(hv::latLonPinProvider, [this](const auto &, const auto &) { ++pinWrites; });
        _flagHeard =
            container.listen(hv::_isUsingScaleBarProvider, [this](bool, bool next) { dragFlagChanges.append(next); });
    }

    // The page on a resize: the new size, the same centre, the pins emptied.
    void resize(QSize size)
    {
        area.resize(size);
        viewport->setDeviceSize(size.width(), size.height());
        viewport->forceMove(viewport->centerLat(), viewport->centerLon());
        container.notifier(hv::latLonPinProvider).clear();
    }

    // A wheel or pinch zoom about the centre.
    void zoomTo(double scale)
    {
        viewport->move(scale);
        container.notifier(hv::latLonPinProvider).clear();
    }

    QWidget *control(const QString &name) { return area.findChild<QWidget *>(name); }

    hv::test::FakeClock clock;
    std::shared_ptr<MapPainterInformation> viewport = std::make_shared<MapPainterInformation>();
    ProviderContainer container{clock, {hv::mapPainterInformationProvider.overrideWithValue(viewport)}};
    QWidget area;
    MapZoomLevelSlider *slider = nullptr;
    MapRulerVertical *vertical = nullptr;
    MapRulerHorizontal *horizontal = nullptr;
    int pinWrites = 0;
    QList<bool> dragFlagChanges;

private:
    ProviderSubscription _pinsHeard;
    ProviderSubscription _flagHeard;
};

constexpr QSize kFullHd{1920, 1080};
// The slider at 1920 x 1080: 880 high, its track 840 long from y 20, one level every 840 / 11 pixels.
constexpr double kTrackTop = 20;
constexpr double kTrackLength = 840;
constexpr double kLevelDistance = kTrackLength / 11;
constexpr double kThumbX = 10;

double thumbYOf(double value)
{
    return kTrackTop + kTrackLength * (66 - value) / 121;
}

} // namespace

class MapOverlayControlsTest final : public QObject
{
    Q_OBJECT

private slots:
    // Each control stands where the map area leaves room for it and hides itself when it does not; it follows
    // every change of the area's size in both directions.
    void geometry_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("geometry"); // null: hidden

        const QString horizontal = u"mapRulerHorizontal"_s;
        const QString vertical = u"mapRulerVertical"_s;
        const QString slider = u"mapZoomLevelSlider"_s;
        QTest::newRow("horizontal, 690 wide") << horizontal << QSize(690, 1080) << QRect();
        QTest::newRow("horizontal, 691 wide") << horizontal << QSize(691, 1080) << QRect(160, 25, 351, 35);
        QTest::newRow("horizontal, 1920 wide") << horizontal << kFullHd << QRect(160, 25, 1580, 35);
        QTest::newRow("horizontal, not measured yet") << horizontal << QSize(0, 0) << QRect();
        QTest::newRow("vertical, 470 high") << vertical << QSize(1920, 470) << QRect();
        QTest::newRow("vertical, 471 high") << vertical << QSize(1920, 471) << QRect(120, 60, 35, 351);
        QTest::newRow("vertical, 1080 high") << vertical << kFullHd << QRect(120, 60, 35, 960);
        QTest::newRow("vertical, not measured yet") << vertical << QSize(0, 0) << QRect();
        QTest::newRow("slider, 400 high") << slider << QSize(1920, 400) << QRect();
        QTest::newRow("slider, 401 high") << slider << QSize(1920, 401) << QRect(1860, 100, 40, 201);
        QTest::newRow("slider, 1000 x 1080") << slider << QSize(1000, 1080) << QRect(940, 100, 40, 880);
        QTest::newRow("slider, not measured yet") << slider << QSize(0, 0) << QRect();
    }

    void geometry()
    {
        QFETCH(QString, control);
        QFETCH(QSize, size);
        QFETCH(QRect, geometry);

        const auto check = [&](QWidget *widget, const char *when) {
            QVERIFY2(widget->isVisibleTo(widget->parentWidget()) == !geometry.isNull(), when);
            if (!geometry.isNull()) {
                QCOMPARE(widget->geometry(), geometry);
            }
        };
        MapArea map(size);
        QWidget *widget = map.control(control);
        QVERIFY(widget != nullptr);
        check(widget, "built for the size");
        map.resize(QSize(1600, 900));
        QVERIFY(widget->isVisibleTo(&map.area));
        map.resize(size);
        check(widget, "after a resize");
        map.resize(QSize(300, 300));
        QVERIFY(!widget->isVisibleTo(&map.area));
        map.resize(size);
        check(widget, "after being hidden");
    }

    // Drags over the rulers pan the map underneath; the slider keeps its presses.
    void onlyTheSliderTakesThePointer()
    {
        MapArea map(kFullHd);
        QCOMPARE(map.area.childAt(map.horizontal->geometry().center()), nullptr);
        QCOMPARE(map.area.childAt(map.vertical->geometry().center()), nullptr);
        QCOMPARE(map.area.childAt(map.slider->geometry().center()), map.slider);
    }

    // Sampled across the ruler 20 pixels from its edge, where only the major ticks reach (20 long from 5,
    // the half-way ones 15, the minor ones 10): the second major tick stands ten minor spacings times the
    // display scale after the first, for the zoom level the viewport shows after each change.
    void paintedTicks_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("minorSpacing"); // on the screen

        QTest::newRow("horizontal, zoom 13") << Qt::Horizontal << 4.0 << 13.28171169;
        QTest::newRow("horizontal, zoom 13 at 1.5") << Qt::Horizontal << 6.0 << 13.28171169 * 1.5;
        QTest::newRow("vertical, zoom 13") << Qt::Vertical << 4.0 << 13.28171169;
        QTest::newRow("vertical, zoom 12 at 1.25") << Qt::Vertical << 2.5 << 16.60213961 * 1.25;
    }

    void paintedTicks()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(double, scale);
        QFETCH(double, minorSpacing);

        MapArea map(kFullHd);
        map.zoomTo(scale);
        map.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map.area));
        const QImage image = map.area.grab().toImage();
        const MapRuler *ruler = orientation == Qt::Horizontal ? static_cast<MapRuler *>(map.horizontal)
                                                              : static_cast<MapRuler *>(map.vertical);
        const auto pixel = [&](double along, int across) {
            const int a = qRound(along);
            const QPoint inRuler = orientation == Qt::Horizontal ? QPoint(a, across) : QPoint(across, a);
            return image.pixelColor(ruler->geometry().topLeft() + inRuler);
        };
        const QColor black(Qt::black);
        constexpr int kMajorOnly = 20;
        constexpr int kEveryTick = 8;
        QCOMPARE(pixel(5, kMajorOnly), black);
        QCOMPARE(pixel(5 + 10 * minorSpacing, kMajorOnly), black);
        QCOMPARE(pixel(5 + 20 * minorSpacing, kMajorOnly), black);
        QCOMPARE(pixel(5 + minorSpacing, kEveryTick), black);
        QVERIFY(pixel(5 + minorSpacing, kMajorOnly) != black);     // a minor tick
        QVERIFY(pixel(5 + 5 * minorSpacing, kMajorOnly) != black); // the half-way tick
        QVERIFY(pixel(5 + 11 * minorSpacing, kMajorOnly) != black);
    }

    // The thumb shows log2(scale) × 11 on a track from 66 at the top to -55 at the bottom, between two levels
    // where the scale lies between them.
    void thumbValue_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("value");

        QTest::newRow("64, zoom 17") << 64.0 << 66.0;
        QTest::newRow("1/32, zoom 6") << 1.0 / 32 << -55.0;
        QTest::newRow("4, zoom 13") << 4.0 << 22.0;
        QTest::newRow("3, between 12 and 13") << 3.0 << std::log2(3.0) * 11; // about 17.43
    }

    void thumbValue()
    {
        QFETCH(double, scale);
        QFETCH(double, value);

        MapArea map(kFullHd);
        map.zoomTo(scale);
        QVERIFY(std::abs(map.slider->value() - value) < 1e-5);
        const QPointF thumb = map.slider->thumbCenter();
        QCOMPARE(thumb.x(), kThumbX);
        QVERIFY2(std::abs(thumb.y() - thumbYOf(value)) < 1e-9, qPrintable(QString::number(thumb.y())));
    }

    // Dragging the thumb zooms by whole levels about the centre, already while it moves; taking it snaps a
    // scale between levels to the nearest one.
    void dragThumb_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("expectedScale");
        QTest::addColumn<int>("zoom");

        QTest::newRow("to the top") << 4.0 << -2000.0 << 64.0 << 17;
        QTest::newRow("to the bottom") << 4.0 << 2000.0 << 1.0 / 32 << 6;
        QTest::newRow("one level up") << 4.0 << -kLevelDistance << 8.0 << 14;
        QTest::newRow("two levels down") << 4.0 << 2 * kLevelDistance << 1.0 << 11;
        QTest::newRow("less than half a level") << 4.0 << -0.4 * kLevelDistance << 4.0 << 13;
        QTest::newRow("taken between levels") << 3.0 << 0.0 << 4.0 << 13;
    }

    void dragThumb()
    {
        QFETCH(double, scale);
        QFETCH(double, dy);
        QFETCH(double, expectedScale);
        QFETCH(int, zoom);

        MapArea map(kFullHd);
        map.zoomTo(scale);
        const QPoint start = map.slider->thumbCenter().toPoint();
        QTest::mousePress(map.slider, Qt::LeftButton, {}, start);
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i) {
            QTest::mouseMove(map.slider, start + QPoint(0, qRound(dy * i / kSteps)));
        }
        QTest::mouseRelease(map.slider, Qt::LeftButton, {}, start + QPoint(0, qRound(dy)));
        QCOMPARE(map.viewport->scale(), expectedScale);
        QCOMPARE(map.viewport->zoomLevel(), zoom);
        QVERIFY(map.pinWrites > 0);
    }

    // The map page does not pan while the thumb is held: the flag is up from the press to the release, and
    // the scale follows the pointer in between.
    void dragFlagSpansTheDrag()
    {
        MapArea map(kFullHd);
        const QPoint start = map.slider->thumbCenter().toPoint();
        QTest::mousePress(map.slider, Qt::LeftButton, {}, start);
        QCOMPARE(map.dragFlagChanges, QList<bool>{true});
        QVERIFY(map.container.read(hv::_isUsingScaleBarProvider));
        const int pinWritesAtPress = map.pinWrites;
        QVERIFY(pinWritesAtPress > 0);

        QTest::mouseMove(map.slider, start - QPoint(0, qRound(kLevelDistance)));
        QCOMPARE(map.viewport->scale(), 8.0);
        QVERIFY(map.pinWrites > pinWritesAtPress);
        QTest::mouseMove(map.slider, start - QPoint(0, qRound(2 * kLevelDistance)));
        QCOMPARE(map.viewport->scale(), 16.0);
        QCOMPARE(map.dragFlagChanges, QList<bool>{true});
        QVERIFY(map.slider->isDragging());

        QTest::mouseRelease(map.slider, Qt::LeftButton, {}, start - QPoint(0, qRound(2 * kLevelDistance)));
        QCOMPARE(map.dragFlagChanges, (QList<bool>{true, false}));
        QVERIFY(!map.container.read(hv::_isUsingScaleBarProvider));
        QVERIFY(!map.slider->isDragging());
        QCOMPARE(map.viewport->scale(), 16.0);
    }

    // A slider hidden under a held thumb (the window shrank) gets no release; the map must pan again.
    void hidingEndsTheDrag()
    {
        MapArea map(kFullHd);
        map.area.show();
        QTest::mousePress(map.slider, Qt::LeftButton, {}, map.slider->thumbCenter().toPoint());
        QCOMPARE(map.dragFlagChanges, QList<bool>{true});
        map.resize(QSize(1920, 400));
        QVERIFY(!map.slider->isVisible());
        QCOMPARE(map.dragFlagChanges, (QList<bool>{true, false}));
        QVERIFY(!map.slider->isDragging());
    }

    // Only the thumb and the labels respond: presses on the track, other buttons and a label left before the
    // release change nothing, not even the pins.
    void pressesThatChangeNothing_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("release");

        const double thumbY = thumbYOf(22); // scale 4
        QTest::newRow("track below the thumb")
            << Qt::LeftButton << QPointF(kThumbX, thumbY + 200) << QPointF(kThumbX, thumbY + 200);
        QTest::newRow("track above the thumb")
            << Qt::LeftButton << QPointF(kThumbX, thumbY - 200) << QPointF(kThumbX, thumbY - 200);
        QTest::newRow("drag along the track")
            << Qt::LeftButton << QPointF(kThumbX, kTrackTop + kTrackLength) << QPointF(kThumbX, kTrackTop);
        QTest::newRow("right button on the thumb")
            << Qt::RightButton << QPointF(kThumbX, thumbY) << QPointF(kThumbX, thumbY - 300);
        QTest::newRow("label left before the release") << Qt::LeftButton << QPointF(25, 33) << QPointF(25, 450);
    }

    void pressesThatChangeNothing()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPointF, press);
        QFETCH(QPointF, release);

        MapArea map(kFullHd);
        map.pinWrites = 0;
        const double lat = map.viewport->centerLat();
        QTest::mousePress(map.slider, button, {}, press.toPoint());
        QTest::mouseMove(map.slider, ((press + release) / 2).toPoint());
        QTest::mouseMove(map.slider, release.toPoint());
        QTest::mouseRelease(map.slider, button, {}, release.toPoint());
        QCOMPARE(map.viewport->scale(), 4.0);
        QCOMPARE(map.viewport->centerLat(), lat);
        QCOMPARE(map.pinWrites, 0);
        QCOMPARE(map.dragFlagChanges, QList<bool>{});
    }

    // A tap on a level's label lands on that level, keeping the scale's position within the level, and
    // empties the pins; the drag flag stays down.
    void levelLabels_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("expectedScale");

        QTest::newRow("13 from 48") << 48.0 << 13 << 6.0;
        QTest::newRow("17 from 4") << 4.0 << 17 << 64.0;
        QTest::newRow("6 from 64") << 64.0 << 6 << 1.0 / 32;
        QTest::newRow("12 from 3") << 3.0 << 12 << 3.0;
    }

    void levelLabels()
    {
        QFETCH(double, scale);
        QFETCH(int, level);
        QFETCH(double, expectedScale);

        MapArea map(kFullHd);
        map.zoomTo(scale);
        map.pinWrites = 0;
        QTest::mouseClick(map.slider, Qt::LeftButton, {}, map.slider->levelLabelRect(level).center().toPoint());
        QCOMPARE(map.viewport->scale(), expectedScale);
        QCOMPARE(map.viewport->zoomLevel(), level);
        QCOMPARE(map.pinWrites, 1);
        QCOMPARE(map.dragFlagChanges, QList<bool>{});
    }

    // Twelve labels from 17 at the top to 6 at the bottom, spread over the slider's height.
    void labelsStandFromTopToBottom()
    {
        MapArea map(kFullHd);
        QCOMPARE(map.slider->levelLabelRect(17), QRectF(13, 13, 25, 40));
        QCOMPARE(map.slider->levelLabelRect(6), QRectF(13, 880 - 47 + 13, 25, 40));
        for (int level = 6; level < 17; ++level) {
            QCOMPARE(map.slider->levelLabelRect(level).top() - map.slider->levelLabelRect(level + 1).top(),
                     (880.0 - 47) / 11);
            QCOMPARE(map.slider->levelLabelAt(map.slider->levelLabelRect(level).center()), std::optional<int>(level));
        }
        QVERIFY(map.slider->levelLabelRect(5).isNull());
        QVERIFY(map.slider->levelLabelRect(18).isNull());
    }
};

QTEST_MAIN(MapOverlayControlsTest)

#include "tst_map_overlay_controls.moc"
