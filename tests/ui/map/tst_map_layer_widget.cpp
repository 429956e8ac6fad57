/*
 * Drives a real map widget with synthesized mouse, wheel and touch input and checks how its
 * viewport, pin list and layers respond. Most tests share a fixture that is rebuilt for each one:
 * a shown 800×600 map with one counting layer, plus a listener that counts notifications of the
 * pin provider. They set the counters to zero just before the input they measure, since showing
 * the map may already have moved them. The last test builds its own container and map with coded
 * tiles, so that the colour of a pixel tells which tile was drawn there.
 */
#include <cmath>
#include <memory>
#include <optional>

#include <QPainter>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include "model/map/map_painter_information.h"
#include "model/repository/map_repository.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/map_tile_files.h"
#include "ui/map/map_image.h"
#include "ui/map/map_layer.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_notifier.h"
#include "ui/map/map_page.h"

using namespace Qt::StringLiterals;
using hv::MapLayerWidget;
using hv::MapPainterInformation;

namespace {

// Counts the layer's calls.
class ProbeLayer final : public hv::MapLayer
{
public:
    // Holds a reference to the caller's counter, because the map takes ownership of the layer and
    // the test could not ask it afterwards. The counter must outlive the layer.
    explicit ProbeLayer(int &changes) : _changes(changes) {}
    void paint(QPainter &, const MapPainterInformation &) override {}
    void viewportChanged() override { ++_changes; }

private:
    int &_changes;
};

// Serves every tile as the coded tile of its z/x/y, as the development server's "coded" style does.
class CodedTileRepository final : public hv::MapRepository
{
public:
    QCoro::Task<void> fetchMap(QString url, QString path) override
    {
        // The last three parts of the URL are read as zoom, x and y, so a URL ending in
        // 13/7276/3225.png gives zoom 13, x 7276, y 3225. A URL with fewer than three parts would
        // fail in at().
        const QStringList parts = url.split(u'/');
        hv::MapTile tile;
        tile.zoomLevel = parts.at(parts.size() - 3).toInt();
        tile.x = parts.at(parts.size() - 2).toInt();
        tile.y = QString(parts.last()).remove(u".png"_s).toInt();
        hv::test::writeTileFile(path, hv::test::codedTilePng(tile));
        // Makes the function a coroutine. Nothing is awaited before it, so the tile's file is
        // written by the time the task completes.
        co_return;
    }
};

// The tile the viewport puts under a point of the map area.
QColor expectedColour(const MapPainterInformation &viewport, QPoint at)
{
    // Goes from the point to longitude and latitude, then to world pixels at the current zoom.
    // Dividing by the tile size of 256 and dropping the fraction gives the tile: world pixel 1000
    // lies in tile 3.
    const int zoom = viewport.zoomLevel();
    return hv::test::codedTileColor(
        zoom, int(MapPainterInformation::pixelXOfLongitude(viewport.calcLonFromOffset(at.x()), zoom) / 256),
        int(MapPainterInformation::pixelYOfLatitude(viewport.calcLatFromOffset(at.y()), zoom) / 256));
}

// Waits until every sampled point of the map shows the tile the viewport puts there.
bool showsItsTiles(QWidget *map, const MapPainterInformation &viewport)
{
    // Tiles load while qWaitFor processes events between tries, so each try grabs the widget anew.
    // A mismatch only ends that try; the result is false once ten seconds have passed without a
    // full match.
    return QTest::qWaitFor(
        [&] {
            const QImage shown = map->grab().toImage();
            // On a 900×700 map these steps give 7 columns and 8 rows, 56 points in all.
            for (int y = 10; y < map->height(); y += 97) {
                for (int x = 10; x < map->width(); x += 131) {
                    const QPoint at(x, y);
                    // The grabbed image is in device pixels, the viewport in logical ones: at
                    // ratio 1.5 the point (10, 107) is read at (15, 161).
                    const QPoint device = (QPointF(at) * shown.devicePixelRatio()).toPoint();
                    if (shown.pixelColor(device) != expectedColour(viewport, at)) {
                        return false;
                    }
                }
            }
            return true;
        },
        10000);
}

// Sends one wheel event at the middle of the widget, so that zooming about the pointer also keeps
// the centre. An angle of 120 is one notch away from the user, -120 one towards them. The event is
// handled before this returns.
void wheel(QWidget *widget, int angle)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class TestMapLayerWidget : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each object is built on the ones before it: the container takes the clock, and the map
        // takes the container.
        _fixture.emplace();
        _clock.emplace();
        _container.emplace(*_clock);
        _map = std::make_unique<MapLayerWidget>(*_container);
        auto layer = std::make_unique<ProbeLayer>(_layerChanges);
        _map->addLayer(std::move(layer));
        _pinWrites = 0;
        _layerChanges = 0;
        _pins = _container->listen(hv::latLonPinProvider, [this](const QList<hv::LatLonMapMarker> &,
                                                                 const QList<hv::LatLonMapMarker> &) { ++_pinWrites; });
        _map->resize(800, 600);
        _map->show();
        QVERIFY(QTest::qWaitForWindowExposed(_map.get()));
    }

    void cleanup()
    {
        // Tears down in the reverse order of init: the listener goes before the container it
        // listens to, and the map before the container it was built on.
        _pins = {};
        _map.reset();
        _container.reset();
        _clock.reset();
        _fixture.reset();
    }

    // The map measures itself: the viewport takes its size and keeps centre and scale across a resize;
    // each change reaches the pin listeners and the layers once.
    void resizeKeepsCentreAndScale()
    {
        MapPainterInformation &viewport = *_map->viewport();
        QCOMPARE(viewport.displayWidth(), 800.0);
        QCOMPARE(viewport.displayHeight(), 600.0);
        QVERIFY(!_container->read(hv::_isFirstBuildProvider));
        const double lat = viewport.centerLat();
        const double lon = viewport.centerLon();
        _pinWrites = 0;
        _layerChanges = 0;
        _map->resize(1200, 500);
        QCOMPARE(viewport.displayWidth(), 1200.0);
        QCOMPARE(viewport.centerLat(), lat);
        QCOMPARE(viewport.centerLon(), lon);
        QCOMPARE(viewport.scale(), 4.0);
        // Exactly one each: a second notification for the same resize would fail here.
        QCOMPARE(_pinWrites, 1);
        QCOMPARE(_layerChanges, 1);
    }

    // A mouse drag moves the map with the pointer: the old centre ends where the pointer went.
    void mouseDragPans()
    {
        MapPainterInformation &viewport = *_map->viewport();
        const double lat = viewport.centerLat();
        const double lon = viewport.centerLon();
        _pinWrites = 0;
        QTest::mousePress(_map.get(), Qt::LeftButton, {}, QPoint(400, 300));
        // One hundred moves of one pixel each, from 399 down to 300, so the old centre should
        // travel from x 400 to x 300.
        for (int x = 399; x >= 300; --x) {
            // A move event names no button of its own; the held left button is in the buttons
            // state, which marks this as a drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 300), _map->mapToGlobal(QPointF(x, 300)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(_map.get(), &move);
        }
        QTest::mouseRelease(_map.get(), Qt::LeftButton, {}, QPoint(300, 300));
        const QPointF oldCentre = viewport.calcPinOffsetFromLatLon(lat, lon);
        QVERIFY2(std::abs(oldCentre.x() - 300.0) <= 1.0, qPrintable(QString::number(oldCentre.x())));
        QVERIFY(std::abs(oldCentre.y() - 300.0) <= 1.0);
        // One write for each move, so neither the press nor the release adds any.
        QCOMPARE(_pinWrites, 100);
        // A move without a button pans nothing.
        QTest::mouseMove(_map.get(), QPoint(100, 100));
        QCOMPARE(viewport.calcPinOffsetFromLatLon(lat, lon), oldCentre);
    }

    // Three notches towards the user zoom out one step about the centre, three away zoom back in; every
    // notch empties the pins, also when the list was already empty.
    void wheelZoomsInSteps()
    {
        MapPainterInformation &viewport = *_map->viewport();
        const double lat = viewport.centerLat();
        const double lon = viewport.centerLon();
        _pinWrites = 0;
        for (int i = 0; i < 3; ++i) {
            wheel(_map.get(), -120);
        }
        // Three notches make one whole step, which halves the scale from 4 to 2 and lowers the
        // zoom level from 13 to 12.
        QCOMPARE(viewport.scale(), 2.0);
        QCOMPARE(viewport.zoomLevel(), 12);
        const QPointF centre = viewport.calcPinOffsetFromLatLon(lat, lon);
        QVERIFY(std::abs(centre.x() - 400.0) <= 1.0 && std::abs(centre.y() - 300.0) <= 1.0);
        QCOMPARE(_pinWrites, 3);
        for (int i = 0; i < 3; ++i) {
            wheel(_map.get(), 120);
        }
        QCOMPARE(viewport.scale(), 4.0);
    }

    // A pinch spreading two fingers to twice their distance doubles the scale; one finger pans once.
    void touchPinchesAndPans()
    {
        // Unregistered as it goes.
        const std::unique_ptr<QPointingDevice> owned(QTest::createTouchDevice());
        QPointingDevice *device = owned.get();
        MapPainterInformation &viewport = *_map->viewport();
        const double lat = viewport.centerLat();
        const double lon = viewport.centerLon();

        // Each statement sends one touch event, when its temporary sequence is destroyed at the
        // end of the line.
        QTest::touchEvent(_map.get(), device).press(0, QPoint(400, 300));
        QTest::touchEvent(_map.get(), device).move(0, QPoint(350, 300));
        QTest::touchEvent(_map.get(), device).release(0, QPoint(350, 300));
        const QPointF moved = viewport.calcPinOffsetFromLatLon(lat, lon);
        // The finger went 50 pixels left, so the centre goes from 400 to 350. Were the same move
        // applied twice, it would end at 300.
        QVERIFY2(std::abs(moved.x() - 350.0) <= 1.0, qPrintable(QString::number(moved.x())));

        QTest::touchEvent(_map.get(), device).press(0, QPoint(350, 300));
        // The second finger lands 100 pixels from the first, which sets the starting distance of
        // the pinch.
        QTest::touchEvent(_map.get(), device).move(0, QPoint(350, 300)).press(1, QPoint(450, 300));
        // The distance grows from 100 to 200 pixels, so the scale goes from 4 to 8 and the zoom
        // level from 13 to 14.
        QTest::touchEvent(_map.get(), device).move(0, QPoint(350, 300)).move(1, QPoint(550, 300));
        QCOMPARE(viewport.scale(), 8.0);
        QCOMPARE(viewport.zoomLevel(), 14);
        QTest::touchEvent(_map.get(), device).move(0, QPoint(350, 300)).release(1, QPoint(550, 300));
        QTest::touchEvent(_map.get(), device).release(0, QPoint(350, 300));
        // Lifting the fingers one after the other must leave the scale as the pinch set it.
        QCOMPARE(viewport.scale(), 8.0);
    }

    // While the slider's thumb is dragged the map does not pan, but the pins still go.
    void sliderInUseStopsPanning()
    {
        MapPainterInformation &viewport = *_map->viewport();
        const double lon = viewport.centerLon();
        // Needs no resetting, as the next test gets a new container.
        _container->set(hv::_isUsingScaleBarProvider, true);
        _pinWrites = 0;
        QTest::mousePress(_map.get(), Qt::LeftButton, {}, QPoint(400, 300));
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 300), _map->mapToGlobal(QPointF(300, 300)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(_map.get(), &move);
        // Compared exactly, without the tolerance of the drag test: the viewport must not have
        // moved at all.
        QCOMPARE(viewport.centerLon(), lon);
        QCOMPARE(_pinWrites, 1);
    }

    // With the tile layer over real tile files: the tiles under sampled points follow a drag, three wheel
    // notches and a resize.
    void tilesFollowTheViewport()
    {
        // The overrides are given when the container is built, hence one separate from the
        // fixture's. It is declared before the map, so it is destroyed after it.
        hv::ProviderContainer container(
            *_clock, {hv::directoriesProvider.overrideWithValue(
                          std::static_pointer_cast<const hv::Directories>(_fixture->directories())),
                      hv::mapRepositoryProvider.overrideWithValue(std::make_shared<CodedTileRepository>())});
        MapLayerWidget map(container);
        map.addLayer(std::make_unique<hv::MapImage>(container.read(hv::mapNotifierProvider), &map));
        map.resize(900, 700);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        const MapPainterInformation &viewport = *map.viewport();
        QVERIFY(showsItsTiles(&map, viewport));

        QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(450, 350));
        // Uneven steps on both axes, 263 pixels left and 99 up in total. That is more than one
        // tile's width and no multiple of 256, so a picture left in place or shifted wrongly shows
        // other colours.
        for (const QPoint to : {QPoint(400, 330), QPoint(300, 300), QPoint(187, 251)}) {
            QMouseEvent move(QEvent::MouseMove, to, map.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&map, &move);
        }
        QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(187, 251));
        QVERIFY(showsItsTiles(&map, viewport));

        for (int i = 0; i < 3; ++i) {
            wheel(&map, -120);
        }
        QCOMPARE(viewport.zoomLevel(), 12);
        QVERIFY(showsItsTiles(&map, viewport));

        const double lat = viewport.centerLat();
        // Wider than before, so the view needs tiles beyond its old sides, while the centre and
        // the scale of 2 from the zoom stay.
        map.resize(1300, 500);
        QCOMPARE(viewport.centerLat(), lat);
        QCOMPARE(viewport.scale(), 2.0);
        QVERIFY(showsItsTiles(&map, viewport));
    }

private:
    std::optional<hv::test::AppFixture> _fixture;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::ProviderContainer> _container;
    std::unique_ptr<MapLayerWidget> _map;
    // Assigned again in each init; cleanup replaces it with an empty one to end the listening.
    hv::ProviderSubscription _pins;
    int _pinWrites = 0;
    int _layerChanges = 0;
};

QTEST_MAIN(TestMapLayerWidget)
#include "tst_map_layer_widget.moc"
