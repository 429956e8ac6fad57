#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointF>
#include <QWidget>

#include "model/map/map_input_controller.h"
#include "state/provider_container.h"

class QTouchEvent;

namespace hv {

class MapLayer;
class MapPainterInformation;

// The map area: the layers painted bottom to top on white into one QPainter, and the input that moves the
// viewport. Mouse drags and touch points pan, the wheel and two-finger pinches zoom about the centre. Every
// viewport change, and every size change, empties the page's pin list; the widget hears each write of that
// list, tells the layers and repaints, so one path serves its own input, the slider and the searches.
class MapLayerWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapLayerWidget)

public:
    explicit MapLayerWidget(ProviderContainer &container, QWidget *parent = nullptr);
    ~MapLayerWidget() override;

    // Appends a layer above those already added.
    void addLayer(std::unique_ptr<MapLayer> layer);
    [[nodiscard]] const std::shared_ptr<MapPainterInformation> &viewport() const;
    [[nodiscard]] MapInputController &inputController() { return _controller; }

    // Centres the map on the point; with forceZoomLevel it lands on that zoom level. Empties the pins.
    void forceMove(double latitude, double longitude, std::optional<int> forceZoomLevel = std::nullopt);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void touch(QTouchEvent *event);
    // A single finger that lands and lifts within the drag distance taps.
    void trackTouchTap(const QTouchEvent *event);
    void clearPins();
    void onViewportChanged();
    // Offers the tap to the layers top down; one nobody takes reaches the map, which removes the pins.
    void dispatchTap(QPointF position);
    // Tells the layers where the pointer is (nowhere: std::nullopt) and shows the cursor of the one holding it.
    void dispatchHover(std::optional<QPointF> position);

    ProviderContainer &_container;
    MapInputController _controller;
    std::vector<std::unique_ptr<MapLayer>> _layers;
    ProviderSubscription _viewportSubscription;
    ProviderSubscription _pinSubscription;
    ProviderSubscription _firstBuildSubscription;
    ProviderSubscription _sliderSubscription;
    std::optional<QPointF> _lastMousePosition;
    // Where a press that may still become a tap began (mouse or one finger); cleared once it moves too far.
    std::optional<QPointF> _tapStart;
    // The two points of a pinch and the distance between them when the second landed.
    std::optional<int> _pinchFirstId;
    std::optional<int> _pinchSecondId;
    double _pinchStartDistance = 0.0;
    PinchVelocityTracker _pinchVelocity;
};

} // namespace hv
