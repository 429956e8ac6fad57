#include <cmath>
#include <memory>
#include <optional>

#include <QPainter>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "ui/map/map_layer.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_page.h"

using namespace Qt::StringLiterals;
using hv::MapLayerWidget;
using hv::MapPainterInformation;

namespace {

// Counts the layer's calls.
class ProbeLayer final : public hv::MapLayer
{
public:
    explicit ProbeLayer(int &changes) : _changes(changes) {}
    void paint(QPainter &, const MapPainterInformation &) override {}
    void viewportChanged() override { ++_changes; }

private:
    int &_changes;
};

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
        for (int x = 399; x >= 300; --x) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 300), _map->mapToGlobal(QPointF(x, 300)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(_map.get(), &move);
        }
        QTest::mouseRelease(_map.get(), Qt::LeftButton, {}, QPoint(300, 300));
        const QPointF oldCentre = viewport.calcPinOffsetFromLatLon(lat, lon);
        QVERIFY2(std::abs(oldCentre.x() - 300.0) <= 1.0, qPrintable(QString::number(oldCentre.x())));
        QVERIFY(std::abs(oldCentre.y() - 300.0) <= 1.0);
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
        QPointingDevice *device = QTest::createTouchDevice();
        MapPainterInformation &viewport = *_map->viewport();
        const double lat = viewport.centerLat();
        const double lon = viewport.centerLon();

        QTest::touchEvent(_map.get(), device).press(0, QPoint(400, 300));
        QTest::touchEvent(_map.get(), device).move(0, QPoint(350, 300));
        QTest::touchEvent(_map.get(), device).release(0, QPoint(350, 300));
        const QPointF moved = viewport.calcPinOffsetFromLatLon(lat, lon);
        QVERIFY2(std::abs(moved.x() - 350.0) <= 1.0, qPrintable(QString::number(moved.x())));

        QTest::touchEvent(_map.get(), device).press(0, QPoint(350, 300));
        QTest::touchEvent(_map.get(), device).move(0, QPoint(350, 300)).press(1, QPoint(450, 300));
        QTest::touchEvent(_map.get(), device).move(0, QPoint(350, 300)).move(1, QPoint(550, 300));
        QCOMPARE(viewport.scale(), 8.0);
        QCOMPARE(viewport.zoomLevel(), 14);
        QTest::touchEvent(_map.get(), device).move(0, QPoint(350, 300)).release(1, QPoint(550, 300));
        QTest::touchEvent(_map.get(), device).release(0, QPoint(350, 300));
        QCOMPARE(viewport.scale(), 8.0);
    }

    // While the slider's thumb is dragged the map does not pan, but the pins still go.
    void sliderInUseStopsPanning()
    {
        MapPainterInformation &viewport = *_map->viewport();
        const double lon = viewport.centerLon();
        _container->set(hv::_isUsingScaleBarProvider, true);
        _pinWrites = 0;
        QTest::mousePress(_map.get(), Qt::LeftButton, {}, QPoint(400, 300));
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 300), _map->mapToGlobal(QPointF(300, 300)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(_map.get(), &move);
        QCOMPARE(viewport.centerLon(), lon);
        QCOMPARE(_pinWrites, 1);
    }

private:
    std::optional<hv::test::AppFixture> _fixture;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::ProviderContainer> _container;
    std::unique_ptr<MapLayerWidget> _map;
    hv::ProviderSubscription _pins;
    int _pinWrites = 0;
    int _layerChanges = 0;
};

QTEST_MAIN(TestMapLayerWidget)
#include "tst_map_layer_widget.moc"
