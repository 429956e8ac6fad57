#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointF>
#include <QWidget>

#include "model/map/map_input_controller.h"
#include "state/provider_container.h"
#include "ui/map/map_plane_picture.h"

class QTouchEvent;

namespace hv {

class MapLayer;
class MapPainterInformation;

// The map area: the layers painted bottom to top on white into one QPainter, and the input that moves the
// viewport. The bottom run of layers that paint the map's plane (tiles, airspace, markers) is painted from one
// picture of the plane while the map pans (MapPlanePicture); the layers above it paint every frame. Mouse drags and
// touch points pan, the wheel and two-finger pinches zoom about the centre. Every viewport change, and every size
// change, empties the page's pin list; the widget hears each write of that list, tells the layers and repaints, so one
// path serves its own input, the slider and the searches. Taps go to the layers top down; one that none takes is the
// map's own (tapped, then the pins go). Long presses, secondary presses and the hovering mouse are signalled to the
// page.
class MapLayerWidget final : public QWidget, private MapGestureListener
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
    [[nodiscard]] MapPlanePicture &planePicture() { return _plane; }
    // The first layer of type L, bottom up, or nullptr.
    template <class L>
    [[nodiscard]] L *layer() const
    {
        for (const auto &candidate : _layers) {
            if (auto *typed = dynamic_cast<L *>(candidate.get())) {
                return typed;
            }
        }
        return nullptr;
    }

    // Centres the map on the point; with forceZoomLevel it lands on that zoom level. Empties the pins.
    void forceMove(double latitude, double longitude, std::optional<int> forceZoomLevel = std::nullopt);
    // While a caution position is selected the system cursor hides over the map once the mouse was seen
    // there (the caution pin takes its place), and a long press shows no pin.
    void setSelectingCautionPoint(bool selecting);

signals:
    // A tap that no layer took, before the pins go.
    void tapped(QPointF position);
    void longPressed(QPointF position);
    void secondaryPressed(QPointF position);
    // The mouse over the map without a button held, or (nullopt) gone from it.
    void hovered(std::optional<QPointF> position);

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
    void onTap(QPointF position) override;
    void onLongPressStart(QPointF position) override;
    void onSecondaryPress(QPointF position) override;
    void onHover(std::optional<QPointF> position) override;

    void touch(QTouchEvent *event);
    // A single finger may tap or press long; a second one makes it a pinch.
    void trackTouchGesture(const QTouchEvent *event);
    // True when a layer holds the point against panning (the latitude/longitude pin).
    [[nodiscard]] bool holdsPress(QPointF position) const;
    void clearPins();
    void onViewportChanged();
    // Offers the tap to the layers top down; one nobody takes reaches the map, which removes the pins.
    void dispatchTap(QPointF position);
    // Tells the layers where the pointer is (nowhere: std::nullopt) and shows the cursor of the one holding it.
    void dispatchHover(std::optional<QPointF> position);

    ProviderContainer &_container;
    MapInputController _controller;
    std::vector<std::unique_ptr<MapLayer>> _layers;
    // The bottom run of _layers that paint the plane, and their picture.
    std::vector<MapLayer *> _planeLayers;
    MapPlanePicture _plane;
    ProviderSubscription _viewportSubscription;
    ProviderSubscription _pinSubscription;
    ProviderSubscription _firstBuildSubscription;
    ProviderSubscription _sliderSubscription;
    std::optional<QPointF> _lastMousePosition;
    std::optional<QPointF> _hoverPosition;
    bool _selectingCautionPoint = false;
    // The two points of a pinch and the distance between them when the second landed.
    std::optional<int> _pinchFirstId;
    std::optional<int> _pinchSecondId;
    double _pinchStartDistance = 0.0;
    PinchVelocityTracker _pinchVelocity;
};

} // namespace hv
